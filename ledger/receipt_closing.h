// Closing a receipt ("schliessen"): the tip of the bill and its cash
// withdrawal, the split part settled (`abgerechnet` 'X' with the settling
// waiter, date and time), and the table freed once nothing of the receipt
// is open, its cancelled rows settled with it. The settlement, the
// cancellation of a whole receipt and the bill splitting share it.
#pragma once

#include "core/context.h"
#include "ledger/receipt_view.h"
#include "ledger/special_positions.h"

namespace tl {

class ReceiptClosing {
public:
    ReceiptClosing(Context& ctx, ReceiptView& view) : ctx_(ctx), special_(ctx), view_(view) {}

    // Tips, settlement of the split part `till.split_no`, freeing the table
    // when nothing stays open; the console's entries are emptied.
    void close_receipt();
    // Settles what is still open of split part `split_no` of `receipt_no`.
    void settle_split(long long receipt_no, long long split_no);
    // Frees `table_no` (its discount too) after a cancellation emptied its
    // receipt, and settles the receipt's cancelled rows.
    void free_table_after_cancellation(long long table_no);

private:
    // The waiter a settlement is booked on: the table's waiter when the
    // station says so, else the logged-in one.
    long long settling_waiter() const;
    void settle_cancelled_rows();
    // The table row back to free; `reset_discount` clears its discount.
    void free_table(long long table_no, bool reset_discount);

    Context& ctx_;
    SpecialPositions special_;
    ReceiptView& view_;
};

}  // namespace tl
