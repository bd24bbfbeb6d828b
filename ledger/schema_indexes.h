// The indexes that the server's own frequent reads need beyond those of the
// shared schema: the last closed day (`max(datum)` of `kasse`, on every
// booking), the last position of a receipt (`max(posi)` of `kasseb`, on
// every new position) and the reservations of one table (`tischres`, once
// per table of every table list). A database made before them gets them at start; only
// indexes are added, no table changes, and a database that has them is left
// as it is.
#pragma once

#include <string>
#include <vector>

namespace db {
class Database;
}

namespace tl {

struct SchemaIndex {
    const char* name;  // as Firebird stores it (upper case)
    const char* ddl;
};

// The same statements as in ledger/schema.sql.
const std::vector<SchemaIndex>& server_indexes();

// Creates the indexes of server_indexes() that the database lacks, each
// committed on its own. Returns one German trace line per index added or
// refused (another program holding the table, say); a refusal is tried again
// at the next start and changes nothing else.
std::vector<std::string> add_missing_indexes(db::Database& db);

}  // namespace tl
