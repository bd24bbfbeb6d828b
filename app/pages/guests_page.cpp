// Page "Gäste": the guest register and room accounts. Its place in the tab
// row, caption and guard are set here; the page's controls are built with
// the operations they reach.
#include "app/pages/page_util.h"
#include "app/work_pages.h"

namespace tl {

WorkPage build_guests_page(PageKit& kit) { return empty_page(kit, "Gäste", false); }

}  // namespace tl
