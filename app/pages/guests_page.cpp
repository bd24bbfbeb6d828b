// Page "Gäste": the guest register searched by room ("suchen") or by name
// (each change of the name entry), edited with the navigator (new row,
// save, delete; name and room are edited in the grid), and the group "Beleg
// auf Gast buchen:" that books the selected receipt onto the selected guest,
// prints the guest statement and closes the guest's positions.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

#include "app/operations.h"
#include "app/pages/page_util.h"
#include "app/qt_text.h"
#include "app/work_pages.h"
#include "core/format.h"

namespace tl {

namespace {

// The row as the grid shows it now (name and room may have been edited).
GuestListRow grid_row(QTableWidget* grid, int row, const GuestListRow& old) {
    // Starts from the listed row, so gastnr and the other fields stay as listed. A missing cell
    // keeps the old value, and a room text that parse_integer rejects keeps the old room number.
    GuestListRow g = old;
    if (auto* room = grid->item(row, 0)) g.zimmernr = parse_integer(from_qt(room->text())).value_or(old.zimmernr);
    if (auto* name = grid->item(row, 1)) g.gastname = from_qt(name->text());
    return g;
}

}  // namespace

// Builds the page and returns fill as its refresh, and every button hands its work to kit.run. The
// save and delete handlers index guests.list() with the grid's current row, which relies on fill
// keeping the rows in list order.
WorkPage build_guests_page(PageKit& kit) {
    QVBoxLayout* layout = nullptr;
    QWidget* page = new_page(kit.pages, &layout);
    Operations& ops = kit.ops;
    ConsoleFields& f = ops.ctx.fields;
    GuestAccounts& guests = ops.guests;

    auto* search = new QHBoxLayout();
    auto* room = new QLineEdit(page);
    room->setObjectName(QStringLiteral("Edit25"));
    room->setMaximumWidth(80);
    auto* name = new QLineEdit(page);
    name->setObjectName(QStringLiteral("Edit32"));
    auto* find = new QPushButton(to_qt("suchen"), page);
    find->setObjectName(QStringLiteral("suchen"));
    search->addWidget(new QLabel(to_qt("Zimmer:"), page));
    search->addWidget(room);
    search->addWidget(find);
    search->addWidget(new QLabel(to_qt("Name:"), page));
    search->addWidget(name, 1);
    layout->addLayout(search);

    auto* grid = new QTableWidget(0, 3, page);
    grid->setObjectName(QStringLiteral("guest_list"));
    grid->setHorizontalHeaderLabels({to_qt("Zimmer"), to_qt("Name"), to_qt("Gastnr")});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    fix_grid_columns(grid, {{"Zimmer", "00000"}, {"Name", "MMMMMMMMMMMMMMMMMMMMMMMMM"}, {"Gastnr", "000000"}}, 1);
    layout->addWidget(grid, 1);

    auto* navigator = new QHBoxLayout();
    auto* insert = new QPushButton(to_qt("Neu"), page);
    insert->setObjectName(QStringLiteral("guest_insert"));
    auto* save = new QPushButton(to_qt("Speichern"), page);
    save->setObjectName(QStringLiteral("guest_save"));
    auto* remove = new QPushButton(to_qt("Löschen"), page);
    remove->setObjectName(QStringLiteral("guest_delete"));
    navigator->addWidget(insert);
    navigator->addWidget(save);
    navigator->addWidget(remove);
    navigator->addStretch(1);
    layout->addLayout(navigator);

    auto* book = new QGroupBox(to_qt("Beleg auf Gast buchen:"), page);
    auto* book_grid = new QGridLayout(book);
    auto* single = new QCheckBox(to_qt("Einzelpos"), book);
    single->setObjectName(QStringLiteral("Einzelpos"));
    struct Konto {
        const char* caption;
        const char* zahlart;
    } kontos[] = {{"Konto Kasse", "B"}, {"Konto Zimmer", "Z"}, {"Konto Karte", "K"}, {"Konto Sonst", "S"}};
    int n = 0;
    for (const auto& k : kontos) {
        auto* b = new QPushButton(to_qt(k.caption), book);
        b->setObjectName(to_qt(k.caption));
        const std::string zahlart = k.zahlart;
        // zahlart is copied into the handler because the kontos array is local to this function.
        QObject::connect(b, &QPushButton::clicked, page, [&guests, run = kit.run, zahlart] {
            run([&guests, zahlart] { guests.konto(zahlart); });
        });
        book_grid->addWidget(b, n / 2, n % 2);
        ++n;
    }
    auto* statement = new QPushButton(to_qt("Endabrechnung"), book);
    statement->setObjectName(QStringLiteral("Endabrechnung"));
    auto* close = new QPushButton(to_qt("Abschliessen"), book);
    close->setObjectName(QStringLiteral("Abschliessen"));
    book_grid->addWidget(statement, 2, 0);
    book_grid->addWidget(single, 2, 1);
    book_grid->addWidget(close, 3, 0);
    layout->addWidget(book);

    // The grid shows the list; a refresh while the operator edits a cell
    // would throw the edit away, so the grid is filled only when the list
    // changed.
    auto shown = std::make_shared<std::vector<GuestListRow>>();
    // Only gastnr, gastname and zimmernr are compared. shown is shared with the lambda, so the
    // last filled list outlives this function.
    auto fill = [&guests, grid, shown] {
        const auto& list = guests.list();
        const bool same = list.size() == shown->size() &&
                          std::equal(list.begin(), list.end(), shown->begin(), [](const GuestListRow& a, const GuestListRow& b) {
                              return a.gastnr == b.gastnr && a.gastname == b.gastname && a.zimmernr == b.zimmernr;
                          });
        if (!same) {
            *shown = list;
            grid->setRowCount(static_cast<int>(list.size()));
            for (int r = 0; r < static_cast<int>(list.size()); ++r) {
                const auto& g = list[static_cast<size_t>(r)];
                grid->setItem(r, 0, new QTableWidgetItem(QString::number(g.zimmernr)));
                grid->setItem(r, 1, new QTableWidgetItem(to_qt(g.gastname)));
                auto* number = new QTableWidgetItem(QString::number(g.gastnr));
                // The guest number cannot be edited in the grid; save and remove take it from the
                // list, not from the cell.
                number->setFlags(number->flags() & ~Qt::ItemIsEditable);
                grid->setItem(r, 2, number);
            }
        }
        // selectRow fires currentCellChanged, which calls set_current with the same row. The
        // inequality check stops fill from reselecting on every refresh, and a negative current
        // selects nothing.
        if (guests.current() >= 0 && grid->currentRow() != guests.current()) grid->selectRow(guests.current());
    };
    // Any change of the current cell, whether by the operator or by selectRow, sets the guests'
    // current row; Qt passes -1 when there is no current cell.
    QObject::connect(grid, &QTableWidget::currentCellChanged, page,
                     [&guests](int row, int, int, int) { guests.set_current(row); });

    // Both entries are copied into the console fields before every search or insert, so the
    // operation reads what is typed at that moment.
    const auto take_entries = [&f, room, name] {
        f.Edit25 = from_qt(room->text());
        f.Edit32 = from_qt(name->text());
    };
    QObject::connect(find, &QPushButton::clicked, page, [&guests, run = kit.run, take_entries] {
        take_entries();
        run([&guests] { guests.search_room(); });
    });
    // Every change of the name entry, such as each keystroke, runs a name search as its own unit.
    QObject::connect(name, &QLineEdit::textChanged, page, [&guests, run = kit.run, take_entries] {
        take_entries();
        run([&guests] { guests.search_name(); });
    });
    QObject::connect(insert, &QPushButton::clicked, page, [&guests, run = kit.run, take_entries] {
        take_entries();
        // When new_row yields nothing, nothing is inserted.
        run([&guests] {
            if (auto row = guests.new_row()) guests.insert(*row);
        });
    });
    QObject::connect(save, &QPushButton::clicked, page, [&guests, run = kit.run, grid] {
        const int r = grid->currentRow();
        // With no current row (-1) or a row past the end of the list, the handler returns without
        // running anything.
        if (r < 0 || r >= static_cast<int>(guests.list().size())) return;
        const GuestListRow old = guests.list()[static_cast<size_t>(r)];
        // save gets the listed gastnr as its key, together with the row carrying the grid's
        // current name and room.
        const GuestListRow edited = grid_row(grid, r, old);
        run([&guests, old, edited] { guests.save(old.gastnr, edited); });
    });
    QObject::connect(remove, &QPushButton::clicked, page, [&guests, run = kit.run, grid] {
        const int r = grid->currentRow();
        if (r < 0 || r >= static_cast<int>(guests.list().size())) return;
        // The guest number is taken before run, so the operation gets the number of the row that
        // was current at the click.
        const long long gastnr = guests.list()[static_cast<size_t>(r)].gastnr;
        run([&guests, gastnr] { guests.remove(gastnr); });
    });
    QObject::connect(statement, &QPushButton::clicked, page, [&guests, run = kit.run, single] {
        // The Einzelpos box is read at click time and passed to the operation as a plain flag.
        const bool einzelpos = single->isChecked();
        run([&guests, einzelpos] { guests.endabrechnung(einzelpos); });
    });
    QObject::connect(close, &QPushButton::clicked, page, [&guests, run = kit.run] { run([&guests] { guests.abschliessen(); }); });

    return {to_qt("Gäste"), page, false, fill};
}

}  // namespace tl
