// The sizes of the text columns as the database itself declares them
// (RDB$RELATION_FIELDS joined to RDB$FIELDS). The shared database is created
// by the main till program, not from ledger/schema.sql: a column there may
// be shorter than ours (a log book whose text holds 250 characters), so
// whatever must fit a column is measured against these sizes, never against
// sizes assumed in the code.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace db {

class Database;

class ColumnSizes {
public:
    // Reads the sizes of every CHAR and VARCHAR column of the user tables.
    static ColumnSizes read(Database& db);

    // Characters the column holds (the database's character set is
    // single-byte); empty when the column is unknown or not a text column.
    std::optional<int> size(std::string_view table, std::string_view column) const;
    // The text cut to the column's size; unchanged when the size is unknown.
    std::string fit(std::string_view table, std::string_view column, std::string_view text) const;

    void set(std::string_view table, std::string_view column, int size);

private:
    std::map<std::string, int, std::less<>> sizes_;  // "table.column", lower case
};

}  // namespace db
