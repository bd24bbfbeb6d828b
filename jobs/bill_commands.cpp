/*
 * Registers the tablet's settle and print commands on the dispatcher. R and A check the tip, mark
 * the e-receipt row and settle the whole receipt through Settlement. C prints a guest receipt for
 * the bill named in the message, and B sends the order round's kitchen tickets. C and B judge
 * success by whether the printer's failure counter changed during the call.
 */
#include "jobs/bill_commands.h"

#include <stdexcept>
#include <string_view>

#include "core/format.h"
#include "db/database.h"

namespace tl {

namespace {

// R and A: the settlement of the whole receipt by the tablet.
void settle(Context& ctx, Settlement& settlement, const Message& m, bool by_card) {
    auto& till = ctx.till;
    auto& d = ctx.dispatch;
    till.split_no = 0;
    till.payment_type = "B";
    const std::string& f4 = m.field(4);
    // Field 4 holds either a tip (with a comma) or a one-letter payment type. E.g. "2,50" is a tip
    // of 2,50 with payment type B, and "K" is a tip of 0,00 with payment type K; a letter outside
    // the list keeps B.
    const std::string tip = f4.find(',') == std::string::npos ? "0,00" : f4;
    // A refusal returns before the e-receipt row is touched or anything is settled; only split_no
    // and payment_type are already set.
    if (!tip_accepted(ctx, m, tip)) return;
    if (by_card) {
        settlement.assign_payment_type("K");
        till.payment_type = "K";
    } else if (f4.size() == 1 && std::string_view("RKSVHAZ").find(f4[0]) != std::string_view::npos) {
        settlement.assign_payment_type(f4);
        till.payment_type = f4;
    }
    d.print_on_terminal = false;
    d.last_settled_receipt_no = till.receipt_no;
    d.last_settled_split_no = till.split_no;
    d.ebon_key = m.integer_field(3);
    d.ebon_mode = m.field(6) == "1";
    // The e-receipt row is marked and committed with the receipt and split part just set, before
    // rechnung runs.
    ebonready_start(ctx);
    till.tip_text = tip;
    ctx.meldung("Trinkgeld: " + till.tip_text);
    settlement.rechnung();
    ctx.meldung(Dispatcher::table_prefix(m) + (by_card ? " EC-Karte abgerechnet" : " bar abgerechnet"));
}

}  // namespace

bool tip_accepted(Context& ctx, const Message& m, const std::string& tip) {
    // Text that does not parse as a number is accepted; only a parsed number that cannot be
    // printed is refused.
    if (const auto v = parse_number(tip); v && !printable_number(*v)) {
        ctx.meldung(Dispatcher::table_prefix(m) + " Trinkgeld " + tip + " ungültig, nicht abgerechnet");
        return false;
    }
    return true;
}

void ebonready_start(Context& ctx) {
    ctx.db.execute(
        "update ebonready set status = '-' "
        " ,belegnr  = :belegnr "
        " ,splittnr  = :splittnr "
        " ,ebonon    = :ebonon "
        " where lizenznr = :lizenznr ",
        {{"belegnr", ctx.till.receipt_no},
         {"splittnr", ctx.till.split_no},
         {"ebonon", ctx.dispatch.ebon_mode ? "1" : "0"},
         {"lizenznr", std::to_string(ctx.dispatch.ebon_key)}});
    ctx.db.commit();
}

void register_bill_commands(Dispatcher& dispatcher, Context& ctx, Settlement& settlement, OrderRound& order_round,
                            GuestReceipt& receipt, Printer& printer) {
    dispatcher.register_command('R', [&ctx, &settlement](const Message& m) { settle(ctx, settlement, m, false); });
    dispatcher.register_command('A', [&ctx, &settlement](const Message& m) { settle(ctx, settlement, m, true); });
    dispatcher.register_command('C', [&ctx, &receipt, &printer](const Message& m) {
        ctx.till.bill_receipt_no = m.integer_field(3);
        ctx.till.bill_split_no = m.integer_field(4);
        ctx.dispatch.ebon_key = m.integer_field(6);
        printer.lade_drucker(ctx.settings.pc_number, ctx.settings.receipt_printer_number);
        ctx.dispatch.print_on_terminal = false;
        const auto failures = printer.output_failures();
        receipt.drucke_bon();
        // Counts as printed when no output failure was counted during drucke_bon.
        const bool printed = printer.output_failures() == failures;
        ctx.meldung("Beleg " + m.field(3) + "/" + m.field(4) + " T" + m.field(2) +
                    (printed ? " Rechnung gedruckt " : " Rechnung nicht gedruckt "));
    });
    dispatcher.register_command('B', [&ctx, &order_round, &printer](const Message& m) {
        ctx.dispatch.ebon_mode = false;
        const auto failures = printer.output_failures();
        order_round.send();
        const bool printed = printer.output_failures() == failures;
        ctx.meldung(Dispatcher::table_prefix(m) + (printed ? " Arbeitsbon gedruckt" : " Arbeitsbon nicht gedruckt"));
    });
}

}  // namespace tl
