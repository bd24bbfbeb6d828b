/*
 * Builds the pieces every work page shares. new_page gives a page parented to the tab widget with
 * a 4-pixel-margin vertical layout, handed back through the out-parameter. empty_page builds on it
 * for a placeholder page. fix_grid_columns sizes a grid once from its titles and sample texts.
 */
#include "app/pages/page_util.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

#include "app/qt_text.h"

namespace tl {

QWidget* new_page(QTabWidget* pages, QVBoxLayout** layout) {
    auto* page = new QWidget(pages);
    *layout = new QVBoxLayout(page);
    (*layout)->setContentsMargins(4, 4, 4, 4);
    return page;
}

// The stretch pushes nothing down; the refresh does nothing, so showing this page changes nothing.
WorkPage empty_page(PageKit& kit, const char* caption, bool needs_table) {
    QVBoxLayout* layout = nullptr;
    QWidget* page = new_page(kit.pages, &layout);
    layout->addStretch(1);
    return {to_qt(caption), page, needs_table, [] {}};
}

void fix_grid_columns(QTableView* grid, std::initializer_list<std::pair<const char*, const char*>> columns, int stretch) {
    auto* header = grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    const QFontMetrics cells(grid->font());
    const QFontMetrics titles(header->font());
    int c = 0;
    for (const auto& [title, sample] : columns) {
        // Width is the wider of title and sample plus 14 pixels of padding; an empty sample, as
        // for "Text", leaves the title's width alone.
        const int width = std::max(titles.horizontalAdvance(to_qt(title)), cells.horizontalAdvance(to_qt(sample))) + 14;
        header->resizeSection(c, width);
        // The header's minimum only ever goes down here, so no computed width lies below it.
        header->setMinimumSectionSize(std::min(header->minimumSectionSize(), width));
        ++c;
    }
    // A stretch of -1 leaves every column at its computed width.
    if (stretch >= 0) header->setSectionResizeMode(stretch, QHeaderView::Stretch);
    auto* rows = grid->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Every row gets the cell font's height plus 6 pixels, so no row is measured from its text.
    rows->setDefaultSectionSize(cells.height() + 6);
    rows->hide();
}

}  // namespace tl
