// Page "Split": the split of the selected receipt into parts and the move of
// a quantity to another table ("umbuchen an Tisch -->"). Its place in the
// tab row, caption and guard are set here; the page's controls are built
// with the operations they reach.
#include "app/pages/page_util.h"
#include "app/work_pages.h"

namespace tl {

WorkPage build_split_page(PageKit& kit) { return empty_page(kit, "Split", true); }

}  // namespace tl
