// RunRecords: the records the server owns for the whole run and that every
// operation reaches through the Context. A new record of the run (a card
// terminal link, a split state) is added here and named once in Context.
#pragma once

#include "config.h"
#include "console_fields.h"
#include "dispatcher_state.h"
#include "station_settings.h"
#include "terminal_state.h"
#include "till_state.h"
#include "trace.h"

namespace tl {

struct RunRecords {
    explicit RunRecords(const Clock& clock) : trace(clock) {}
    RunRecords(const RunRecords&) = delete;
    RunRecords& operator=(const RunRecords&) = delete;

    Trace trace;
    BookingList bookings;
    StationSettings settings;
    TillState till;
    ConsoleFields fields;
    DispatcherState dispatch;
    Config config;
    TerminalState terminal;
};

}  // namespace tl
