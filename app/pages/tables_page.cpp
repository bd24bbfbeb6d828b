// Page "Tische": the table lists "eigene", "belegt", "frei", "alle" of the
// station's table group; occupied rows green, a reservation yellow. A double
// click selects the table. The list is read again when the page is in front
// and the tables may have changed (a console operation or a tablet batch
// since the last read).
#include <QColor>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/operations.h"
#include "app/pages/page_util.h"
#include "app/qt_text.h"
#include "app/work_pages.h"
#include "core/format.h"

namespace tl {

namespace {

void fill(QTableWidget* grid, const std::vector<TableListRow>& rows) {
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& t = rows[r];
        const std::string values[] = {std::to_string(t.tischnr), t.status, format_amount(t.summe), t.text,
                                      std::to_string(t.kellnernr), t.reserv, t.gastname, format_amount(t.rabatt)};
        for (int c = 0; c < 8; ++c) {
            auto* item = new QTableWidgetItem(to_qt(values[c]));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            item->setBackground(t.status == "B" ? QColor(144, 238, 144) : QColor(Qt::white));
            if (c == 5 && !t.reserv.empty()) item->setBackground(QColor(Qt::yellow));
            grid->setItem(r, c, item);
        }
    }
}

// The list of the kind shown last, read again. The own tables are those of
// the waiter logged in; while the waiter entry holds another number (typed,
// not yet entered) the list stays as it is rather than change the waiter.
void reload(Operations& ops) {
    ops.table_list_stale = false;
    auto& f = ops.ctx.fields;
    const auto kind = static_cast<TableList>(f.table_view_kind);
    if (kind == TableList::own && parse_integer(f.Edit14) != ops.ctx.till.waiter_no) return;
    ops.console([&ops, kind] { ops.tables.lists.table_list(kind); });
}

}  // namespace

WorkPage build_tables_page(PageKit& kit) {
    QVBoxLayout* layout = nullptr;
    QWidget* page = new_page(kit.pages, &layout);
    auto* buttons = new QHBoxLayout();
    Operations& ops = kit.ops;
    const char* captions[] = {"eigene", "belegt", "frei", "alle"};
    for (int kind = 0; kind < 4; ++kind) {
        auto* b = new QPushButton(to_qt(captions[kind]), page);
        QObject::connect(b, &QPushButton::clicked, page, [&ops, run = kit.run, kind] {
            run([&ops, kind] {
                ops.tables.lists.table_list(static_cast<TableList>(kind));
                ops.ctx.fields.work_page = "Tische";
            });
        });
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    auto* grid = new QTableWidget(0, 8, page);
    grid->setObjectName(QStringLiteral("table_grid"));
    QStringList headers;
    for (const char* t : {"T-Nr", "ST", "Summe", "Text", "Kellner", "reserv", "Gast", "Rabatt"}) headers << to_qt(t);
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setWordWrap(false);
    fix_grid_columns(grid,
                     {{"T-Nr", "999"}, {"ST", "B"}, {"Summe", "9999,99"}, {"Text", ""}, {"Kellner", "99"},
                      {"reserv", "99:99"}, {"Gast", "Mustermann"}, {"Rabatt", "99,99"}},
                     3);
    QObject::connect(grid, &QTableWidget::cellDoubleClicked, page, [&ops, run = kit.run](int row, int) {
        const auto& rows = ops.ctx.fields.table_view;
        if (row < 0 || row >= static_cast<int>(rows.size())) return;
        const long long t = rows[row].tischnr;
        run([&ops, t] { ops.tables.selection.table_double_click(t); });
    });
    layout->addWidget(grid, 1);
    auto refresh = [&ops, grid] {
        if (ops.table_list_stale) reload(ops);
        fill(grid, ops.ctx.fields.table_view);
    };
    return {to_qt("Tische"), page, false, refresh};
}

}  // namespace tl
