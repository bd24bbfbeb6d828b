// The tablet's position lists: a tablet that books, cancels or splits
// several positions at once leaves the list to the relay, which stores it as
// rows of table `splitt` under a key and sends the command Z naming the key,
// the table and what to do: "P" books the listed positions, "M" cancels
// them, "B" and "K" move them into a new split part that is settled at once
// in cash or by debit card. Each works position by position through the
// console's own booking, cancellation and settlement, then deletes the list.
// A list that is empty when its Z arrives does nothing.
#pragma once

#include "core/context.h"
#include "jobs/dispatcher.h"
#include "ledger/booking.h"
#include "ledger/cancellation.h"
#include "ledger/order_round.h"
#include "ledger/settlement.h"
#include "ledger/splitting.h"
#include "ledger/tables.h"

namespace tl {

class ListCommands {
public:
    ListCommands(Context& ctx, Tables& tables, Booking& booking, Cancellation& cancellation, Splitting& splitting,
                 Settlement& settlement, OrderRound& order_round)
        : ctx_(ctx),
          tables_(tables),
          booking_(booking),
          cancellation_(cancellation),
          splitting_(splitting),
          settlement_(settlement),
          order_round_(order_round) {}

    // Command Z.
    void execute(const Message& m);

    // The list of `dispatch.current_jobid` for `till.table_no`: booked ("P"),
    // cancelled ("M"), or settled as a split part with `till.payment_type`.
    void plus_mobil();
    void minus_mobil();
    void splitt_mobil();

private:
    db::Rows read_list(const char* order);
    void read_receipt();
    void delete_list();
    std::string table_entry() const { return "Tisch " + ctx_.fields.Edit16; }

    Context& ctx_;
    Tables& tables_;
    Booking& booking_;
    Cancellation& cancellation_;
    Splitting& splitting_;
    Settlement& settlement_;
    OrderRound& order_round_;
    // The key of the list being worked.
    long long list_key_ = 0;
};

// Registers command Z; `commands` must outlive the dispatcher.
void register_list_commands(Dispatcher& dispatcher, ListCommands& commands);

}  // namespace tl
