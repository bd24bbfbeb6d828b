/*
 * Keeps the declared length of each user CHAR and VARCHAR column in one map, filled once by read
 * from the system tables and then asked by size and fit. Stored and looked-up names both pass
 * through key, so lookups ignore case.
 */
#include "db/column_sizes.h"

#include <cctype>

#include "db/database.h"

namespace db {

namespace {

// Builds the map key as "table.column" in lower case, for example "LOGBUCH" and "Text" give
// "logbuch.text".
std::string key(std::string_view table, std::string_view column) {
    std::string k;
    k.reserve(table.size() + column.size() + 1);
    for (char c : table) k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    k += '.';
    for (char c : column) k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

}  // namespace

ColumnSizes ColumnSizes::read(Database& db) {
    ColumnSizes sizes;
    // Field types 14 (CHAR) and 37 (VARCHAR); the character length is the
    // declared size, the byte length stands in where it is missing.
    const Rows rows = db.query(
        "select rf.rdb$relation_name tabelle, rf.rdb$field_name spalte, f.rdb$character_length zeichen, "
        " f.rdb$field_length bytes "
        " from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        " where f.rdb$field_type in (14, 37) and coalesce(rf.rdb$system_flag, 0) = 0");
    for (const auto& r : rows) {
        const long long chars = r.is_null("zeichen") ? r.integer("bytes") : r.integer("zeichen");
        sizes.set(r.text("tabelle"), r.text("spalte"), static_cast<int>(chars));
    }
    return sizes;
}

std::optional<int> ColumnSizes::size(std::string_view table, std::string_view column) const {
    auto it = sizes_.find(key(table, column));
    if (it == sizes_.end()) return std::nullopt;
    return it->second;
}

// The text is cut by bytes, which equals characters in the single-byte character set. For example,
// a 250-character column and a 300-character text give its first 250 characters. A shorter text,
// or an unknown column, comes back whole.
std::string ColumnSizes::fit(std::string_view table, std::string_view column, std::string_view text) const {
    const auto n = size(table, column);
    if (!n || text.size() <= static_cast<size_t>(*n)) return std::string(text);
    return std::string(text.substr(0, static_cast<size_t>(*n)));
}

// A later set for the same column, in any letter case, overwrites the earlier size.
void ColumnSizes::set(std::string_view table, std::string_view column, int size) { sizes_[key(table, column)] = size; }

}  // namespace db
