// Page "Funkt2": moving the selected table's receipt to a free table,
// swapping two tables and handing the selected table or all own tables to
// another waiter. The entries are the console fields Edit6, Edit7, Edit8,
// Edit20, Edit21 and Edit22; each button takes them into the records and
// runs its transfer.
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "app/operations.h"
#include "app/pages/page_util.h"
#include "app/qt_text.h"
#include "app/work_pages.h"

namespace tl {

WorkPage build_funkt2_page(PageKit& kit) {
    QVBoxLayout* layout = nullptr;
    QWidget* page = new_page(kit.pages, &layout);
    auto* grid = new QGridLayout();
    Operations& ops = kit.ops;
    ConsoleFields& f = ops.ctx.fields;

    struct Entry {
        QLineEdit* edit;
        std::string ConsoleFields::* field;
    };
    auto entries = std::make_shared<std::vector<Entry>>();
    const auto entry = [&](const char* name, std::string ConsoleFields::* field) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaximumWidth(90);
        entries->push_back({edit, field});
        return edit;
    };
    // Takes every entry into the records, then runs the transfer.
    const auto button = [&](const char* caption, const char* name, std::function<void()> transfer) {
        auto* b = new QPushButton(to_qt(caption), page);
        b->setObjectName(QString::fromLatin1(name));
        QObject::connect(b, &QPushButton::clicked, page, [&f, entries, run = kit.run, transfer] {
            for (const auto& e : *entries) f.*(e.field) = from_qt(e.edit->text());
            run(transfer);
        });
        return b;
    };

    int row = 0;
    grid->addWidget(new QLabel(to_qt("Tisch wechseln nach ---->"), page), row, 0);
    grid->addWidget(entry("Edit6", &ConsoleFields::Edit6), row, 1);
    grid->addWidget(entry("Edit7", &ConsoleFields::Edit7), row, 2);
    grid->addWidget(button("wechseln", "wechseln", [&ops] { ops.transfers.wechseln(); }), row++, 3);
    grid->addWidget(new QLabel(to_qt("Tisch tauschen mit ---->"), page), row, 0);
    grid->addWidget(entry("Edit8", &ConsoleFields::Edit8), row, 1);
    grid->addWidget(entry("Edit20", &ConsoleFields::Edit20), row, 2);
    grid->addWidget(button("tauschen", "tauschen", [&ops] { ops.transfers.tauschen(); }), row++, 3);
    grid->addWidget(new QLabel(to_qt("Tisch an anderen Kellner:"), page), row, 0);
    grid->addWidget(entry("Edit21", &ConsoleFields::Edit21), row, 2);
    grid->addWidget(button("geben", "geben_tisch", [&ops] { ops.transfers.geben_tisch(); }), row++, 3);
    grid->addWidget(new QLabel(to_qt("alle Tisch an anderen Kellner:"), page), row, 0);
    grid->addWidget(entry("Edit22", &ConsoleFields::Edit22), row, 2);
    grid->addWidget(button("geben", "geben_alle", [&ops] { ops.transfers.geben_alle(); }), row++, 3);
    layout->addLayout(grid);
    layout->addStretch(1);

    auto refresh = [&f, entries] {
        for (const auto& e : *entries)
            if (!e.edit->hasFocus()) e.edit->setText(to_qt(f.*(e.field)));
    };
    return {to_qt("Funkt2"), page, true, refresh};
}

}  // namespace tl
