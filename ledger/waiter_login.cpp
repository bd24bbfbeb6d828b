/*
 * Handles the console's waiter fields: Enter and Escape in the waiter-number and password fields,
 * login against the kellner table, and logout. login matches Edit14 against the schloss column
 * when the password field holds the lock text; otherwise it parses Edit14 as a waiter number and
 * compares the password. On success it stores the waiter in TillState, opens the work pages and
 * lists the waiter's tables through TableLists.
 */
#include "ledger/waiter_login.h"

#include <optional>

#include "core/format.h"
#include "db/database.h"

namespace tl {

namespace {

constexpr const char* kLockText = "riegelx59";

}  // namespace

void WaiterLogin::waiter_enter() {
    ctx_.fields.Edit15.clear();
    if (ctx_.fields.Edit14 == "D" && on_terminal_window) on_terminal_window();
    ctx_.changed();
}

void WaiterLogin::waiter_escape() {
    auto& f = ctx_.fields;
    f.Edit15.clear();
    f.Edit16.clear();
    f.booking_panel_visible = false;
    f.work_pages_visible = false;
    ctx_.changed();
}

void WaiterLogin::password_escape() {
    ctx_.fields.Edit15.clear();
    ctx_.changed();
}

void WaiterLogin::login() {
    auto& f = ctx_.fields;
    // The lock path skips the password comparison and finds the waiter by schloss alone.
    const bool lock = f.Edit15 == kLockText;
    std::optional<db::Row> waiter;
    if (lock) {
        waiter = ctx_.db.query_first("select * from kellner where schloss = :schloss", {{"schloss", f.Edit14}});
    } else {
        // A waiter number that is no number cannot name a waiter.
        const auto number = parse_integer(f.Edit14);
        if (number)
            waiter = ctx_.db.query_first("select * from kellner where kellnernr = :kellnernr", {{"kellnernr", *number}});
    }
    if (!waiter) {
        ctx_.meldung("Kellnernummer falsch !");
        return;
    }
    if (!lock && f.Edit15 != waiter->text("passwort")) {
        ctx_.meldung("Passwort falsch !");
        return;
    }
    // A blocked waiter (status "G") is refused on both paths, after the waiter has been found.
    if (waiter->text("status") == "G") {
        ctx_.meldung("Kellner gesperrt !");
        return;
    }
    auto& till = ctx_.till;
    // On the lock path Edit14 held the schloss value, so it is replaced by the waiter's number.
    if (lock) f.Edit14 = std::to_string(waiter->integer("kellnernr"));
    till.waiter_no = waiter->integer("kellnernr");
    till.waiter_name = waiter->text("name");
    till.storno_level = static_cast<int>(waiter->integer("stornostufe"));

    f.work_pages_visible = true;
    f.table_entry_visible = true;
    f.work_page = "PDA";
    lists_.table_list(TableList::own);
    ctx_.changed();
}

// Clears the selection flag, so require_table refuses until the next selection. waiter_no and
// waiter_name in TillState are left as they were.
void WaiterLogin::console_logout() {
    auto& f = ctx_.fields;
    ctx_.till.table_selected = false;
    f.Edit2.clear();
    f.Edit3.clear();
    f.Edit4.clear();
    f.Edit18.clear();
    f.Edit5.clear();
    f.Edit14.clear();
    f.Edit15.clear();
    f.Edit16.clear();
    f.Edit17.clear();
    f.Edit19.clear();
    f.table_entry_visible = false;
    f.booking_panel_visible = false;
    f.work_pages_visible = false;
    ctx_.changed();
}

}  // namespace tl
