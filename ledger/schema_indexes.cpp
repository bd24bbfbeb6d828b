/*
 * Checks each index of server_indexes() against the Firebird catalogue by name and runs the DDL of
 * any that is not found, collecting one trace line per index created or refused.
 */
#include "ledger/schema_indexes.h"

#include "db/database.h"

namespace tl {

const std::vector<SchemaIndex>& server_indexes() {
    // max(datum) and max(posi) read a descending index from its first key.
    static const std::vector<SchemaIndex> indexes = {
        {"IX_KASSE_DATUM", "create descending index ix_kasse_datum on kasse (datum)"},
        {"IX_TISCHRES_TISCH", "create index ix_tischres_tisch on tischres (tischnr, datum, zeit)"},
        {"IX_KASSEB_BELEG_POSI", "create descending index ix_kasseb_beleg_posi on kasseb (belegnr, posi)"},
    };
    return indexes;
}

std::vector<std::string> add_missing_indexes(db::Database& db) {
    std::vector<std::string> lines;
    for (const auto& index : server_indexes()) {
        // The name is matched exactly against rdb$index_name as stored, so the upper-case names in
        // the table must match it; a count above zero skips the index.
        const double present = db.scalar("select count(*) anzahl from rdb$indices where rdb$index_name = :name",
                                         {{"name", index.name}}, "anzahl");
        if (present > 0) continue;
        try {
            db.execute_script(index.ddl);
            lines.push_back(std::string("Index ") + index.name + " angelegt");
        } catch (const db::Error& e) {
            // A lost connection ends the whole pass. Any other refusal is rolled back and traced,
            // and the loop goes on with the next index.
            if (e.connection_lost()) throw;
            db.rollback();
            lines.push_back(std::string("Index ") + index.name + " konnte nicht angelegt werden: " + e.what());
        }
    }
    db.commit();
    return lines;
}

}  // namespace tl
