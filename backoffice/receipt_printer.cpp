/*
 * Runs `print` with output switched to the device and the station's receipt printer loaded,
 * keeping the returned `target` alive throughout.
 */
#include "backoffice/receipt_printer.h"

namespace tl {

void print_on_receipt_printer(Context& ctx, Printer& printer, const std::function<void()>& print) {
    const auto target = printer.print_to(OutputTarget::device);
    printer.lade_drucker(ctx.settings.pc_number, ctx.settings.receipt_printer_number);
    print();
}

}  // namespace tl
