// Printer profiles: one row of table `drucker` per till (`pcnummer`) and
// printer (`druckernr`) holding the printer's port ("lpt1", "com2" or the
// name of an installed system printer), its serial settings, the four font
// slots, margins, the logo box and the fiscal QR switch. Loading a profile
// copies it into the station settings, where the line output and the
// documents read it; nothing else of the printer changes.
#pragma once

#include "core/context.h"

namespace tl {

class SystemPrinter;

// Loads profile (pc_number, printer_number) into the station settings. A
// port that is no "com"/"lpt" name selects the system printer of that name
// among those `system` knows (the first when none matches, or without
// one). A missing profile changes nothing and answers false.
bool load_printer_profile(Context& ctx, const SystemPrinter* system, int pc_number, int printer_number);

}  // namespace tl
