/*
 * Builds a service window over the terminal record in ops_.ctx.terminal, with line edits, two
 * check boxes, manual buttons and list tabs. Each edit is bound to one string member of the record
 * through a pointer-to-member, so one table drives both directions. Typing writes into the record,
 * and refresh() copies the record back into the widgets. Buttons call the TerminalLink operation
 * and then refresh, and the link's changed callback also refreshes while the window is visible.
 * install_terminal_window creates the window lazily from the waiter hook and keeps it alive inside
 * that hook.
 */
#include "app/terminal_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <vector>

#include "app/qt_text.h"

namespace tl {

// Holds only the widgets refresh() must reach. Field pairs an edit with the record member it
// mirrors, so one loop in refresh() serves every field.
struct TerminalWindow::Ui {
    struct Field {
        QLineEdit* edit;
        std::string TerminalState::* member;
    };
    std::vector<Field> fields;
    QCheckBox* check1 = nullptr;
    QCheckBox* check2 = nullptr;
    QListWidget* druckpuffer = nullptr;
    QListWidget* memo1 = nullptr;
    QListWidget* memo3 = nullptr;
    QListWidget* memo4 = nullptr;
    QListWidget* memo2 = nullptr;
};

namespace {

// Clears and re-adds every line, so the list always matches the container exactly. It takes any
// iterable whose elements to_qt accepts.
template <typename Lines>
void show_lines(QListWidget* list, const Lines& lines) {
    list->clear();
    for (const auto& l : lines) list->addItem(to_qt(l));
}

}  // namespace

TerminalWindow::TerminalWindow(Operations& ops) : QWidget(nullptr), ops_(ops), ui_(std::make_unique<Ui>()) {
    setObjectName("TForm41");
    setWindowTitle("EC_Cash Testprogramm Version 20.20.12");
    TerminalState& s = ops_.ctx.terminal;
    TerminalLink& link = ops_.terminal_link;

    auto* grid = new QGridLayout;
    int row = 0;
    // Captures grid and row by reference, so each call lands on the next row of whichever layout
    // grid names at that moment. textEdited fires only on user input, not on setText, so refresh()
    // never writes back into the record.
    const auto field = [&](const char* name, const char* caption, std::string TerminalState::* member) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        grid->addWidget(new QLabel(to_qt(caption)), row, 0);
        grid->addWidget(edit, row++, 1);
        QObject::connect(edit, &QLineEdit::textEdited, [&s, member](const QString& t) { s.*member = from_qt(t); });
        ui_->fields.push_back({edit, member});
        return edit;
    };
    field("Edit1", "IP-Adresse EC-Gerät", &TerminalState::Edit1);
    field("Edit2", "Port EC-Gerät", &TerminalState::Edit2);
    field("Edit3", "Zahlungsbetrag", &TerminalState::Edit3);
    field("Edit11", "Belegnr", &TerminalState::Edit11);
    field("Edit12", "Splittnr", &TerminalState::Edit12);
    field("Edit4", "Trace-Number:", &TerminalState::Edit4);
    field("Edit5", "Card-Type:", &TerminalState::Edit5);
    // A hint label on a row of its own in column 1, under the Card-Type field.
    grid->addWidget(new QLabel(to_qt("05 = Girocard, 06 = Mastercard,  10 = VISA")), row++, 1);
    field("Edit6", "Beleg-Nr.", &TerminalState::Edit6);
    field("Edit8", "Trinkgeld:", &TerminalState::Edit8);
    field("Edit10", "Result:", &TerminalState::Edit10);

    ui_->check2 = new QCheckBox(to_qt("Kasse druckt Kundenbeleg"));
    ui_->check1 = new QCheckBox(to_qt("logbuch aktiv"));
    QObject::connect(ui_->check2, &QCheckBox::toggled, [&s](bool on) { s.CheckBox2 = on; });
    QObject::connect(ui_->check1, &QCheckBox::toggled, [&s](bool on) { s.CheckBox1 = on; });
    grid->addWidget(ui_->check2, row++, 1);
    grid->addWidget(ui_->check1, row++, 1);

    auto* start = new QPushButton(to_qt("start_job:"));
    // row is not advanced here, so the following Edit7 field call puts its edit on the same row as
    // the button.
    grid->addWidget(start, row, 0);
    field("Edit7", "", &TerminalState::Edit7);
    QObject::connect(start, &QPushButton::clicked, [&link] { link.start_job_button(); });

    auto* buttons = new QGridLayout;
    // Caption and callable pairs in display order. Each button gets its own copy of the callable,
    // because this vector ends with the constructor.
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"Connect", [&link] { link.do_connect(); }},
        {"Disconnect", [&link] { link.do_disconnect(); }},
        {"Registration", [&link] { link.registration(); }},
        {"Autorisation", [&link] { link.authorisation(); }},
        {"Storno", [&link] { link.reversal(); }},
        {"End-Of-Day", [&link] { link.end_of_day(); }},
        {"Diagnose", [&link] { link.diagnosis(); }},
        {"Abbruch", [&link] { link.abort(); }},
        {"Druckwiederholung", [&link] { link.repeat_receipt(); }},
        {"Tipp", [&link] { link.tip(); }},
        {"drucken block", [&link] { link.drucke_ec(zvt::text_line_tlv("Das ist die erste Zeile")); }},
        {"drucken line", [&link] { link.drucke_ec(zvt::text_line_tlv("Das ist die erste Zeile")); }},
        {"Quittung senden", [&link] { link.quittung_senden(); }},
        {"send", [&link] { link.send_hex(); }},
        {"TLV-Container", [&link] { link.send_tlv_container(); }},
        {"Fehlermeldung", [this] { ops_.card.ec_fehlermeld(); }},
        {"clear", [&link] { link.clear_views(); }},
    };
    int i = 0;
    for (const auto& [caption, action] : actions) {
        auto* b = new QPushButton(to_qt(caption));
        // refresh() runs after every action, so the result shows even when the link does not
        // signal a change.
        QObject::connect(b, &QPushButton::clicked, [this, action] {
            action();
            refresh();
        });
        // Four buttons per row: i = 9 gives row 2, column 1, and the 17th action (i = 16) sits
        // alone at row 4, column 0.
        buttons->addWidget(b, i / 4, i % 4);
        ++i;
    }

    auto* tabs = new QTabWidget;
    ui_->druckpuffer = new QListWidget;
    ui_->memo1 = new QListWidget;
    ui_->memo3 = new QListWidget;
    ui_->memo4 = new QListWidget;
    ui_->memo2 = new QListWidget;
    tabs->addTab(ui_->druckpuffer, "Bontext");
    tabs->addTab(ui_->memo1, "Trace");
    auto* belege = new QWidget;
    auto* belege_layout = new QGridLayout(belege);
    belege_layout->addWidget(ui_->memo3, 0, 0);
    belege_layout->addWidget(ui_->memo4, 0, 1);
    tabs->addTab(belege, "Belege");
    auto* special = new QWidget;
    auto* special_layout = new QVBoxLayout(special);
    special_layout->addWidget(ui_->memo2);
    auto* hex_row = new QGridLayout;
    row = 0;
    // field() adds to whatever grid names, so swapping puts Edit9 in its own layout starting at
    // row 0. Swapping back restores the main grid. Edit9 still joins ui_->fields and is refreshed
    // like the rest.
    std::swap(grid, hex_row);
    field("Edit9", "Hex", &TerminalState::Edit9);
    std::swap(grid, hex_row);
    special_layout->addLayout(hex_row);
    tabs->addTab(special, "Sonderfunktionen");

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(tabs);

    // Chains the callback that was already installed, so earlier listeners keep running. A hidden
    // window skips the refresh and catches up when the hook shows it.
    const auto previous = link.changed;
    link.changed = [this, previous] {
        if (previous) previous();
        if (isVisible()) refresh();
    };
    // Fills the widgets once from the record as it stands at construction.
    refresh();
}

TerminalWindow::~TerminalWindow() = default;

void TerminalWindow::refresh() {
    const TerminalState& s = ops_.ctx.terminal;
    for (const auto& f : ui_->fields)
        if (!f.edit->hasFocus()) f.edit->setText(to_qt(s.*(f.member)));
    ui_->check1->setChecked(s.CheckBox1);
    ui_->check2->setChecked(s.CheckBox2);
    show_lines(ui_->druckpuffer, s.druckpuffer);
    show_lines(ui_->memo1, s.Memo1);
    show_lines(ui_->memo3, s.Memo3);
    show_lines(ui_->memo4, s.Memo4);
    show_lines(ui_->memo2, s.Memo2);
}

void install_terminal_window(Operations& ops) {
    // The window belongs to the hook, so it goes with the operations.
    auto window = std::make_shared<std::unique_ptr<TerminalWindow>>();
    // holder is a shared_ptr copied into the hook, so the window lives as long as the hook's
    // function object. It is built on the first call and reused after that. created is set and the
    // window refreshed on every call.
    ops.tables.waiter.on_terminal_window = [&ops, holder = window] {
        auto& window = *holder;
        if (!window) window = std::make_unique<TerminalWindow>(ops);
        ops.ctx.terminal.created = true;
        window->refresh();
        window->show();
        window->raise();
    };
}

}  // namespace tl
