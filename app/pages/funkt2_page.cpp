// Page "Funkt2": moving and swapping tables and handing tables to another
// waiter. Its place in the tab row, caption and guard are set here; the
// page's controls are built with the operations they reach.
#include "app/pages/page_util.h"
#include "app/work_pages.h"

namespace tl {

WorkPage build_funkt2_page(PageKit& kit) { return empty_page(kit, "Funkt2", true); }

}  // namespace tl
