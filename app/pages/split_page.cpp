// Page "Split" ("Beleg splitten" on "Funkt1" leads here): the uncancelled
// positions of the selected receipt coloured by split group, the buttons
// that move the highlight up and down, the quantity Edit23 that follows the
// highlighted row, "Beleg1" ... "Beleg8" that put the highlighted position
// (or Edit23 pieces of it) into a split group, the group print buttons, and
// the move of Edit23 pieces to another open table ("umbuchen an Tisch -->",
// target Edit24).
#include <QBrush>
#include <QColor>
#include <QGridLayout>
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

// The colours of the split groups; group 1 keeps the grid's own.
void paint_group(QTableWidget* grid, int row, const std::string& status) {
    // Statuses other than "2" to "8" and "X" leave the background invalid.
    QColor background;
    QColor text;
    if (status == "2") background = Qt::yellow;
    else if (status == "3") background = QColor(0x00, 0xFF, 0x00);
    else if (status == "4") background = Qt::red;
    else if (status == "5") background = Qt::cyan;
    else if (status == "6") background = QColor(0x00, 0x80, 0x00);
    else if (status == "7") background = Qt::white;
    else if (status == "8") background = Qt::gray;
    else if (status == "X") {
        background = QColor(0xC0, 0xDC, 0xC0);
        text = Qt::gray;
    }
    // An unlisted status leaves the row untouched, so it keeps the grid's default colours.
    if (!background.isValid()) return;
    // Only existing items are painted; a missing cell is skipped.
    for (int c = 0; c < grid->columnCount(); ++c) {
        QTableWidgetItem* item = grid->item(row, c);
        if (!item) continue;
        item->setBackground(QBrush(background));
        if (text.isValid()) item->setForeground(QBrush(text));
    }
}

}  // namespace

// The grid and the rows vector are filled only by refresh, and every handler reads the highlighted
// position from them.
WorkPage build_split_page(PageKit& kit) {
    QVBoxLayout* layout = nullptr;
    QWidget* page = new_page(kit.pages, &layout);
    Operations& ops = kit.ops;
    ConsoleFields& f = ops.ctx.fields;

    auto* grid = new QTableWidget(0, 5, page);
    grid->setObjectName(QStringLiteral("split_list"));
    grid->setHorizontalHeaderLabels({to_qt("Pos"), to_qt("Menge"), to_qt("Text"), to_qt("Preis"), to_qt("Beleg")});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The "Text" column, 2, takes the remaining width; the sample of 20 "M"s sets its least width.
    fix_grid_columns(grid, {{"Pos", "0000"}, {"Menge", "0000"}, {"Text", "MMMMMMMMMMMMMMMMMMMM"}, {"Preis", "00000,00"}, {"Beleg", "0"}},
                     2);
    layout->addWidget(grid, 1);

    auto* controls = new QHBoxLayout();
    auto* up = new QPushButton(QString(QChar(0x25B2)), page);
    up->setObjectName(QStringLiteral("split_up"));
    auto* down = new QPushButton(QString(QChar(0x25BC)), page);
    down->setObjectName(QStringLiteral("split_down"));
    auto* quantity = new QLineEdit(page);
    quantity->setObjectName(QStringLiteral("Edit23"));
    quantity->setMaximumWidth(60);
    auto* move = new QPushButton(to_qt("umbuchen an Tisch -->"), page);
    move->setObjectName(QStringLiteral("umbuchen"));
    auto* target = new QLineEdit(page);
    target->setObjectName(QStringLiteral("Edit24"));
    target->setMaximumWidth(60);
    controls->addWidget(up);
    controls->addWidget(down);
    controls->addWidget(new QLabel(to_qt("Menge:"), page));
    controls->addWidget(quantity);
    controls->addWidget(move);
    controls->addWidget(target);
    controls->addStretch(1);
    layout->addLayout(controls);

    // "Beleg1" ... "Beleg8" and, below each, the print button of its group.
    auto* groups = new QGridLayout();
    std::vector<QPushButton*> group_buttons;
    std::vector<QPushButton*> print_buttons;
    // Group g, 1 to 8, sits in grid column g - 1; its put button is in row 0 and its print button
    // in row 1.
    for (int g = 1; g <= 8; ++g) {
        auto* put = new QPushButton(to_qt("Beleg" + std::to_string(g)), page);
        put->setObjectName(to_qt("Beleg" + std::to_string(g)));
        auto* print = new QPushButton(to_qt("Druck " + std::to_string(g)), page);
        print->setObjectName(to_qt("split_print" + std::to_string(g)));
        groups->addWidget(put, 0, g - 1);
        groups->addWidget(print, 1, g - 1);
        group_buttons.push_back(put);
        print_buttons.push_back(print);
    }
    layout->addLayout(groups);

    // Grid row i and (*rows)[i] describe the same position, because refresh rebuilds both from one
    // split list.
    auto rows = std::make_shared<std::vector<SplitListRow>>();
    // Edit23 follows the highlighted row's quantity.
    QObject::connect(grid, &QTableWidget::currentCellChanged, page, [&f, rows, quantity](int row, int, int, int) {
        // Moves to no row or to a row past the list change nothing.
        if (row < 0 || row >= static_cast<int>(rows->size())) return;
        f.Edit23 = format_number((*rows)[static_cast<size_t>(row)].menge);
        quantity->setText(to_qt(f.Edit23));
    });
    // The target row is clamped into the grid. Example: with no current row (-1), "up" gives -2
    // and is clamped to 0. With an empty grid the clamp gives 0, but nothing is selected.
    const auto step = [grid](int by) {
        const int row = std::clamp(grid->currentRow() + by, 0, std::max(0, grid->rowCount() - 1));
        if (grid->rowCount() > 0) grid->selectRow(row);
    };
    QObject::connect(up, &QPushButton::clicked, page, [step] { step(-1); });
    QObject::connect(down, &QPushButton::clicked, page, [step] { step(1); });
    // Gives 0 when no row is highlighted.
    const auto highlighted = [rows, grid]() -> long long {
        const int row = grid->currentRow();
        return row >= 0 && row < static_cast<int>(rows->size()) ? (*rows)[static_cast<size_t>(row)].posi : 0;
    };
    // Only the position is passed to the operation; the quantity and target table are put into
    // f.Edit23 and f.Edit24 from the edits just before.
    QObject::connect(move, &QPushButton::clicked, page, [&ops, &f, run = kit.run, highlighted, quantity, target] {
        const long long posi = highlighted();
        f.Edit23 = from_qt(quantity->text());
        f.Edit24 = from_qt(target->text());
        run([&ops, posi] { ops.transfers.umbuchen_an_tisch(posi); });
    });
    // Each put button passes its own group number g, and f.Edit23 is taken from the edit before
    // the operation runs.
    for (int g = 1; g <= 8; ++g) {
        QObject::connect(group_buttons[static_cast<size_t>(g - 1)], &QPushButton::clicked, page,
                         [&ops, &f, run = kit.run, highlighted, quantity, g] {
                             const long long posi = highlighted();
                             f.Edit23 = from_qt(quantity->text());
                             run([&ops, posi, g] { ops.splitting.put_into_group(posi, g); });
                         });
        // Printing a group needs no highlighted row, only its number.
        QObject::connect(print_buttons[static_cast<size_t>(g - 1)], &QPushButton::clicked, page,
                         [&ops, run = kit.run, g] { run([&ops, g] { ops.splitting.print_group(g); }); });
    }

    // The highlighted row number is kept before the list is reloaded, and every cell is replaced
    // by a new item. That also resets colours before paint_group sets them again.
    auto refresh = [&ops, &f, rows, grid, quantity, target] {
        const int keep = grid->currentRow();
        *rows = ops.splitting.split_list();
        // setRowCount drops rows the new list no longer has.
        grid->setRowCount(static_cast<int>(rows->size()));
        for (int r = 0; r < static_cast<int>(rows->size()); ++r) {
            const auto& p = (*rows)[static_cast<size_t>(r)];
            grid->setItem(r, 0, new QTableWidgetItem(QString::number(p.posi)));
            grid->setItem(r, 1, new QTableWidgetItem(to_qt(format_number(p.menge))));
            grid->setItem(r, 2, new QTableWidgetItem(to_qt(p.text)));
            grid->setItem(r, 3, new QTableWidgetItem(to_qt(format_amount(p.preis))));
            grid->setItem(r, 4, new QTableWidgetItem(QString::number(p.splittnr)));
            paint_group(grid, r, p.status);
        }
        if (!rows->empty()) {
            // The old highlight is clamped into the new list. Example: row 7 of a list now 5 long
            // becomes row 4; no highlight (-1) becomes row 0.
            const int row = std::clamp(keep, 0, static_cast<int>(rows->size()) - 1);
            grid->selectRow(row);
            // The highlighted row may have changed under it (pieces split off).
            if (!quantity->hasFocus()) f.Edit23 = format_number((*rows)[static_cast<size_t>(row)].menge);
        }
        // Edits the user is typing in keep their text; the others show the fields as they stand
        // after the operation.
        if (!quantity->hasFocus()) quantity->setText(to_qt(f.Edit23));
        if (!target->hasFocus()) target->setText(to_qt(f.Edit24));
    };
    return {to_qt("Split"), page, true, refresh};
}

}  // namespace tl
