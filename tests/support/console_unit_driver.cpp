// The server's operations without the window, for the crash test of a
// console operation: started in a till working directory, it starts the
// server, works off the job queue, and then, inside a console operation's
// unit of work, logs waiter 1 in at table 30 and books 7 x article 40 as an
// operator would at the console. With the booking written but not yet
// committed it creates `console.open` in the working directory and waits
// there for the kill.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/operations.h"
#include "app/server.h"
#include "core/clock.h"
#include "core/dialogs.h"

int main() {
    tl::SystemClock clock;
    tl::HeadlessDialogs dialogs;
    tl::Server server(std::filesystem::current_path(), clock, dialogs);
    if (server.start().ended) return 1;
    tl::Operations ops(server);
    server.tick_job_queue();
    ops.console([&] {
        auto& f = ops.ctx.fields;
        f.Edit14 = "1";
        ops.tables.waiter.waiter_enter();
        f.Edit15 = "1111";
        ops.tables.waiter.login();
        f.Edit16 = "30";
        ops.tables.selection.select_table();
        f.Edit9 = "7";
        f.Edit1 = "40";
        ops.booking.article_enter();
        std::ofstream(std::filesystem::current_path() / "console.open") << "booked\n";
        for (;;) ::pause();
    });
    return 0;
}
