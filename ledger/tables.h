// Waiter login and the table lifecycle, one part per concern:
//   waiter     the login and log out (ledger/waiter_login.h)
//   selection  choosing and opening a table under the rules that keep a
//              table to its waiter (ledger/table_selection.h)
//   view       the receipt view of the selected receipt (ledger/receipt_view.h)
//   lists      the table lists of the table page (ledger/table_lists.h)
//   closing    closing a receipt and freeing its table (ledger/receipt_closing.h)
// Tables builds the parts once over the shared table row and hands them
// out together: the console's keys, the tablet dispatcher and the ledger
// operations reach the part they need through it.
#pragma once

#include "core/context.h"
#include "ledger/receipt_closing.h"
#include "ledger/receipt_view.h"
#include "ledger/table_lists.h"
#include "ledger/table_record.h"
#include "ledger/table_selection.h"
#include "ledger/waiter_login.h"

namespace tl {

class Tables {
    // The table row selected last, shared by the selection and the view;
    // declared first, as the parts below hold it.
    CurrentTable current_;

public:
    explicit Tables(Context& ctx)
        : current_(ctx), view(ctx, current_), lists(ctx), waiter(ctx, lists), selection(ctx, current_, view), closing(ctx, view) {}
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;

    ReceiptView view;
    TableLists lists;
    WaiterLogin waiter;
    TableSelection selection;
    ReceiptClosing closing;
};

}  // namespace tl
