// The table row selected last (`tisch` in the station's table group), as
// the console and the ledger operations read it: the selection, the
// booking and the receipt view share one copy, read again when another
// table is selected.
#pragma once

#include <optional>
#include <string>

#include "core/context.h"

namespace tl {

// What the console shows of the table row selected last.
struct TableRecord {
    long long tischnr = 0;
    std::string status;
    long long kellnernr = 0;
    long long skellner = 0;
    long long belegnr = 0;
    double summe = 0;
    long long bestellnr = 0;
    std::string statust;
    std::string gastname;
    long long mwst = 0;
    double rabatt = 0;
};

class CurrentTable {
public:
    explicit CurrentTable(Context& ctx) : ctx_(ctx) {}

    // Reads the selected table (`table_no` in the station's group); empty
    // when the row does not exist. Remembered as the current table row.
    std::optional<TableRecord> read();
    // The row read last (empty before the first read or after a miss).
    const std::optional<TableRecord>& row() const { return row_; }

private:
    Context& ctx_;
    std::optional<TableRecord> row_;
};

}  // namespace tl
