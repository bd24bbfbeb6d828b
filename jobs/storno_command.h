// The tablet's cancel command S: the first position of the open receipt, as
// the console lists it, whose article number is field 4 becomes the
// highlighted row, the quantity entry takes field 3 ("1" when it is empty),
// and the console's cancellation runs on it.
#pragma once

#include "core/context.h"
#include "jobs/dispatcher.h"
#include "ledger/cancellation.h"
#include "ledger/tables.h"

namespace tl {

void register_storno_command(Dispatcher& dispatcher, Context& ctx, Tables& tables, Cancellation& cancellation);

}  // namespace tl
