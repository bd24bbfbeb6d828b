#include "backoffice/receipt_printer.h"

namespace tl {

void print_on_receipt_printer(Context& ctx, Printer& printer, const std::function<void()>& print) {
    struct Restore {
        bool& flag;
        bool saved;
        ~Restore() { flag = saved; }
    } restore{ctx.dispatch.ebon_mode, ctx.dispatch.ebon_mode};
    ctx.dispatch.ebon_mode = false;
    printer.lade_drucker(ctx.settings.pc_number, ctx.settings.receipt_printer_number);
    print();
}

}  // namespace tl
