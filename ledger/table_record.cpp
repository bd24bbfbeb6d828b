/*
 * Reads the current table of the station's group into a TableRecord and keeps it as row_. A table
 * that is not found clears row_ and returns no value, so row_ matches the last read.
 */
#include "ledger/table_record.h"

#include "db/database.h"

namespace tl {

namespace {

// Maps the tisch columns field by field, so a column added to TableRecord must also be added here.
TableRecord table_record(const db::Row& r) {
    TableRecord t;
    t.tischnr = r.integer("tischnr");
    t.status = r.text("status");
    t.kellnernr = r.integer("kellnernr");
    t.skellner = r.integer("skellner");
    t.belegnr = r.integer("belegnr");
    t.summe = r.number("summe");
    t.bestellnr = r.integer("bestellnr");
    t.statust = r.text("statust");
    t.gastname = r.text("gastname");
    t.mwst = r.integer("mwst");
    t.rabatt = r.number("rabatt");
    return t;
}

}  // namespace

std::optional<TableRecord> CurrentTable::read() {
    auto row = ctx_.db.query_first("select * from tisch where gruppennr = :gruppennr and tischnr = :tischnr",
                                   {{"gruppennr", ctx_.settings.table_group}, {"tischnr", ctx_.till.table_no}});
    if (!row) {
        row_.reset();
        return std::nullopt;
    }
    row_ = table_record(*row);
    return row_;
}

}  // namespace tl
