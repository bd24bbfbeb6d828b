// Transfers on the open receipts of the station's table group: moving the
// selected table's receipt to a free table ("wechseln"), swapping two tables
// ("tauschen"), handing the selected table or all own tables to another
// waiter ("geben") and moving a quantity of one position to another open
// table ("umbuchen an Tisch -->"). Each transfer is one unit of work of its
// own: it is checked completely before the first row changes, and then
// committed as a whole or not at all. Refusals are trace lines; an entry that
// is no number is shown as a message; nothing changes for either.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "ledger/tables.h"

namespace tl {

class Transfers {
public:
    Transfers(Context& ctx, Tables& tables) : ctx_(ctx), tables_(tables) {}

    // The buttons "Tisch wechseln", "Tisch tauschen", "Tisch an anderen
    // Kellner" and "alle eigenen an anderen Kellner": the selected table's
    // number into both own-table fields.
    void prefill();
    void wechseln();
    void tauschen();
    // "geben" beside Edit21: the selected table to another waiter.
    void geben_tisch();
    // "geben" beside Edit22: all tables of the logged-in waiter.
    void geben_alle();
    // "umbuchen an Tisch -->": Edit23 pieces of position `posi` of the
    // selected receipt to the open table in Edit24.
    void umbuchen_an_tisch(long long posi);

private:
    struct TableRow {
        long long tischnr = 0;
        std::string status;
        long long kellnernr = 0;
        long long belegnr = 0;
        double summe = 0;
    };

    std::optional<long long> number_field(const std::string& text);
    std::optional<double> sum_field();
    // The table of the station's group; a trace line when it does not exist
    // there (or only in another group).
    std::optional<TableRow> find_table(long long tischnr, const std::string& missing_text);
    void set_table(const TableRow& row);
    void move_receipt(long long belegnr, long long to_table);
    bool give_to_waiter(const std::string& field, bool all_tables);

    Context& ctx_;
    Tables& tables_;
};

}  // namespace tl
