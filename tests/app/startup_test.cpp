/*
 * Checks the start-up path of the till server. Free helpers are checked first: building the
 * database name from the lines of angebot.db, reading text files, the pda3.ini console options,
 * the start-up messages, the single-instance lock and starting sibling programs. Then whole
 * `tl::Server` starts against a fixture database: what gets traced or shown once, the indexes
 * added to an older database, the signing service started by a TSE row, and a start that ends
 * because a place of the operations is not wired. Sibling programs are shell scripts that leave a
 * marker file, which the tests poll with a time bound.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/operations.h"
#include "app/server.h"
#include "app/startup.h"
#include "catalogue/catalogue.h"
#include "ledger/schema_indexes.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(DatabaseName, FromAngebotDb) {
    struct Case {
        const char* what;
        std::vector<std::string> angebot;
        bool nolocalhost;
        std::string expected;
    };
    const Case cases[] = {
        {"remote, Windows directory", {"", "", "", "", "", "d:\\data", "server", "1"}, false,
         "server/3050:d:\\data\\korvex.fdb"},
        {"remote, POSIX directory", {"", "", "", "", "", "/srv/kasse", "127.0.0.1", "1"}, false,
         "127.0.0.1/3050:/srv/kasse/korvex.fdb"},
        {"local", {"", "", "", "", "", "d:\\data", "server", "0"}, false, "localhost:/kasse/korvex.fdb"},
        {"local with nolocalhost.txt", {"", "", "", "", "", "d:\\data", "server", "0"}, true, "/kasse/korvex.fdb"},
        {"mode neither 0 nor 1", {"", "", "", "", "", "d:\\data", "server", "2"}, false, ""},
        {"shorter than 8 lines", {"1", "2", "3"}, false, ""},
        {"empty file", {}, true, ""},
    };
    // SCOPED_TRACE adds the row's text to every failure, so a failing row can be told apart inside
    // the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tl::database_name(c.angebot, "/kasse", c.nolocalhost), c.expected);
    }
}

// The file mixes CRLF, LF and a bare CR and ends without a line end, and all four lines must come
// back. A missing file gives no value at all, not an empty list.
TEST(StartupFiles, LinesEndWithCrLfLfOrCr) {
    tltest::TempDir dir;
    tltest::write_file(dir / "a", "eins\r\nzwei\ndrei\rvier");
    EXPECT_EQ(*tl::read_text_lines(dir / "a"), (std::vector<std::string>{"eins", "zwei", "drei", "vier"}));
    EXPECT_FALSE(tl::read_text_lines(dir / "fehlt").has_value());
}

TEST(StartupFiles, ConsoleOptionsOfPda3Ini) {
    tltest::TempDir dir;
    const tl::ConsoleOptions read = tl::read_console_options({"0", "0", "0", "0", "1", "1"});
    EXPECT_TRUE(read.ohne_storno);
    EXPECT_TRUE(read.nur_einzelbon);
    EXPECT_TRUE(read.einzelpos);
    ASSERT_TRUE(tl::write_console_options(dir / "pda3.ini", tl::ConsoleOptions{true, false, true}));
    EXPECT_EQ(tltest::read_file(dir / "pda3.ini"), "0\r\n0\r\n0\r\n1\r\n0\r\n1\r\n");
}

// The expectations are the German texts of catalogue language 1. The missing-database text breaks
// lines with a bare CR, while the connection-failure text uses LF and ends with the database name
// it was given.
TEST(StartupMessages, MissingDatabaseAndConnectionFailure) {
    tl::set_catalogue_language(1);
    EXPECT_EQ(tl::missing_database_message(),
              "Die Datenbank wurde nicht gefunden.\rDie Datei korvex.fdb muss sich im aktuellen\r"
              "Korvex-Verzeichnis befinden, das ist nicht der Fall !\r\rAm besten installieren Sie die Software neu !");
    EXPECT_EQ(tl::connection_failure_message("server/3050:d:\\data\\korvex.fdb"),
              "Die Datenbankverbindung ist fehlgeschlagen !\n"
              "\n"
              "Das kann folgende Ursachen haben:\n"
              "\n"
              "- der Datenbankrechner ist nicht gestartet\n"
              "- auf dem Datenbankrechner ist Firebird nicht gestartet\n"
              "- das Netzwerk ist nicht funktionsfähig\n"
              "- ein Firewall blockiert Port 3050\n"
              "- die Netzwerkeinstellungen sind nicht richtig\n"
              "\n"
              "Datenbank: server/3050:d:\\data\\korvex.fdb");
}

// While the first holder lives, a second acquire on the same file fails. Resetting the first
// holder gives the lock up, so the third acquire succeeds.
TEST(InstanceLock, ASecondHolderIsRefusedUntilTheFirstEnds) {
    tltest::TempDir dir;
    auto first = tl::InstanceLock::acquire(dir / "tablinker.lock");
    ASSERT_TRUE(first);
    EXPECT_FALSE(tl::InstanceLock::acquire(dir / "tablinker.lock"));
    first.reset();
    EXPECT_TRUE(tl::InstanceLock::acquire(dir / "tablinker.lock"));
}

// Waits for a file a started program writes; the bound only keeps a broken
// start from hanging the test.
bool appears(const fs::path& file) {
    // 500 rounds of 10 ms bound the wait to about five seconds.
    for (int i = 0; i < 500 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(file);
}

// The script writes its working directory under a ".tmp" name and then renames it. A marker that
// exists is therefore complete when appears() sees it. owner_all makes the script executable.
void write_script(const fs::path& file, const fs::path& marker) {
    tltest::write_file(file, "#!/bin/sh\npwd > '" + marker.string() + ".tmp' && mv '" + marker.string() + ".tmp' '" +
                                 marker.string() + "'\n");
    fs::permissions(file, fs::perms::owner_all);
}

// Three ways to find a sibling are covered: the bare name in the given directory, the name with
// ".exe" there, and a program found on PATH. A name found nowhere gives false.
TEST(Siblings, StartFromTheWorkingDirectoryWithOrWithoutExeElseFromPath) {
    tltest::TempDir dir, bin;
    write_script(dir / "netrelay", dir / "relay.started");
    write_script(dir / "signhost.exe", dir / "sign.started");
    write_script(bin / "tablinker-test-sibling", dir / "path.started");

    EXPECT_TRUE(tl::start_sibling(dir.path(), "netrelay"));
    EXPECT_TRUE(tl::start_sibling(dir.path(), "signhost"));
    // The temporary bin directory goes in front of PATH only for the one call and is put back
    // right after, so later lookups are not affected.
    const std::string old_path = std::getenv("PATH");
    ::setenv("PATH", (bin.path().string() + ":" + old_path).c_str(), 1);
    EXPECT_TRUE(tl::start_sibling(dir.path(), "tablinker-test-sibling"));
    ::setenv("PATH", old_path.c_str(), 1);
    EXPECT_FALSE(tl::start_sibling(dir.path(), "gibt-es-nicht"));

    // The markers may appear only after start_sibling has returned, so they are polled. Two
    // markers hold `dir`, including the one written by the program found on PATH, which shows that
    // each sibling runs in the given directory.
    ASSERT_TRUE(appears(dir / "relay.started"));
    ASSERT_TRUE(appears(dir / "sign.started"));
    ASSERT_TRUE(appears(dir / "path.started"));
    EXPECT_EQ(tltest::read_file(dir / "relay.started"), dir.path().string() + "\n");
    EXPECT_EQ(tltest::read_file(dir / "path.started"), dir.path().string() + "\n");
}

// The fixture's own connection is closed before each test, so the server under test opens the
// database itself. Tests reopen `db` only to prepare rows or inspect the result.
class ServerTest : public tltest::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db.close();
    }
    tl::FixedClock clock;
    tl::ScriptedDialogs dialogs;
};

// The file has a line without '=' ("kaputt") and an unknown key ("farbe"). Each must appear in the
// trace exactly once, even after two more reloads, and neither may reach a dialog.
TEST_F(ServerTest, UnknownConfigurationKeysAreTracedOnce) {
    tltest::write_file(dir / "tablinker.conf", "db.password=masterkey\nfarbe=blau\nport.lpt1=bon.txt\nkaputt\n");
    tl::Server server(dir.path(), clock, dialogs);
    ASSERT_FALSE(server.start().ended);
    server.reload_station_settings();
    server.reload_station_settings();
    const auto& m = server.trace().messages();
    EXPECT_EQ(std::count(m.begin(), m.end(), "tablinker.conf: unbekannter Schlüssel farbe"), 1);
    EXPECT_EQ(std::count(m.begin(), m.end(), "tablinker.conf: Zeile ohne Schlüssel=Wert: kaputt"), 1);
    EXPECT_TRUE(dialogs.messages.empty());
    server.finish();
}

TEST_F(ServerTest, AStationFileErrorIsShownOnceNotAtEveryActivation) {
    tltest::write_file(dir / "tillset4.ini", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nsechs\r\n");
    tl::Server server(dir.path(), clock, dialogs);
    ASSERT_FALSE(server.start().ended);
    server.reload_station_settings();
    server.reload_station_settings();
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"'sechs' ist kein gültiger Integerwert"});
    const auto& m = server.trace().messages();
    EXPECT_EQ(std::count(m.begin(), m.end(), "'sechs' ist kein gültiger Integerwert"), 2);

    // An empty file loads completely and clears the remembered error, so the same bad file
    // afterwards shows its dialog a second time.
    tltest::write_file(dir / "tillset4.ini", "");
    EXPECT_TRUE(server.reload_station_settings().completed);
    tltest::write_file(dir / "tillset4.ini", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nsechs\r\n");
    server.reload_station_settings();
    EXPECT_EQ(dialogs.messages.size(), 2u);
    server.finish();
}

// A database made before the server's indexes gets them at the next start,
// once, and nothing but them.
TEST_F(ServerTest, MissingIndexesAreAddedAtStartOnce) {
    // Counts the columns of the three tables the indexes are on, to show afterwards that adding
    // indexes changed no columns.
    const auto columns = [&] {
        return db.scalar("select count(*) anzahl from rdb$relation_fields where rdb$relation_name in ('KASSE', 'TISCHRES', 'KASSEB')",
                         {}, "anzahl");
    };
    db.open();
    const double before = columns();
    // Dropping every server index makes the database look as it did before these indexes existed.
    for (const auto& index : tl::server_indexes()) db.execute_script(std::string("drop index ") + index.name);
    db.close();
    // Each call starts and finishes a fresh server and keeps the trace lines that begin with
    // "Index " (rfind at position 0 is a prefix test).
    const auto added = [&] {
        tl::Server server(dir.path(), clock, dialogs);
        EXPECT_FALSE(server.start().ended);
        std::vector<std::string> lines;
        for (const auto& m : server.trace().messages())
            if (m.rfind("Index ", 0) == 0) lines.push_back(m);
        server.finish();
        return lines;
    };
    // The first start creates the three indexes in this order. The second finds them in place and
    // traces nothing.
    EXPECT_EQ(added(), (std::vector<std::string>{"Index IX_KASSE_DATUM angelegt", "Index IX_TISCHRES_TISCH angelegt",
                                                 "Index IX_KASSEB_BELEG_POSI angelegt"}));
    EXPECT_EQ(added(), std::vector<std::string>{});
    db.open();
    // Each index must exist exactly once in rdb$indices; the name is printed with a failure.
    for (const auto& index : tl::server_indexes())
        EXPECT_EQ(db.scalar("select count(*) anzahl from rdb$indices where rdb$index_name = :n", {{"n", index.name}}, "anzahl"), 1)
            << index.name;
    EXPECT_EQ(columns(), before);
    db.close();
}

// A tse row with tse_aktiv '1' makes the server report TSE as active and start the "signhost"
// script from its directory, which shows as the marker file.
TEST_F(ServerTest, TseRowStartsTheSigningService) {
    db.open();
    db.execute("insert into tse (tse_aktiv) values ('1')");
    db.commit();
    db.close();
    write_script(dir / "signhost", dir / "sign.started");
    tl::Server server(dir.path(), clock, dialogs);
    ASSERT_FALSE(server.start().ended);
    EXPECT_TRUE(server.tse_active());
    EXPECT_TRUE(appears(dir / "sign.started"));
    server.finish();
}

// The operations wire every place of the layers beneath them; one that is
// not wired ends the start with its name, before anything is opened.
TEST_F(ServerTest, AStartWithAnUnwiredPlaceOfTheOperationsEnds) {
    // Constructing Operations on the server wires its places. Nulling two of them makes start end
    // with exit code 1 and one dialog that lists the unwired names in this order, and the server
    // is not running afterwards.
    tl::Server server(dir.path(), clock, dialogs);
    {
        tl::Operations ops(server);
        EXPECT_EQ(ops.unwired(), std::vector<std::string>{});
        ops.printer.log_book = nullptr;
        ops.printer.attach_ereceipt_page(nullptr);
        const auto r = server.start();
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(dialogs.messages,
                  std::vector<std::string>{"Start abgebrochen, nicht angeschlossen:\n- printer.log_book\n- printer.attach_ereceipt_page"});
        EXPECT_FALSE(server.running());
    }
    // Without operations the server starts on its own, polling nothing.
    ASSERT_FALSE(server.start().ended);
    // Without any operations attached, a tick of the job queue runs and ends without anything
    // wired to poll.
    server.tick_job_queue();
    server.finish();
}

}  // namespace
