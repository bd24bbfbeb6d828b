// The receipt view: the open positions of the selected receipt in the
// console's receipt list (`fields.receipt_view`), their count, the receipt
// number and the sum beside it. While an order is open the sum covers that
// order only, otherwise every open position of the receipt. Everything
// that changes a receipt refreshes the view through here; the kitchen
// comment of a position is edited here too.
#pragma once

#include <string>

#include "core/context.h"
#include "ledger/table_record.h"

namespace tl {

class ReceiptView {
public:
    ReceiptView(Context& ctx, CurrentTable& table) : ctx_(ctx), table_(table) {}

    // Fills the receipt view and the sum fields for `till.receipt_no`.
    void show_receipt();
    // The receipt view after this server booked `amount` on position `posi`
    // of the selected receipt: that one position is read back into the view
    // and the amount added to the sum. The whole receipt is read only when
    // the view was read for another receipt or order. Positions another
    // program books into the same order meanwhile show at the next full read
    // (table selection, kitchen tickets, bill, cancellation).
    void show_booked_position(long long posi, double amount);
    // "anzeigen" of the receipt page: the receipt whose number is in Edit18.
    void show_receipt_number();
    // Sum of the receipt's open positions, as the receipt view shows it
    // while no order is open: what the table total stands for.
    double open_sum(long long receipt_no);
    // "Speichern" of the kitchen-comment editor.
    void save_kitchen_comment(long long posi, const std::string& ktext);

private:
    void show_view_totals(double sum);

    Context& ctx_;
    CurrentTable& table_;
};

}  // namespace tl
