// The order round: button "Bon" (BitBtn47), key Del, the tablet command B
// and the first step of every bill. The round is registered in the ledger
// (its `bestellung` row, the table's `statust` '1', the signing request of
// task 5 with the fiscal unit active), the kitchen tickets print the
// positions the kitchen has not seen, and the receipt is marked as sent
// (`menged` := `menge`), so the next round prints only what was added since.
//
// Printing renders and prints; this class owns every write of the round.
// Which runs print, and which of them mark the receipt as sent, follows the
// station switches. A position whose ticket did not reach its printer keeps
// the sent quantity it had, so the next round prints it again.
#pragma once

#include "core/context.h"
#include "ledger/receipt_view.h"
#include "printing/kitchen_tickets.h"

namespace tl {

class OrderRound {
public:
    OrderRound(Context& ctx, ReceiptView& view, KitchenTickets& kitchen) : ctx_(ctx), view_(view), kitchen_(kitchen) {}

    // Registers the round of the selected table (once per round) and prints
    // and marks the runs.
    void send();

    // One run of collective or single tickets with column set 1 or 2, and
    // the marking that run does.
    void drucke_arbeitsbon(int set);
    void drucke_einzelarbeitsbon(int set);

private:
    enum class Kind { collective, single };

    void register_round();
    void mark_sent(Kind kind, int set);

    Context& ctx_;
    ReceiptView& view_;
    KitchenTickets& kitchen_;
    // Positions of this round whose ticket failed, with the sent quantity
    // they had; the marking leaves them as they were.
    KitchenTickets::Unsent unsent_;
};

}  // namespace tl
