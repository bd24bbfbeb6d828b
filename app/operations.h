// The operations of the running server over its Context: login and tables,
// booking, the printer, kitchen tickets, the guest receipt, the e-receipt,
// settlement, the tablet dispatcher and the job queue, built once and wired
// to each other and to the Server's plug-in places. Plain C++: the window
// reaches every console key through these objects.
#pragma once

#include "app/server.h"
#include "backoffice/guest_accounts.h"
#include "backoffice/transfers.h"
#include "fiscal/service_results.h"
#include "ereceipt/ebon.h"
#include "jobs/dispatcher.h"
#include "jobs/job_queue.h"
#include "jobs/list_commands.h"
#include "ledger/booking.h"
#include "ledger/cancellation.h"
#include "ledger/order_round.h"
#include "ledger/settlement.h"
#include "ledger/splitting.h"
#include "ledger/tables.h"
#include "printing/guest_receipt.h"
#include "printing/kitchen_tickets.h"
#include "printing/printer.h"
#include "printing/storno_ticket.h"
#include "printing/terminal_bill.h"
#include "terminal/card_payment.h"
#include "terminal/link.h"

namespace tl {

class Operations final : public ServerWork {
public:
    // Builds and wires the operations and attaches them to the server.
    explicit Operations(Server& server);
    ~Operations() override;
    Operations(const Operations&) = delete;
    Operations& operator=(const Operations&) = delete;

    // A console operation as one unit of work: what it writes is committed
    // together, or undone when it fails; the failure is shown in a box.
    template <typename F>
    void console(F&& operation);

    // What tablet jobs changed under the console since the window last
    // looked: the receipt of the console's selected table, the table list.
    // The window reloads what it shows and clears the flags.
    bool console_receipt_stale = false;
    bool table_list_stale = false;
    // Ctrl+U, "Sammelbon": the receipt selected for printing as one bill
    // (split part 0), where Ctrl+B ("Einzelbon") prints its selected part.
    void print_collective_bill();

    // Reads the console's selected table again (receipt and order round, as
    // a booking does) and shows its receipt.
    void reload_console_receipt();

    Server& server;
    Context& ctx;
    Tables tables;
    Booking booking;
    Printer printer;
    KitchenTickets kitchen;
    OrderRound order_round;
    GuestReceipt receipt;
    Ebon ebon;
    Settlement settlement;
    // Split parts of a receipt: the tablet's split lists and the console's
    // split tab.
    Splitting splitting;
    StornoTickets storno_tickets;
    Cancellation cancellation;
    Dispatcher dispatcher;
    // The tablet's position lists (command Z).
    ListCommands list_commands;
    JobQueue queue;
    ServiceResults service_results;
    // The card terminal: the link over the link state `ctx.terminal` (what
    // the window TForm41 shows), the payment flow and the bill on its printer.
    TerminalLink terminal_link;
    CardPayment card;
    TerminalBill terminal_bill;
    // Back office: transfers between tables and waiters, hotel guests.
    Transfers transfers;
    GuestAccounts guests;

    void poll_job_queue() override;
    void poll_service_results() override;
    void show_display_idle() override;
    std::vector<std::string> unwired() const override;

private:
    void run_console(const std::function<void()>& operation);
};

template <typename F>
void Operations::console(F&& operation) {
    run_console(std::function<void()>(std::forward<F>(operation)));
}

}  // namespace tl
