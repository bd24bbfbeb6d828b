// Page "Funkt1": the console's function buttons. "Logbuch anzeigen" shows
// the booking list; the transfer buttons lead to "Funkt2" with the selected
// table's number, "Gästeverwaltung" to "Gäste", "Beleg splitten" to "Split".
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/operations.h"
#include "app/pages/page_util.h"
#include "app/qt_text.h"
#include "app/work_pages.h"

namespace tl {

WorkPage build_funkt1_page(PageKit& kit) {
    QVBoxLayout* layout = nullptr;
    QWidget* page = new_page(kit.pages, &layout);
    auto* grid = new QGridLayout();
    struct Button {
        const char* caption;
        const char* target;
    } buttons[] = {
        {"Logbuch anzeigen", "Logbuch"},
        {"Tisch wechseln", "Funkt2"},
        {"Tisch tauschen", "Funkt2"},
        {"Tisch an anderen Kellner", "Funkt2"},
        {"alle eigenen an anderen Kellner", "Funkt2"},
        {"Gästeverwaltung", "Gäste"},
        {"Beleg splitten", "Split"},
    };
    int n = 0;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(to_qt(b.caption), page);
        button->setMinimumHeight(40);
        const QString target = to_qt(b.target);
        // The transfer buttons put the selected table into both own-table
        // fields of "Funkt2" first.
        const bool transfer = target == QStringLiteral("Funkt2");
        QObject::connect(button, &QPushButton::clicked, page, [&ops = kit.ops, run = kit.run, show = kit.show_page, target, transfer] {
            if (transfer) run([&ops] { ops.transfers.prefill(); });
            show(target);
        });
        grid->addWidget(button, n / 2, n % 2);
        ++n;
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    return {to_qt("Funkt1"), page, false, [] {}};
}

}  // namespace tl
