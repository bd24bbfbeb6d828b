#include "terminal/terminal_commands.h"

#include "core/scoped_value.h"

namespace tl {

namespace {

std::string bill_prefix(const Message& m) { return "Beleg " + m.field(3) + "/" + m.field(4) + " T" + m.field(2); }

}  // namespace

void register_terminal_commands(Dispatcher& dispatcher, Context& ctx, CardPayment& card, GuestReceipt& receipt) {
    dispatcher.register_command('G', [&ctx, &receipt](const Message& m) {
        // Only this bill goes to the terminal: a bill the console prints
        // next belongs on paper.
        const ScopedValue on_terminal(ctx.dispatch.print_on_terminal, true, false);
        // The bill printed comes from the last settlement, not from the command's fields.
        ctx.till.bill_receipt_no = ctx.dispatch.last_settled_receipt_no;
        ctx.till.bill_split_no = ctx.dispatch.last_settled_split_no;
        receipt.drucke_bon();
        ctx.meldung(bill_prefix(m) + " Rechnung auf EC-Gerät gedruckt ");
    });
    dispatcher.register_command('H', [&ctx, &card](const Message& m) {
        // The message is shown even when ec_wiederhole_betrag does nothing or only queues the job.
        card.ec_wiederhole_betrag();
        ctx.meldung(bill_prefix(m) + " Betrag an EC-Gerät gesendet");
    });
    dispatcher.register_command('I', [&ctx, &card](const Message& m) {
        card.ec_storno_beleg();
        ctx.meldung(bill_prefix(m) + " Beleg an EC-Gerät storniert");
    });
}

}  // namespace tl
