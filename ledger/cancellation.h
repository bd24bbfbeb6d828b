// Cancellation ("Storno"): a booked position is never deleted to undo it.
// A whole position is marked cancelled (`status` 'S'); part of a position is
// taken off it into a counter-row born cancelled. Every cancellation records
// when, by whom and of which kind (`stornoart` 1 "Sofortstorno" while the
// table's order is open, 2 "Zeilenstorno" once it went to the kitchen) it
// was made, puts the article back into stock, lets the open order and the
// table total shrink with it, and finishes the receipt and frees the table
// when nothing stays open. With fiscal signing active a cancellation of a
// sent order asks for a signature (task 4).
//
// The kitchen learns of a cancellation through its ticket: rendered before
// anything is written, printed after the rows are written and before they
// are committed. Everything one cancellation writes is one unit of work.
//
// Also here: the console's minus one (Ctrl+M) and the abort of a receipt
// (Ctrl+F12), which cancels what is open instead of deleting it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "db/row.h"
#include "ledger/tables.h"
#include "printing/storno_ticket.h"

namespace tl {

class Cancellation {
public:
    Cancellation(Context& ctx, Tables& tables, StornoTickets& tickets) : ctx_(ctx), tables_(tables), tickets_(tickets) {}

    // "Storno F5", F5 in the article field and the tablet's cancel commands:
    // cancels the quantity entry (Edit9) of the highlighted row of the
    // receipt view. Refusals are trace lines; nothing is written then.
    void storno();
    // Ctrl+M: the highlighted position's quantity minus one.
    void minus_one();
    // Ctrl+F12: after the cancellation password and a Yes, every open
    // position of the receipt is cancelled and the receipt closed.
    void abort_receipt();

private:
    // One step of a cancellation: `quantity` of position `posi`, whole or
    // split off into a counter-row.
    struct Step {
        db::Row row;
        double quantity = 0;
        bool whole = false;
    };

    std::optional<db::Row> highlighted_row();
    bool may_cancel(const db::Row& row) const;
    bool storno_password_ok();
    void read_storno_kind();
    std::vector<Step> plan(const db::Row& row, long long quantity);
    void cancel_whole(long long posi, bool sign = true);
    void cancel_part(const db::Row& candidate, double quantity);
    void request_signing_for(long long posi);
    void return_to_stock(const std::string& artikelnummer, double quantity);
    void update_table_total();
    void shrink_open_order();
    void finish_receipt_when_nothing_open();
    long long storno_waiter() const;

    Context& ctx_;
    Tables& tables_;
    StornoTickets& tickets_;
};

}  // namespace tl
