// The table lists of the table page: the waiter's own tables (those without
// a regular waiter, those whose regular waiter he is and those he serves),
// the occupied, the free and all tables of the station's group, each with
// the next reservation of the day. The list loaded last is what the page
// shows (`fields.table_view`).
#pragma once

#include <string>
#include <vector>

#include "core/context.h"

namespace tl {

enum class TableList { own, occupied, free, all };

class TableLists {
public:
    explicit TableLists(Context& ctx) : ctx_(ctx) {}

    // Loads the list into the table page. The own tables belong to the
    // waiter number in Edit14, which becomes the logged-in waiter; a number
    // that is none leaves the list as it was.
    std::vector<TableListRow> table_list(TableList kind);
    // "anzeigen" of the main area and F11: the table page with the own tables.
    void show_tables();
    // The list last loaded for the table page.
    const std::vector<TableListRow>& shown_tables() const { return ctx_.fields.table_view; }

private:
    std::string reservation(long long tischnr, const Date& today, const DateTime& now);

    Context& ctx_;
};

}  // namespace tl
