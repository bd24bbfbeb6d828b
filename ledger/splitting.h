// Bill splitting: guests at one table pay separately. The positions a guest
// pays for leave the undivided part of the receipt (split number 0) for a
// split part of their own, numbered 1, 2, ... in the order the parts are
// created and never reused within a receipt; the part is then billed and
// settled on its own while the rest stays open on the table.
//
// Quantities move, not positions: two of five beers reduce the position of
// five to three and write a new position of two into the split part. The
// new position counts as sent to the kitchen; the quantity the kitchen has
// not seen yet stays with the source position (its `menged` may become
// negative), so the next kitchen ticket still prints all of it. The money of
// a receipt is the same before and after every move.
//
// The console's split tab marks positions for split groups 1 to 8 in their
// `status` and prints the selected bill per group.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/context.h"

namespace db {
class Row;
}

namespace tl {

class Settlement;

// One row of a tablet's position list (table `splitt`): the position to
// book, cancel or move into a split part. NULL columns read as blank and 0.
struct ListRow {
    std::string artikelnummer;
    std::string text;
    double epreis = 0;
    double menge = 0;
    std::string ktext;
    double aufpreis = 0;
    long long pvariante = 0;
};
ListRow list_row(const db::Row& row);

// One row of the console's split tab.
struct SplitListRow {
    long long posi = 0;
    double menge = 0;
    std::string text;
    double epreis = 0;
    double preis = 0;
    long long splittnr = 0;
    std::string status;
    std::string abgerechnet;
};

class Splitting {
public:
    Splitting(Context& ctx, Settlement& settlement) : ctx_(ctx), settlement_(settlement) {}

    // The number the next split part of `receipt_no` gets: one more than the
    // highest split number in use, settled parts included; 1 for the first.
    long long new_split_number(long long receipt_no);

    // Moves the row's quantity of the matching open positions of the
    // undivided part of `till.receipt_no` into split part `till.split_no`:
    // whole positions while they fit, the last one reduced with a new split
    // position for the rest. Each step is committed on its own. A quantity
    // that finds no position (or no longer one) is traced and not moved.
    // Returns the quantity moved.
    double move_into_split(const ListRow& row);

    // The split tab: the uncancelled positions of `till.receipt_no`.
    std::vector<SplitListRow> split_list();
    // "Beleg1" ... "Beleg8": the position goes into split group `group`.
    // With `fields.Edit23` less than its quantity only that many pieces go:
    // they leave the position for a new one in the group.
    void put_into_group(long long posi, int group);
    // The group's print button: the bill selected for printing on the
    // receipt printer, then the group's positions are marked done ('X').
    void print_group(int group);

private:
    // Takes `quantity` off position `source` (quantity, sent quantity and
    // amount) and writes it as a new position of split part `splittnr` with
    // `status`. False, with nothing changed, when the new position cannot
    // be written.
    bool split_off(const db::Row& source, double quantity, long long splittnr, const std::string& status);

    Context& ctx_;
    Settlement& settlement_;
};

}  // namespace tl
