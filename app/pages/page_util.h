// Small pieces the work pages share: a page with its vertical layout, a
// grid that never sizes itself to its contents, and the column widths it
// takes from the widest text a column holds.
#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

#include "app/work_pages.h"

class QTabWidget;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace tl {

QWidget* new_page(QTabWidget* pages, QVBoxLayout** layout);

// A page that has its place, caption and guard but no controls yet.
WorkPage empty_page(PageKit& kit, const char* caption, bool needs_table);

// Fixed rows and columns: column c is as wide as the wider of its title and
// widths[c] (a sample of its widest value); the column `stretch` takes the
// rest. Sizing to the contents would lay out every cell's text on every
// change, which stalls a long receipt.
void fix_grid_columns(QTableView* grid, std::initializer_list<std::pair<const char*, const char*>> columns, int stretch);

}  // namespace tl
