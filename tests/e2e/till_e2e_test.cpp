// The till end to end: the real tablinker binary runs headless on the demo
// working directory (demo master data, demo station file, the receipt,
// kitchen and bar printers mapped to files) while a second attachment puts
// tablet messages into the job queue, as the relay does.
#include <gtest/gtest.h>

#include <signal.h>

#include <functional>
#include <random>
#include <tuple>

#include "core/format.h"
#include "core/win1252.h"
#include "db/database.h"
#include "fiscal/fiscal_block.h"
#include "tests/support/fixture.h"
#include "tests/support/read_back.h"
#include "tests/support/server_process.h"
#include "tools/dev_data.h"
#include "tools/signhost/signing_unit.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Unlike the other fixtures, SetUp does not start the server, so a test can queue jobs or change
// files first; start() may be called several times in one test.
class TillRun : public ::testing::Test {
protected:
    void SetUp() override {
        db_path = tltest::fresh_database(dir / "korvex.fdb", true);
        tl::devdata::write_demo_station_files(dir.path().string());
        relay.set_name(db_path);
        relay.open();
    }
    void TearDown() override {
        server.reset();
        relay.close();
    }
    // Each run gets its own label, and start waits until the log book holds one start line per run
    // so far, because the lines of earlier runs stay in the database.
    void start() {
        server = std::make_unique<tltest::ServerProcess>(TABLINKER_BINARY, dir.path(), runtime.path() / "run", "server" + std::to_string(++runs));
        ASSERT_TRUE(tltest::eventually([&] {
            return server->running() && count("select count(*) anzahl from logbuch where text starting with 'Start PDA-Server'") >= runs;
        })) << server->err();
    }
    // Does not wait for the queue; callers wait with queue_empty when they need the jobs booked.
    void post(const std::vector<std::string>& messages) {
        for (const auto& m : messages)
            relay.execute("insert into netjob (jobid, puffer) values (:jobid, :puffer)", {{"jobid", relay.generator("netjobid")}, {"puffer", m}});
        relay.commit();
    }
    // Commits first so the read sees the server's latest commits; the value must be aliased
    // anzahl.
    double count(const std::string& sql, const db::Params& params = {}) {
        relay.commit();
        return relay.scalar(sql, params, "anzahl");
    }
    // Polls until no job is left, for at most `seconds`.
    bool queue_empty(int seconds = 30) {
        return tltest::eventually([&] { return count("select count(*) anzahl from netjob") == 0; }, seconds);
    }
    Lines printed(const std::string& file) { return tltest::printed_lines(dir / file); }

    tltest::TempDir dir;
    tltest::TempDir runtime;
    std::string db_path;
    db::Database relay;
    std::unique_ptr<tltest::ServerProcess> server;
    int runs = 0;
};

TEST_F(TillRun, MessagesOfTheRelayAreBookedByTheNextPoll) {
    start();
    post({"D;12;2;11;3"});
    ASSERT_TRUE(queue_empty(10)) << server->err();
    EXPECT_EQ(count("select sum(menge) anzahl from kasseb where artikelnummer = '11' and tischnr = 12"), 2);
    EXPECT_NE(server->out().find("Tisch 12 2*11 Pils 0,5l"), std::string::npos) << server->out();
}

// Each job is committed together with the deletion of its row: whenever the
// server dies, every job is either booked and gone or unbooked and queued.
TEST_F(TillRun, KilledInTheMiddleOfABatchEveryJobIsBookedExactlyOnce) {
    // A multiple of 5, so each of the five tables ends with 600.
    constexpr int kJobs = 3000;
    std::vector<std::string> messages;
    // Tables 1..5 in turn, each always served by its own waiter (1, 2, 3, 1, 2).
    for (int i = 0; i < kJobs; ++i) {
        // Worked example: i = 3 gives table 4 and waiter (4 - 1) % 3 + 1 = 1; i = 4 gives table 5
        // and waiter 2.
        const int table = 1 + i % 5;
        messages.push_back("D;" + std::to_string(table) + ";1;11;" + std::to_string(1 + (table - 1) % 3));
    }
    // Every job is queued before the server starts, so it meets a full queue.
    post(messages);
    start();
    // Waits until at least 300 jobs are gone before the kill, so it lands in the middle of the
    // work.
    ASSERT_TRUE(tltest::eventually([&] { return count("select count(*) anzahl from netjob") <= kJobs - 300; }, 60));
    // SIGKILL gives the server no chance to finish anything; only committed work survives.
    server->signal(SIGKILL);
    server->wait();
    const double left = count("select count(*) anzahl from netjob");
    const double booked = count("select sum(menge) anzahl from kasseb where artikelnummer = '11'");
    // A queue that is not yet empty proves the kill came before the last job.
    EXPECT_GT(left, 0) << "the kill came after the batch";
    // Each job books a quantity of 1, so the quantity sum counts booked jobs; together with the
    // queue it must be 3000, no job lost or doubled.
    EXPECT_EQ(booked + left, kJobs);
    start();
    ASSERT_TRUE(queue_empty(60)) << server->err();
    EXPECT_EQ(count("select sum(menge) anzahl from kasseb where artikelnummer = '11'"), kJobs);
    // 3000 / 5 = 600 per table, so no table got a job twice at another's cost.
    for (int table = 1; table <= 5; ++table)
        EXPECT_EQ(count("select sum(menge) anzahl from kasseb where artikelnummer = '11' and tischnr = :t", {{"t", table}}), kJobs / 5);
}

// The server dies while a console operation holds its unit of work open
// (its booking written, not committed): the console's booking is gone as a
// whole, the jobs before it are booked once, the jobs that came meanwhile
// wait in the queue, and the restarted server books each of them once.
TEST_F(TillRun, KilledInsideAConsoleOperationNothingHalfAndEveryJobOnce) {
    // Same rotation of tables and waiters as in the test above.
    const auto jobs = [](int from, int n) {
        std::vector<std::string> out;
        for (int i = from; i < from + n; ++i) {
            const int table = 1 + i % 5;
            out.push_back("D;" + std::to_string(table) + ";1;11;" + std::to_string(1 + (table - 1) % 3));
        }
        return out;
    };
    const auto booked = [&] { return count("select sum(menge) anzahl from kasseb where artikelnummer = '11'"); };
    // Counts the console's rows on table 30 plus table 30 not being free; zero means nothing of
    // its unit of work is visible.
    const auto console_booking = [&] {
        return count("select count(*) anzahl from kasseb where tischnr = 30") +
               count("select count(*) anzahl from tisch where tischnr = 30 and status <> 'F'");
    };
    // These 100 are booked by the time the console has been killed, as checked below.
    post(jobs(0, 100));
    {
        tltest::ServerProcess console(CONSOLE_UNIT_DRIVER, dir.path(), runtime.path() / "run", "console");
        // The console driver creates console.open once its unit of work is open; it may take up to
        // 120 s.
        ASSERT_TRUE(tltest::eventually([&] { return fs::exists(dir / "console.open"); }, 120)) << console.err();
        // Posted while the console holds its unit open; they must still be queued after the kill.
        post(jobs(100, 50));
        // The relay cannot see uncommitted rows, so table 30 is still empty here.
        EXPECT_EQ(count("select count(*) anzahl from kasseb where tischnr = 30"), 0) << "not committed yet";
        console.signal(SIGKILL);
        // The process object goes out of scope at the end of this block.
        console.wait();
    }
    EXPECT_EQ(booked(), 100);
    EXPECT_EQ(count("select count(*) anzahl from netjob"), 50);
    EXPECT_EQ(console_booking(), 0) << "the console's unit of work is undone as a whole";
    start();
    ASSERT_TRUE(queue_empty(60)) << server->err();
    EXPECT_EQ(booked(), 150);
    for (int table = 1; table <= 5; ++table)
        EXPECT_EQ(count("select sum(menge) anzahl from kasseb where artikelnummer = '11' and tischnr = :t", {{"t", table}}), 30);
    EXPECT_EQ(console_booking(), 0);
}

TEST_F(TillRun, OrderRoundPrintsKitchenAndBarTicketsOnce) {
    start();
    post({"D;12;2;40;3", "D;12;1;11;3", "B;12;;;3"});
    ASSERT_TRUE(queue_empty(10)) << server->err();
    const Lines kitchen = printed("kueche.txt");
    const Lines bar = printed("bar.txt");
    ASSERT_EQ(kitchen.size(), 8u) << server->err();
    EXPECT_EQ(kitchen[1], "Tisch: 12");
    EXPECT_EQ(kitchen[2], "Bestellung # 1");
    EXPECT_EQ(kitchen.back(), "2 X 40 Tomatensuppe            ");
    ASSERT_EQ(bar.size(), 5u);
    EXPECT_EQ(bar.back(), "1 X 11 Pils 0,5l               ");
    // A second order round with nothing new added.
    post({"B;12;;;3"});
    ASSERT_TRUE(queue_empty(10));
    EXPECT_EQ(printed("kueche.txt"), kitchen) << "a second round without new positions prints nothing";
    EXPECT_EQ(printed("bar.txt"), bar);
}

TEST_F(TillRun, BillIsPrintedSettledAndTheTableFreed) {
    start();
    post({"D;12;2;40;3", "D;12;1;11;3", "B;12;;;3"});
    ASSERT_TRUE(queue_empty(10));
    // Read before settling, since afterwards the table's belegnr is back to 0.
    const long long beleg = static_cast<long long>(count("select belegnr anzahl from tisch where tischnr = 12"));
    post({"R;12;4711;3,00;3;0"});
    ASSERT_TRUE(queue_empty(10)) << server->err();
    const Lines bon = printed("bondrucker.txt");
    ASSERT_FALSE(bon.empty()) << server->err();
    EXPECT_EQ(bon.front(), "Gasthaus Zur Linde");
    double total = 0, gross = 0;
    for (const auto& l : bon) {
        // The total is the number after the colon; each VAT line's gross amount is the number
        // after the percent sign.
        if (l.find("Summe EUR :") != std::string::npos) total = tl::number_or_zero(l.substr(l.find(':') + 1));
        if (l.rfind("Brutto ", 0) == 0) gross += tl::number_or_zero(l.substr(l.find('%') + 1));
    }
    // 2 × 5.50 + 4.80 = 15.80.
    EXPECT_DOUBLE_EQ(total, 2 * 5.50 + 4.80);
    EXPECT_DOUBLE_EQ(gross, total) << "the VAT lines add up to the total";
    EXPECT_NE(std::find(bon.begin(), bon.end(), "Betrag in Bar erhalten"), bon.end());
    // No position of the receipt may be left unsettled.
    EXPECT_EQ(count("select count(*) anzahl from kasseb where belegnr = :b and (abgerechnet <> 'X' or abgerechnet is null)", {{"b", beleg}}), 0);
    // Four rows must carry the settling date, time and waiter 3.
    EXPECT_EQ(count("select count(*) anzahl from kasseb where belegnr = :b and datumk is not null and kellnerk = 3 and uhrzeitk <> ''", {{"b", beleg}}), 4);
    EXPECT_EQ(count("select count(*) anzahl from beleg where belegnr = :b", {{"b", beleg}}), 1);
    // The table is free again and no longer points to a receipt.
    EXPECT_EQ(count("select count(*) anzahl from tisch where tischnr = 12 and status = 'F' and belegnr = 0"), 1);
}

// A table of four as the relay brings it: a tablet's list books the round,
// two guests pay their part on their own (cash, debit card), the rest pays
// what is left. Three bills, each with its own VAT breakdown, add up to all
// that was booked.
TEST_F(TillRun, FourGuestsPayingSeparatelyThroughSplitLists) {
    start();
    // Writes one split list under `key` and commits it, so the server can read it when a Z message
    // names that key.
    const auto list = [&](long long key, const std::vector<std::tuple<const char*, const char*, double, double>>& rows) {
        for (const auto& [article, text, price, quantity] : rows)
            relay.execute("insert into splitt (jobid, artikelnummer, text, epreis, menge, ktext, aufpreis, pvariante) "
                          "values (:jobid, :artikelnummer, :text, :epreis, :menge, '', 0, 0)",
                          {{"jobid", key}, {"artikelnummer", article}, {"text", text}, {"epreis", price}, {"menge", quantity}});
        relay.commit();
    };
    // 4 × 4.80 + 2 × 5.50 + 4.90 + 4.20 = 39.30.
    list(9001, {{"11", "Pils 0,5l", 4.80, 4}, {"40", "Tomatensuppe", 5.50, 2}, {"12", "Weissbier 0,5l", 4.90, 1},
                {"FF02", "Kuchen", 4.20, 1}});
    // P books the whole list on table 12 as one round.
    post({"Z;12;9001;P;3;0;0;"});
    ASSERT_TRUE(queue_empty(20)) << server->err();
    EXPECT_FALSE(printed("kueche.txt").empty()) << "the soup went to the kitchen";
    EXPECT_FALSE(printed("bar.txt").empty()) << "the beer went to the bar";
    const long long beleg = static_cast<long long>(count("select belegnr anzahl from tisch where tischnr = 12"));
    ASSERT_GT(beleg, 0);
    const double booked = count("select sum(preis) anzahl from kasseb where belegnr = :b", {{"b", beleg}});
    // The booked sum is what the three bills must add up to at the end.
    EXPECT_DOUBLE_EQ(booked, 4 * 4.80 + 2 * 5.50 + 4.90 + 4.20);

    list(9002, {{"11", "Pils 0,5l", 4.80, 1}, {"40", "Tomatensuppe", 5.50, 1}});
    list(9003, {{"11", "Pils 0,5l", 4.80, 1}, {"FF02", "Kuchen", 4.20, 1}});
    // One guest pays list 9002 with B, the next list 9003 with K, and R settles whatever is left
    // on the table.
    post({"Z;12;9002;B;3;0;0;0,00", "Z;12;9003;K;3;0;0;0,00", "R;12;0;0;3;0"});
    ASSERT_TRUE(queue_empty(30)) << server->err();

    // The receipts one after the other, each starting with the house's name.
    std::vector<Lines> bills;
    // Splits the printer file into bills at each line with the house's name; lines before the
    // first are dropped.
    for (const auto& line : printed("bondrucker.txt")) {
        if (line == "Gasthaus Zur Linde") bills.emplace_back();
        if (!bills.empty()) bills.back().push_back(line);
    }
    ASSERT_EQ(bills.size(), 3u) << server->err();
    // 10.30, 9.00 and 20.00, which add up to 39.30.
    const std::vector<double> expected = {4.80 + 5.50, 4.80 + 4.20, 2 * 4.80 + 5.50 + 4.90};
    double together = 0;
    for (size_t i = 0; i < bills.size(); ++i) {
        SCOPED_TRACE(i);
        double total = 0, gross = 0;
        int rates = 0;
        for (const auto& l : bills[i]) {
            if (l.find("Summe EUR :") != std::string::npos) total = tl::number_or_zero(l.substr(l.find(':') + 1));
            if (l.rfind("Brutto ", 0) == 0) {
                gross += tl::number_or_zero(l.substr(l.find('%') + 1));
                ++rates;
            }
        }
        EXPECT_NEAR(total, expected[i], 1e-9);
        EXPECT_NEAR(gross, total, 1e-9) << "the VAT lines add up to the bill";
        // Bill index 1 is the second bill, the one with the cake.
        EXPECT_EQ(rates, i == 1 ? 2 : 1) << "the cake (rate B) is on the second bill only";
        together += total;
    }
    EXPECT_NEAR(together, booked, 1e-9);
    // The card part, one beer and one cake, shows as two rows of split 2 paid by K.
    EXPECT_EQ(count("select count(*) anzahl from kasseb where belegnr = :b and splittnr = 2 and zahlart = 'K'", {{"b", beleg}}), 2);
    EXPECT_EQ(count("select count(*) anzahl from kasseb where belegnr = :b and (abgerechnet <> 'X' or abgerechnet is null)", {{"b", beleg}}), 0);
    // Three bills under one receipt number.
    EXPECT_EQ(count("select count(*) anzahl from beleg where belegnr = :b", {{"b", beleg}}), 3);
    EXPECT_EQ(count("select count(*) anzahl from tisch where tischnr = 12 and status = 'F'"), 1);
    // The split lists are used up.
    EXPECT_EQ(count("select count(*) anzahl from splitt"), 0);
}

// A dish cancelled after it went to the kitchen: the kitchen gets its
// cancellation ticket, the ledger a counter-row, the table the new total.
TEST_F(TillRun, CancellationAfterTheOrderRoundReachesTheKitchen) {
    start();
    // Three soups and a beer go out as a round, then S cancels two soups.
    post({"D;12;3;40;3", "D;12;1;11;3", "B;12;;;3", "S;12;2;40;3"});
    ASSERT_TRUE(queue_empty(10)) << server->err();
    const Lines kitchen = printed("kueche.txt");
    // The eight lines of the round's ticket, followed by the nine of the cancellation ticket.
    ASSERT_EQ(kitchen.size(), 8u + 9u) << server->err();
    const Lines ticket(kitchen.end() - 9, kitchen.end());
    // Only the prefix is compared, since the time varies.
    EXPECT_EQ(ticket[0].substr(0, 12), "Uhrzeit:    ");
    EXPECT_EQ(Lines(ticket.begin() + 1, ticket.end()),
              (Lines{"Tisch: 12  Kellner:  J\x94rg", "Bestellung # 3", "", "!!!!!!!!! Storno !!!!!!!!!!!!!",
                     "2X 40 Tomatensuppe            ", "!!!!!!!!! Storno !!!!!!!!!!!!!", " ", "."}));
    // The counter-row holds the two cancelled soups with the cancel kind, reason and waiter 3.
    EXPECT_EQ(count("select count(*) anzahl from kasseb where tischnr = 12 and artikelnummer = '40' and status = 'S' and "
                    "menge = 2 and menged = 2 and stornoart = '2' and stornogrund = 'Zeilenstorno' and kellner_storno = 3"),
              1);
    // The one soup left stays as a normal row.
    EXPECT_EQ(count("select count(*) anzahl from kasseb where tischnr = 12 and artikelnummer = '40' and status = '1' and menge = 1"), 1);
    EXPECT_EQ(count("select summe anzahl from tisch where tischnr = 12"),
              count("select sum(k.preis) anzahl from kasseb k join tisch t on t.belegnr = k.belegnr where t.tischnr = 12 "
                    "and (k.status <> 'S' or k.status is null)"));
    // The one soup left and the beer: 5.50 + 4.80 = 10.30.
    EXPECT_DOUBLE_EQ(count("select summe anzahl from tisch where tischnr = 12"), 5.50 + 4.80);
    EXPECT_NE(server->out().find("Tisch 12 Storno 40"), std::string::npos) << server->out();
}

// With the signing unit active the server starts the signing service beside
// itself (here the stand-in signhost, found in the working directory); the
// bill waits for its signature and prints with the unit's block.
TEST_F(TillRun, SignedBillThroughTheSigningServiceItStarts) {
    // The unit is switched on before the server starts.
    relay.execute("update tse set tse_aktiv = '1'");
    relay.commit();
    // A link named signhost in the working directory, which is where the server finds the service.
    fs::create_symlink(SIGNHOST_BINARY, dir / "signhost");
    start();
    // Empty when the table has no row yet.
    const auto unit_key = [&] {
        relay.commit();
        const auto tse = relay.query_first("select tse_publickey from tse");
        return tse ? tse->text("tse_publickey") : std::string();
    };
    ASSERT_TRUE(tltest::eventually([&] { return unit_key().size() == 132; })) << "signhost did not publish its unit";
    // The published key must be the one held in signhost.key in the working directory.
    EXPECT_EQ(unit_key(), signhost::SigningUnit(dir / "signhost.key").public_key());

    post({"D;12;2;40;3", "D;12;1;11;3", "B;12;;;3"});
    ASSERT_TRUE(queue_empty(10)) << server->err();
    const long long beleg = static_cast<long long>(count("select belegnr anzahl from tisch where tischnr = 12"));
    post({"R;12;4711;0;3;0"});
    // The bill waits for its signature, so the test waits until the printer file ends with the "."
    // line.
    ASSERT_TRUE(tltest::eventually([&] {
        const Lines bon = printed("bondrucker.txt");
        return !bon.empty() && bon.back() == ".";
    })) << server->out();

    const Lines bon = printed("bondrucker.txt");
    relay.commit();
    const tl::FiscalData d = tl::read_fiscal_data(relay, beleg, 0);
    ASSERT_TRUE(d.is_signed()) << server->out();
    EXPECT_EQ(d.public_key, unit_key());
    EXPECT_EQ(d.serial_number.size(), 64u);
    EXPECT_GT(d.transaction_number, 0);
    EXPECT_FALSE(d.start_time.empty());
    // The signature block plus a line of 42 dashes must appear in the bill as one unbroken run of
    // lines.
    Lines block = tl::fiscal_text_lines(d, tl::kWideChunking);
    block.push_back(std::string(42, '-'));
    const auto at = std::search(bon.begin(), bon.end(), block.begin(), block.end());
    EXPECT_NE(at, bon.end()) << server->out();
    EXPECT_EQ(std::count(bon.begin(), bon.end(), std::string(".")), 1) << "one receipt";
    // The service run in the working directory checks the QR content; its answer is compared after
    // conversion from Windows-1252 to UTF-8.
    EXPECT_EQ(tltest::run("cd '" + dir.path().string() + "' && '" SIGNHOST_BINARY "' --verify '" + tl::fiscal_qr_content(d) + "'"),
              tl::win1252_to_utf8("Signatur gültig\n"));
}

}  // namespace

namespace {

// A station file that cannot be used is named at start, in the trace and
// on standard error, once; the server runs on the defaults and the demo's
// table 12 books.
TEST_F(TillRun, BrokenStationFileIsNamedAndTheServerRunsOnTheDefaults) {
    std::string random_bytes;
    // A fixed seed gives the same bytes on every run.
    std::mt19937 bits(4711);
    for (int i = 0; i < 4096; ++i) random_bytes += static_cast<char>(bits() & 0xFF);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string named;  // the trace line names file and line
    } cases[] = {
        {"random bytes", [&](const fs::path& f) { tltest::write_file(f, random_bytes); }, "tillset4.ini Zeile "},
        {"one line", [](const fs::path& f) { tltest::write_file(f, "1\r\n"); },
         "tillset4.ini Zeile 105: keine Tischgruppe angegeben, es gilt Gruppe 1 (die erste Gruppe der Tische)"},
        {"empty", [](const fs::path& f) { tltest::write_file(f, ""); }, "tillset4.ini ist leer"},
        {"missing", [](const fs::path& f) { fs::remove(f); }, "tillset4.ini nicht vorhanden"},
        {"folder", [](const fs::path& f) { fs::remove(f); fs::create_directory(f); }, "tillset4.ini ist ein Ordner"},
    };
    // Each case gets a server of its own, started after the station file has been spoiled.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the previous case's server before its file is replaced.
        server.reset();
        const fs::path file = dir / "tillset4.ini";
        std::error_code ec;
        // remove_all with an error code handles a file or a folder and does not throw when nothing
        // is there.
        fs::remove_all(file, ec);
        tl::devdata::write_demo_station_files(dir.path().string());
        c.make(file);
        relay.execute("delete from kasseb");
        // Table 12 is reset so each case books exactly one article 20.
        relay.execute("update tisch set status = 'F', belegnr = 0, summe = 0, kellnernr = 0 where tischnr = 12");
        relay.commit();
        start();
        post({"D;12;1;20;3"});
        ASSERT_TRUE(queue_empty(20)) << server->err();
        EXPECT_EQ(count("select sum(menge) anzahl from kasseb where artikelnummer = '20' and tischnr = 12"), 1);
        EXPECT_NE(server->out().find(c.named), std::string::npos) << server->out().substr(0, 2000);
        const std::string err = server->err();
        const auto at = err.find(c.named);
        EXPECT_NE(at, std::string::npos) << err;
        if (at != std::string::npos) {
            // Takes the whole matching line and looks for it again after the first hit, so a
            // second report fails.
            const std::string line = err.substr(at, err.find('\n', at) - at);
            EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "named once: " << line;
        }
        // The server must exit with status 0 after SIGTERM.
        server->signal(SIGTERM);
        EXPECT_EQ(server->wait(30), 0);
    }
}

}  // namespace
