// The server's context: the records it owns for the whole run and the
// services every operation uses. Operation classes (login and tables,
// booking, printing, ...) hold a reference to it and share state through
// its records, not through long parameter lists. Tests build one around a
// fresh database, a FixedClock and ScriptedDialogs. The records come
// from one RunRecords; this constructor is the one place naming them all.
#pragma once

#include <filesystem>
#include <functional>

#include "dialogs.h"
#include "run_records.h"

namespace db {
class Database;
}

namespace tl {

// What operations ask of the window without knowing it. Every hook may be
// empty (tests, headless runs without a window).
struct ConsoleHooks {
    // The console's records changed; the window re-reads what it shows.
    std::function<void()> changed;
};

struct Context {
    Context(db::Database& database, const Clock& run_clock, Dialogs& run_dialogs, RunRecords& records,
            std::filesystem::path run_workdir)
        : db(database),
          clock(run_clock),
          dialogs(run_dialogs),
          trace(records.trace),
          bookings(records.bookings),
          settings(records.settings),
          till(records.till),
          fields(records.fields),
          dispatch(records.dispatch),
          config(records.config),
          terminal(records.terminal),
          workdir(std::move(run_workdir)) {}

    db::Database& db;
    const Clock& clock;
    Dialogs& dialogs;
    Trace& trace;
    BookingList& bookings;
    StationSettings& settings;
    TillState& till;
    ConsoleFields& fields;
    DispatcherState& dispatch;
    Config& config;
    TerminalState& terminal;
    std::filesystem::path workdir;
    ConsoleHooks hooks;

    void meldung(const std::string& text) { trace.meldung(text); }
    void changed() const {
        if (hooks.changed) hooks.changed();
    }
};

}  // namespace tl
