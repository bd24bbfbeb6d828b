// export_tablet: writes the tablets' master-data files (folder Daten_Tablet)
// without the window, the same files the buttons "Artikeldaten Tablet" and
// "Kellnerdaten Tablet" of the page "PDA" write. Meant for a restaurant that
// changes its articles from a script:
//
//   export_tablet <database> [--dir <working directory>] [--articles] [--waiters]
//
// <database> is a file path (embedded engine) or host/port:path. Without
// --articles or --waiters both exports run. --dir defaults to the current
// directory; its tablinker.conf supplies the database password (db.password).
// Trace lines go to standard output, messages to standard error (UTF-8).
// Exit code 0 when every export ended with "Daten erzeugt".
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/clock.h"
#include "core/config.h"
#include "core/dialogs.h"
#include "core/trace.h"
#include "core/win1252.h"
#include "db/database.h"
#include "export/tablet_export.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: export_tablet <database> [--dir <working directory>] [--articles] [--waiters]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::filesystem::path dir = std::filesystem::current_path();
    bool articles = false;
    bool waiters = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else if (a == "--articles") {
            articles = true;
        } else if (a == "--waiters") {
            waiters = true;
        } else {
            return usage();
        }
    }
    if (!articles && !waiters) articles = waiters = true;

    const tl::Config config = tl::load_config((dir / "tablinker.conf").string(), tl::known_config_keys());
    db::Database database;
    database.set_name(argv[1]);
    database.set_login({"SYSDBA", config.get("db.password", "masterkey")});

    tl::SystemClock clock;
    tl::Trace trace(clock);
    trace.add_listener([](const std::string& line) { std::printf("%s\n", tl::win1252_to_utf8(line).c_str()); });
    tl::HeadlessDialogs dialogs;
    try {
        database.open();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "export_tablet: %s\n", tl::win1252_to_utf8(e.what()).c_str());
        return 1;
    }
    tl::TabletExport exporter(database, dir, trace, dialogs);
    bool ok = true;
    if (articles) ok = exporter.artikeldaten_tablet().ok && ok;
    if (waiters) ok = exporter.kellnerdaten_tablet().ok && ok;
    database.close();
    return ok ? 0 : 1;
}
