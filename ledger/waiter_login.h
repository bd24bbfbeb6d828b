// Waiter login at the console and for every tablet job: the waiter number
// (Edit14) with the password (Edit15) or the waiter lock's text, the
// refusals "Kellnernummer falsch !", "Passwort falsch !" and "Kellner
// gesperrt !", the logged-in waiter in TillState and the work pages that
// appear with the first login; the console log out.
#pragma once

#include <functional>

#include "core/context.h"
#include "ledger/table_lists.h"

namespace tl {

class WaiterLogin {
public:
    WaiterLogin(Context& ctx, TableLists& lists) : ctx_(ctx), lists_(lists) {}

    // Enter in the waiter field (Edit14).
    void waiter_enter();
    // Escape in the waiter field.
    void waiter_escape();
    // Escape in the password field.
    void password_escape();
    // Enter in the password field (Edit15).
    void login();
    // "schließen", F8, or the close code typed as article number.
    void console_logout();

    // The text "D" in the waiter field opens the card-terminal window.
    std::function<void()> on_terminal_window;

private:
    Context& ctx_;
    TableLists& lists_;
};

}  // namespace tl
