// Card payments end to end: the real tablinker binary runs headless on the
// demo working directory with its station file pointing at the terminal
// simulator on a loopback port, and the tablets' messages go into the job
// queue as the relay puts them there.
#include <gtest/gtest.h>

#include <fstream>

#include "db/database.h"
#include "tests/support/fixture.h"
#include "tests/support/server_process.h"
#include "tools/dev_data.h"
#include "tools/zvt_simulator.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Sets lines of the station file (1-based), keeping the rest.
void set_station_lines(const fs::path& file, const std::vector<std::pair<int, std::string>>& values) {
    std::string text = tltest::read_file(file);
    Lines lines;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = text.find("\r\n", pos);
        lines.push_back(text.substr(pos, end - pos));
        pos = end == std::string::npos ? text.size() : end + 2;
    }
    for (const auto& [n, v] : values) lines.at(static_cast<std::size_t>(n - 1)) = v;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const auto& l : lines) out << l << "\r\n";
}

class TerminalRun : public ::testing::Test {
protected:
    void SetUp() override {
        db_path = tltest::fresh_database(dir / "korvex.fdb", true);
        tl::devdata::write_demo_station_files(dir.path().string());
        set_station_lines(dir / "tillset4.ini", {{462, "127.0.0.1"}, {463, std::to_string(sim.port())}, {465, "1"}, {467, "Gasthaus Zur Linde"}, {472, "Vielen Dank!"}, {477, "20"}});
        std::ofstream(dir / "tablinker.conf", std::ios::app) << "terminal.repeat_password=123456\n";
        relay.set_name(db_path);
        relay.open();
        server = std::make_unique<tltest::ServerProcess>(TABLINKER_BINARY, dir.path(), runtime.path() / "run", "server");
        ASSERT_TRUE(tltest::eventually([&] {
            return server->running() && count("select count(*) anzahl from logbuch where text starting with 'Start PDA-Server'") >= 1;
        })) << server->err();
    }
    void TearDown() override {
        server.reset();
        relay.close();
    }
    void post(const Lines& messages) {
        for (const auto& m : messages)
            relay.execute("insert into netjob (jobid, puffer) values (:jobid, :puffer)", {{"jobid", relay.generator("netjobid")}, {"puffer", m}});
        relay.commit();
        ASSERT_TRUE(tltest::eventually([&] { return count("select count(*) anzahl from netjob") == 0; }, 20)) << server->err();
    }
    double count(const std::string& sql, const db::Params& params = {}) {
        relay.commit();
        return relay.scalar(sql, params, "anzahl");
    }
    long long receipt_of(int table) {
        relay.commit();
        return relay.query_first("select belegnr from tisch where tischnr = :t", {{"t", table}})->integer("belegnr");
    }
    // The payment types of the receipt's positions other than the tip rows.
    std::string payment_types(long long receipt) {
        relay.commit();
        std::string out;
        for (const auto& r : relay.query("select distinct zahlart from kasseb where belegnr = :b and (buart <> 'D' or buart is null)",
                                         {{"b", receipt}}))
            out += r.text("zahlart");
        return out;
    }
    // Books a free position of `price` on `table` and settles it by card
    // with `tip`; returns the receipt number.
    long long pay_by_card(int table, const std::string& price, const std::string& tip) {
        const std::string t = std::to_string(table);
        post({"F;" + t + ";1;Menü;3;" + price + ";1"});
        const long long receipt = receipt_of(table);
        post({"A;" + t + ";4711;" + tip + ";3;0"});
        return receipt;
    }
    bool paid(std::size_t n) {
        return tltest::eventually([&] { return sim.payments().size() == n; }, 20);
    }

    tl::sim::TerminalSimulator sim;
    tltest::TempDir dir;
    tltest::TempDir runtime;
    std::string db_path;
    db::Database relay;
    std::unique_ptr<tltest::ServerProcess> server;
};

TEST_F(TerminalRun, CardPaymentsRepeatReversalAndTheBillOnTheTerminal) {
    // 25,80 with a tip of 2,20 charges 28,00; a girocard keeps "K".
    const long long giro = pay_by_card(12, "25.80", "2,20");
    ASSERT_TRUE(paid(1)) << server->out();
    EXPECT_EQ(sim.payments()[0].amount_hex, "000000002800");
    EXPECT_EQ(payment_types(giro), "K");

    // A credit card becomes "V".
    sim.set_options({.card_type = "0A"});
    const long long visa = pay_by_card(11, "10.00", "0,00");
    ASSERT_TRUE(paid(2));
    EXPECT_TRUE(tltest::eventually([&] { return payment_types(visa) == "V"; }, 10));

    // An abort at the terminal leaves "K".
    sim.set_options({.card_type = "0A", .abort_amount = "13,13"});
    const long long aborted = pay_by_card(10, "13.13", "0,00");
    ASSERT_TRUE(tltest::eventually([&] { return server->out().find("EC-Gerät hat abgebrochen, Ergebniscode 6C") != std::string::npos; }, 20));
    EXPECT_EQ(sim.payments().size(), 2u);
    EXPECT_EQ(payment_types(aborted), "K");

    // G prints the last settled bill on the terminal, one line per acknowledgement.
    post({"G;10;0;0;3"});
    ASSERT_TRUE(tltest::eventually([&] {
        const Lines p = sim.printed_lines();
        return std::find(p.begin(), p.end(), "Vielen Dank!") != p.end();
    }, 30)) << server->out();
    const Lines printed = sim.printed_lines();
    EXPECT_NE(std::find(printed.begin(), printed.end(), "Summe EUR :   13,13"), printed.end());
    EXPECT_EQ(printed.front(), "Gasthaus Zur Linde");
    for (const auto& l : printed) EXPECT_LE(l.size(), 20u) << l;
    EXPECT_NE(std::find(printed.begin(), printed.end(), "EC-Karten-Zahlung"), printed.end());

    // H after the bill on the terminal charges the aborted payment's 13,13
    // again and re-labels that receipt.
    sim.set_options({.card_type = "06"});
    post({"H;10;0;0;3"});
    ASSERT_TRUE(paid(3));
    EXPECT_EQ(sim.payments()[2].amount_hex, "000000001313");
    EXPECT_TRUE(tltest::eventually([&] { return payment_types(aborted) == "V"; }, 10));

    // I reverses the last terminal receipt.
    post({"I;10;0;0;3"});
    ASSERT_TRUE(tltest::eventually([&] { return sim.reversals().size() == 1; }, 20));
    EXPECT_EQ(sim.reversals()[0], sim.payments()[2].receipt_number);

    // Every telegram in a write of its own, and status information with the
    // completion in one write: each payment is recorded once.
    sim.set_options({.card_type = "06", .split_writes = true});
    const long long split = pay_by_card(5, "7.70", "0,00");
    ASSERT_TRUE(paid(4));
    EXPECT_TRUE(tltest::eventually([&] { return payment_types(split) == "V"; }, 10));
    sim.set_options({.card_type = "06", .coalesce = true});
    const long long together = pay_by_card(4, "8.80", "0,00");
    ASSERT_TRUE(paid(5));
    EXPECT_TRUE(tltest::eventually([&] { return payment_types(together) == "V"; }, 10));
    const Lines got = sim.received();
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const std::string& t) { return t.starts_with("060112"); }), 6)
        << "five payments and one repeat, each authorised once";

    // The terminal trace file and the log book tell the story.
    const Lines book = [&] {
        relay.commit();
        Lines out;
        for (const auto& r : relay.query("select text from logbuch where text starting with 'EC-'")) out.push_back(r.text("text"));
        return out;
    }();
    EXPECT_NE(std::find(book.begin(), book.end(), "EC-Gerät Zahlung 28,00"), book.end());
    EXPECT_NE(std::find(book.begin(), book.end(), "EC-Gerät Abbruch"), book.end());
    EXPECT_NE(std::find(book.begin(), book.end(), "EC-Gerät Storno Beleg " + sim.payments()[2].receipt_number), book.end());
    bool trace_file = false;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("ec_cash_")) trace_file = !fs::is_empty(e.path());
    EXPECT_TRUE(trace_file);
}

// A split part paid by card: the terminal charges that part and the tip,
// not the whole table; the rest stays open.
TEST_F(TerminalRun, SplitPartPaidByCardChargesThePartAndItsTip) {
    post({"D;12;2;11;3", "D;12;1;40;3"});
    const long long receipt = receipt_of(12);
    relay.execute("insert into splitt (jobid, artikelnummer, text, epreis, menge, ktext, aufpreis, pvariante) "
                  "values (77, '11', 'Pils 0,5l', 4.80, 1, '', 0, 0)");
    relay.commit();
    post({"Z;12;77;K;3;0;0;1,20"});
    ASSERT_TRUE(paid(1)) << server->out();
    EXPECT_EQ(sim.payments()[0].amount_hex, "000000000600");
    EXPECT_EQ(count("select count(*) anzahl from kasseb where belegnr = :b and splittnr = 1 and zahlart = 'K' and abgerechnet = 'X' "
                    "and (buart <> 'D' or buart is null)",
                    {{"b", receipt}}),
              1);
    EXPECT_EQ(count("select count(*) anzahl from kasseb where belegnr = :b and splittnr = 0 and (abgerechnet <> 'X' or abgerechnet is null)",
                    {{"b", receipt}}),
              2);
    EXPECT_EQ(count("select count(*) anzahl from tisch where tischnr = 12 and status = 'B'"), 1);
}

TEST_F(TerminalRun, ATerminalThatIsGoneNeitherBlocksNorLosesTheBill) {
    set_station_lines(dir / "tillset4.ini", {{463, "1"}});
    server->signal(SIGTERM);
    ASSERT_EQ(server->wait(30), 0);
    server = std::make_unique<tltest::ServerProcess>(TABLINKER_BINARY, dir.path(), runtime.path() / "run", "server2");
    ASSERT_TRUE(tltest::eventually([&] {
        return count("select count(*) anzahl from logbuch where text starting with 'Start PDA-Server'") >= 2;
    })) << server->err();
    const long long receipt = pay_by_card(12, "25.80", "2,20");
    EXPECT_EQ(payment_types(receipt), "K");
    EXPECT_EQ(count("select count(*) anzahl from tisch where tischnr = 12 and status = 'F'"), 1) << "the bill is settled";
    EXPECT_TRUE(tltest::eventually([&] { return count("select count(*) anzahl from logbuch where text = 'EC-Gerät Fehler 10061'") >= 1; }, 10));
    // The till goes on working.
    post({"D;12;1;11;3"});
    EXPECT_GT(receipt_of(12), 0);
}

}  // namespace
