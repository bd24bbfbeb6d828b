// Back-office printouts go to the station's receipt printer on paper: its
// profile is loaded and e-receipt mode is off while `print` runs, and is
// restored afterwards, also when printing fails.
#pragma once

#include <functional>

#include "core/context.h"
#include "printing/printer.h"

namespace tl {

void print_on_receipt_printer(Context& ctx, Printer& printer, const std::function<void()>& print);

}  // namespace tl
