/*
 * Builds every operation object over the server's Context and wires them to each other through
 * callback slots. Members are constructed in declaration order, which the initializer list
 * follows, and each takes references only to members built before it. The command handlers are
 * then registered on the dispatcher, and the object attaches itself to the server only once all
 * wiring is done; the destructor detaches it again. Timer ticks arrive through poll_job_queue and
 * poll_service_results, and console operations run through run_console as one database unit.
 */
#include "app/operations.h"

#include "core/scoped_value.h"
#include "db/database.h"
#include "jobs/bill_commands.h"
#include "jobs/storno_command.h"
#include "ledger/log_book.h"
#include "terminal/terminal_commands.h"

namespace tl {

Operations::Operations(Server& s)
    : server(s),
      ctx(s.context()),
      tables(ctx),
      booking(ctx, tables),
      printer(ctx),
      kitchen(ctx, printer),
      order_round(ctx, tables.view, kitchen),
      receipt(ctx, printer),
      ebon(ctx),
      settlement(ctx, tables, booking, printer, order_round, receipt),
      splitting(ctx, settlement),
      storno_tickets(ctx, printer, kitchen),
      cancellation(ctx, tables, storno_tickets),
      dispatcher(ctx, tables, booking),
      list_commands(ctx, tables, booking, cancellation, splitting, settlement, order_round),
      queue(ctx, tables, booking, dispatcher),
      service_results(ctx),
      terminal_link(ctx, ctx.terminal),
      card(ctx, ctx.terminal, terminal_link),
      terminal_bill(ctx, ctx.terminal),
      transfers(ctx, tables),
      guests(ctx, printer) {
    register_bill_commands(dispatcher, ctx, settlement, order_round, receipt, printer);
    register_storno_command(dispatcher, ctx, tables, cancellation);
    register_list_commands(dispatcher, list_commands);
    booking.on_cancel = [this] { cancellation.storno(); };
    register_terminal_commands(dispatcher, ctx, card, receipt);
    // A card settlement hands the receipt number, split number and amount to the card payment as
    // job "1".
    settlement.start_card_payment = [this](long long receipt_no, long long split_no, double amount) {
        card.do_ec_job("1", receipt_no, split_no, amount);
    };
    receipt.terminal_bill = &terminal_bill;
    receipt.print_on_terminal = [this] { card.do_ec_job("7", 0, 0, 0); };
    booking.on_customer_display = [this](const std::string& line) {
        // Customer display text goes out only while the customer_display setting is on; otherwise
        // the line is dropped.
        if (ctx.settings.customer_display) printer.kundis(line, 2);
    };
    receipt.log_book = [this](const std::string& text) { logbuch(ctx, text); };
    printer.log_book = [this](const std::string& text) { logbuch(ctx, text); };
    service_results.log_book = [this](const std::string& text) { logbuch(ctx, text); };
    settlement.start_result_polling = [this] { service_results.start_polling(); };
    booking.on_second_text_line = [this](const std::string&) { printer.print_mehrzeil(ctx.till.article_no); };
    printer.attach_ereceipt_page(&ebon);
    // After each batch of tablet jobs the table list is always marked stale, but the console
    // receipt is marked stale only if the console's selected table is among the touched ones.
    // Example: touched {4, 7} with table 7 selected marks both; with table 3 selected only the
    // list is marked. ctx.changed() then notifies the listeners.
    queue.on_batch_end = [this](const std::set<long long>& touched) {
        table_list_stale = true;
        if (ctx.till.table_selected && touched.count(ctx.till.table_no)) console_receipt_stale = true;
        ctx.changed();
    };
    // Attached last, so the server only ever sees the fully wired object.
    server.attach_work(this);
}

Operations::~Operations() { server.attach_work(nullptr); }

void Operations::poll_job_queue() {
    // The window's switches are copied on every poll, so a toggle takes effect at the next tick.
    queue.trace_messages = server.trace_switch;
    queue.log_messages = server.logfile_switch;
    queue.poll();
    // Uploads that came back: their trace lines and hand-shake rows.
    ebon.poll();
}

void Operations::poll_service_results() { service_results.poll(); }

void Operations::show_display_idle() {
    printer.kundis(ctx.settings.display_idle_line_1, 1);
    printer.kundis(ctx.settings.display_idle_line_2, 2);
}

// Every place below is filled in the constructor above, by the layer that
// serves it. The window's own places (ctx.hooks.changed, the terminal
// window's key) are listeners a server without a window goes without.
std::vector<std::string> Operations::unwired() const {
    // Each entry pairs a slot's name with whether it is filled. The result lists the empty slots
    // in this order and is empty when all are filled.
    const std::pair<const char*, bool> places[] = {
        {"booking.on_cancel", bool(booking.on_cancel)},
        {"booking.on_customer_display", bool(booking.on_customer_display)},
        {"booking.on_second_text_line", bool(booking.on_second_text_line)},
        {"settlement.start_card_payment", bool(settlement.start_card_payment)},
        {"settlement.start_result_polling", bool(settlement.start_result_polling)},
        {"receipt.print_on_terminal", bool(receipt.print_on_terminal)},
        {"receipt.terminal_bill", receipt.terminal_bill != nullptr},
        {"receipt.log_book", bool(receipt.log_book)},
        {"printer.log_book", bool(printer.log_book)},
        {"printer.attach_ereceipt_page", printer.has_ereceipt_page()},
        {"service_results.log_book", bool(service_results.log_book)},
        {"queue.on_batch_end", bool(queue.on_batch_end)},
        {"terminal_link.on_payment_complete", bool(terminal_link.on_payment_complete)},
        {"terminal_link.on_error", bool(terminal_link.on_error)},
        {"terminal_link.on_job_end", bool(terminal_link.on_job_end)},
    };
    std::vector<std::string> missing;
    for (const auto& [name, wired] : places) {
        if (!wired) missing.push_back(name);
    }
    return missing;
}

void Operations::reload_console_receipt() {
    // The flag is cleared before the reload, even when no table is selected and nothing is read.
    console_receipt_stale = false;
    console([this] {
        const auto table = tables.selection.read_table();
        if (!table) return;
        auto& till = ctx.till;
        till.receipt_no = table->belegnr;
        // With bestellnr 5, statust "1" gives order_no 6, while any other statust keeps 5; the
        // order counts as open only when statust is "0".
        till.order_no = table->statust == "1" ? table->bestellnr + 1 : table->bestellnr;
        till.order_open = table->statust == "0";
        tables.view.show_receipt();
    });
}

void Operations::print_collective_bill() {
    // The split number is held at 0 while the selected bill prints, so print_selected_bill prints
    // the whole receipt as one bill.
    const ScopedValue<long long> whole(ctx.till.bill_split_no, 0);
    settlement.print_selected_bill();
}

// The unit is created before the operation and committed only if the operation returns. A
// std::exception skips the commit, and its text goes to ctx.dialogs. ctx.changed() runs in both
// cases, so listeners refresh after a failure too.
void Operations::run_console(const std::function<void()>& operation) {
    try {
        db::UnitOfWork unit(ctx.db);
        operation();
        unit.commit();
    } catch (const std::exception& e) {
        ctx.dialogs.message(e.what());
    }
    ctx.changed();
}

}  // namespace tl
