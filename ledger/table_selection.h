// Table selection at the console and for every tablet job: the table
// number (Edit16) in the station's table group under the rules that keep a
// table to its waiter, the selected table's receipt, order round, waiter,
// VAT key and discount in TillState; opening a free table with a new
// receipt; the guard of the keys that need a selected table and the
// operations on the selected table (guest name, kitchen-comment page).
// Refusals are trace lines and the failure flags of TillState.
#pragma once

#include <optional>
#include <string>

#include "core/context.h"
#include "ledger/receipt_view.h"
#include "ledger/table_record.h"

namespace tl {

// The table belongs to another regular waiter: it has a regular waiter
// (`skellner`) who is not `waiter_no`, and `waiter_no` does not serve it
// either. Such a table is refused whatever the station allows.
bool belongs_to_other_regular_waiter(const TableRecord& table, long long waiter_no);

// The table is occupied by another waiter, which only a station that
// allows foreign tables accepts.
bool served_by_other_waiter(const TableRecord& table, long long waiter_no);

class TableSelection {
public:
    TableSelection(Context& ctx, CurrentTable& table, ReceiptView& view) : ctx_(ctx), table_(table), view_(view) {}

    // Enter in the table field (Edit16).
    void select_table();
    // Double click on a row of the table list.
    void table_double_click(long long tischnr);
    // Opens the selected free table with a new receipt.
    void open_table();
    // Reads the selected table (`table_no` in the station's group); empty
    // when the row does not exist. Remembered as the current table row.
    std::optional<TableRecord> read_table() { return table_.read(); }
    // The row of the table selected last (empty before the first selection).
    const std::optional<TableRecord>& current_table() const { return table_.row(); }

    // The guard of the console keys that need a selected table: false, with
    // the trace line "Bitte zuerst Tisch anwählen!", when none is selected.
    bool require_table();
    // True when a table is selected and the last selection was accepted; a
    // refused or failed selection blocks booking until the next one succeeds.
    bool selection_ok() const { return ctx_.till.table_selected && ctx_.till.selection_accepted; }

    // Ctrl+G.
    void guest_name();
    // F12: the kitchen-comment page, for a selected table only.
    void kitchen_comment_page();

private:
    // A selection that is refused: the trace line `text` and the failure
    // flags; `owned_elsewhere` when the table belongs to another waiter.
    void refuse(const std::string& text, bool owned_elsewhere);

    Context& ctx_;
    CurrentTable& table_;
    ReceiptView& view_;
};

}  // namespace tl
