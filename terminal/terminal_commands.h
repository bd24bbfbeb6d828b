// The tablets' card-terminal commands: G prints the last settled bill on
// the terminal's printer, H sends the last payment's amount again, I
// reverses the last terminal receipt. Fields 3 and 4 only go into the
// trace line.
#pragma once

#include "core/context.h"
#include "jobs/dispatcher.h"
#include "printing/guest_receipt.h"
#include "terminal/card_payment.h"

namespace tl {

void register_terminal_commands(Dispatcher& dispatcher, Context& ctx, CardPayment& card, GuestReceipt& receipt);

}  // namespace tl
