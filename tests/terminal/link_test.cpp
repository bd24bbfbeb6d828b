// The terminal link and the card payment flow against the simulator on a
// loopback port: payments by girocard and credit card, however the
// terminal's bytes are cut into writes, aborts, the repeat and the
// reversal, the print pump, and the terminal's bad days. Timers are
// shortened; everything else is as in service.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "db/database.h"
#include "terminal/card_payment.h"
#include "terminal/link.h"
#include "tests/support/till_fixture.h"
#include "tools/zvt_simulator.h"

namespace {

using Lines = std::vector<std::string>;

class Link : public tltest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        // Points the link at the simulator's own loopback port; the simulator member is built
        // before SetUp runs, so its port is already known here.
        settings.terminal_host = "127.0.0.1";
        settings.terminal_port = std::to_string(sim->port());
        // The repeat-receipt telegram of service kind 6 carries this password, which is why
        // ServiceKindsSendTheirTelegrams expects 062003123456.
        config.values["terminal.repeat_password"] = "123456";
        // Two positions of 12,90 on receipt 1234, both paid as 'K', give every test a bill whose
        // payment kind a successful card payment can re-label.
        for (int posi = 1; posi <= 2; ++posi)
            db.execute("insert into kasseb (kassenr, datum, belegnr, splittnr, posi, preis, zahlart, status, buart) "
                       "values (1, '09.12.2026', 1234, 0, :posi, 12.90, 'K', '1', '')",
                       {{"posi", posi}});
        db.commit();
    }

    // Runs the event loop until `done` or the time is up.
    bool wait(const std::function<bool()>& done, int ms = 5000) {
        // Returns false instead of hanging when `done` never comes true, so an ASSERT on the
        // result fails the test. Each pass checks `done`, lets Qt deliver up to 20 ms of events
        // (socket reads, timers), then sleeps 2 ms.
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return true;
    }
    bool finished() { return wait([this] { return !link.job_open(); }); }

    std::string zahlart(long long receipt = 1234) {
        // Returns the highest payment kind over the receipt's rows. Because 'V' sorts after 'K', a
        // single row re-labelled to 'V' makes the result 'V'.
        db.commit();
        return db.query_first("select max(zahlart) z from kasseb where belegnr = :b", {{"b", receipt}})->text("z");
    }
    // The logbook's texts in query order; tests compare the whole list or look for one entry.
    Lines log_book() {
        db.commit();
        Lines out;
        for (const auto& r : db.query("select text from logbuch")) out.push_back(r.text("text"));
        return out;
    }
    // Memo1 holds the conversation lines shown in the terminal's window, such as "Kasse  <---- EC
    // 061E016C".
    bool memo_has(const std::string& line) {
        return std::find(state.Memo1.begin(), state.Memo1.end(), line) != state.Memo1.end();
    }
    bool trace_has(const std::string& line) {
        const auto& m = trace.messages();
        return std::find(m.begin(), m.end(), line) != m.end();
    }

    // Members are built in this order and destroyed in reverse, so the card payment and the link
    // go before the simulator they talk to.
    std::unique_ptr<tl::sim::TerminalSimulator> sim = std::make_unique<tl::sim::TerminalSimulator>();
    tl::TerminalState state;
    // Two shortened timeouts; the 8000 ms wait in the bad-days test leaves room beyond the longer
    // one.
    tl::TerminalLink link{ctx, state, tl::TerminalTimeouts{std::chrono::milliseconds(50), std::chrono::milliseconds(4000)}};
    tl::CardPayment card{ctx, state, link};
};

TEST_F(Link, PaymentIsRecordedOnceHoweverTheTerminalCutsItsWrites) {
    struct Case {
        const char* name;
        const char* card;
        bool split, coalesce;
        const char* zahlart;
    };
    // Three card types and three ways of cutting the bytes: as the terminal sends them, one byte
    // per write, and status information and completion merged into one write. 05 must end as 'K',
    // 06 and 0A as 'V'.
    for (const Case& c : {Case{"girocard", "05", false, false, "K"}, Case{"Mastercard", "06", false, false, "V"},
                          Case{"Visa, single-byte writes", "0A", true, false, "V"},
                          Case{"girocard, single-byte writes", "05", true, false, "K"},
                          Case{"Visa, status and completion in one write", "0A", false, true, "V"},
                          Case{"girocard, status and completion in one write", "05", false, true, "K"}}) {
        // Each case starts from a bill paid as 'K' and a simulator with empty lists, so a re-label
        // and the telegram counts belong to this case alone.
        db.execute("update kasseb set zahlart = 'K'");
        db.commit();
        sim->clear();
        sim->set_options({.card_type = c.card, .split_writes = c.split, .coalesce = c.coalesce});
        card.do_ec_job("1", 1234, 0, 28.0);
        ASSERT_TRUE(finished()) << c.name;
        // Also waits until the simulator has recorded the payment, up to 5 s, before its lists are
        // read.
        ASSERT_TRUE(wait([this] { return !sim->payments().empty(); })) << c.name;
        const Lines got = sim->received();
        ASSERT_GE(got.size(), 2u) << c.name;
        // Registration first, then (after the registration's completion) the
        // authorisation over 28,00, then only acknowledgements.
        EXPECT_EQ(got[0], "060006000000000978") << c.name;
        EXPECT_EQ(got[1], "800000") << c.name;
        // The authorisation laid out as in the codec tests: amount field 000000002800 for 28,00,
        // currency 0978, payment type 30 and the TLV 40 02 FF00.
        EXPECT_EQ(got[2], "06011204000000002800490978193006044002FF00") << c.name;
        // However the bytes were cut, the authorisation went out exactly once.
        EXPECT_EQ(std::count(got.begin(), got.end(), "06011204000000002800490978193006044002FF00"), 1) << c.name;
        ASSERT_EQ(sim->payments().size(), 1u) << c.name;
        const auto p = sim->payments().front();
        // The link copies trace number, card type and receipt number from the status information
        // the simulator sent for this payment.
        EXPECT_EQ(state.Edit4, p.trace_number) << c.name;
        EXPECT_EQ(state.Edit5, c.card) << c.name;
        EXPECT_EQ(state.Edit6, p.receipt_number) << c.name;
        EXPECT_EQ(state.Edit8, "000000000000") << c.name;
        EXPECT_EQ(state.Edit10, "ok") << c.name;
        EXPECT_EQ(state.Memo3.at(1), "H\xe4ndlerbeleg") << c.name;
        EXPECT_EQ(state.Memo4.at(1), "Kundenbeleg") << c.name;
        EXPECT_EQ(state.receipt_block_count, 2) << c.name;
        EXPECT_EQ(zahlart(), c.zahlart) << c.name;
        // The first Memo1 line is padded with 47 - 13 = 34 asterisks.
        EXPECT_EQ(state.Memo1.front(), "start job 1 Zahlung 28,00 " + std::string(47 - 13, '*')) << c.name;
    }
    // One "Zahlung" entry per case, six cases.
    EXPECT_EQ(log_book(), Lines(6, "EC-Gerät Zahlung 28,00"));
    // The terminal trace file holds the whole conversation, one telegram a line.
    const std::string file = tltest::read_file(dir / "ec_cash_2026" / "2026-12-09.txt");
    EXPECT_NE(file.find("09.12.2026 14:05:00 Kasse  ----> EC 060006000000000978\r\n"), std::string::npos);
    EXPECT_NE(file.find("Kasse  <---- EC 060F00\r\n"), std::string::npos);
    EXPECT_NE(file.find("Kasse  ----> EC 800000\r\n"), std::string::npos);
}

// The registration's completion carries no data here; only the authorisation's own completion may
// set the bill to 'V'.
TEST_F(Link, RegistrationCompletionIsNotThePayments) {
    // A terminal that completes the registration without data: the payment
    // still follows and only its own completion re-labels the bill. Lines
    // left in the print buffer by a failed bill wait for the next print job.
    sim->set_options({.card_type = "06", .bare_registration_completion = true});
    // One line left over in the print buffer must neither be printed during the payment nor be
    // dropped by it.
    state.druckpuffer = {"alt"};
    card.do_ec_job("1", 1234, 0, 28.0);
    ASSERT_TRUE(finished());
    ASSERT_TRUE(wait([this] { return sim->payments().size() == 1; }));
    EXPECT_EQ(zahlart(), "V");
    EXPECT_TRUE(sim->printed_lines().empty());
    EXPECT_EQ(state.druckpuffer.size(), 1u);
    const Lines got = sim->received();
    EXPECT_EQ(std::count(got.begin(), got.end(), "06011204000000002800490978193006044002FF00"), 1);
}

// The simulator aborts when the amount is 13,13, so this charge gets the abort telegram 061E016C
// with result code 6C.
TEST_F(Link, AbortLeavesTheBillAsSettled) {
    sim->set_options({.card_type = "0A", .abort_amount = "13,13"});
    card.do_ec_job("1", 1234, 0, 13.13);
    ASSERT_TRUE(finished());
    // After the abort the bill keeps 'K' and Edit10 stays empty, unlike the "ok" of a completed
    // payment.
    EXPECT_EQ(zahlart(), "K");
    EXPECT_EQ(state.Edit10, "");
    EXPECT_TRUE(sim->payments().empty());
    EXPECT_TRUE(memo_has("Kasse  <---- EC 061E016C"));
    EXPECT_TRUE(trace_has("EC-Gerät hat abgebrochen, Ergebniscode 6C"));
    EXPECT_EQ(log_book(), (Lines{"EC-Gerät Zahlung 13,13", "EC-Gerät Abbruch durch das Gerät 6C"}));
}

// The first payment is aborted, so the bill stays 'K' until the repeat.
TEST_F(Link, RepeatAfterABillOnThePrinterChargesTheLastPayment) {
    sim->set_options({.card_type = "06", .abort_amount = "28,00"});
    card.do_ec_job("1", 1234, 0, 28.0);
    ASSERT_TRUE(finished());
    // A bill printed on the terminal in between writes 0,00, receipt 0.
    state.druckpuffer = {"eins", "zwei", "drei"};
    // Kind 7 with receipt 0 and amount 0 sends the three buffered lines to the terminal's printer
    // and leaves "0,00" in Edit3.
    card.do_ec_job("7", 0, 0, 0);
    ASSERT_TRUE(wait([this] { return sim->printed_lines().size() == 3; }));
    EXPECT_EQ(sim->printed_lines(), (Lines{"eins", "zwei", "drei"}));
    EXPECT_TRUE(state.druckpuffer.empty());
    EXPECT_EQ(state.Edit3, "0,00");
    // The abort is switched off so the repeat goes through.
    sim->set_options({.card_type = "06"});
    // The repeat charges 28,00 and re-labels receipt 1234, not the 0,00 and receipt 0 of the print
    // job in between.
    card.ec_wiederhole_betrag();
    ASSERT_TRUE(finished());
    ASSERT_TRUE(wait([this] { return sim->payments().size() == 1; }));
    EXPECT_EQ(sim->payments().front().amount_hex, "000000002800");
    EXPECT_EQ(zahlart(1234), "V");
}

TEST_F(Link, ReversalOfTheLastTerminalReceipt) {
    // Without a terminal receipt from an earlier payment nothing is sent; no connection is even
    // opened.
    card.ec_storno_beleg();  // no terminal receipt yet: nothing happens
    EXPECT_EQ(sim->connections(), 0);
    card.do_ec_job("1", 1234, 0, 28.0);
    ASSERT_TRUE(finished());
    // Edit6 holds the receipt number the terminal gave the payment; the reversal names it.
    const std::string receipt = state.Edit6;
    card.ec_storno_beleg();
    ASSERT_TRUE(finished());
    EXPECT_EQ(sim->reversals(), Lines{receipt});
    EXPECT_EQ(sim->received().back(), "800000");
    // Reversal telegram 06 30 06, password 000000, then field 87 with the receipt number taken
    // from Edit6.
    EXPECT_NE(std::find(sim->received().begin(), sim->received().end(), "063006000000" "87" + receipt),
              sim->received().end());
    EXPECT_EQ(zahlart(), "K") << "a reversal re-labels nothing";
    EXPECT_EQ(log_book().back(), "EC-Gerät Storno Beleg " + receipt);
}

// Kinds 4, 5, 6, 8 and 9 send end of day, diagnosis, repeat receipt, the sample print-text block
// and registration, as laid out in the codec tests.
TEST_F(Link, ServiceKindsSendTheirTelegrams) {
    struct Case {
        const char* kind;
        const char* telegram;
    };
    for (const Case& c : {Case{"4", "0650030000 00"}, Case{"5", "067000"}, Case{"6", "062003123456"},
                          Case{"8", "06D320061E251C0717446173206973742064696520657273746520 5A65696C65090181"},
                          Case{"9", "060006000000000978"}}) {
        std::string want = c.telegram;
        // The expected telegrams carry blanks for reading; the simulator's list holds plain hex.
        std::erase(want, ' ');
        sim->clear();
        // Only waits for the telegram to appear; whether the job finishes is not checked.
        card.do_ec_job(c.kind, 0, 0, 0);
        ASSERT_TRUE(wait([&] {
            const auto r = sim->received();
            return std::find(r.begin(), r.end(), want) != r.end();
        })) << c.kind;
    }
}

TEST_F(Link, BadDaysEndInATraceLineAndTheNextJobWorks) {
    using tl::sim::BadDay;
    struct Case {
        const char* name;
        BadDay day;
        const char* trace;
    };
    // Silence, garbage and a length of FF FF FF all end as "antwortet nicht"; a connection cut
    // mid-telegram or reset mid-payment ends as error 10054.
    for (const Case& c : {Case{"silence", BadDay::silence, "EC-Gerät antwortet nicht, Verbindung getrennt"},
                          Case{"garbage", BadDay::garbage, "EC-Gerät antwortet nicht, Verbindung getrennt"},
                          Case{"FF FF FF", BadDay::huge_length, "EC-Gerät antwortet nicht, Verbindung getrennt"},
                          Case{"disconnect mid-telegram", BadDay::disconnect_mid_telegram, "EC-Gerät: Kommunikationsfehler 10054"},
                          Case{"reset", BadDay::reset_mid_payment, "EC-Gerät: Kommunikationsfehler 10054"}}) {
        // The trace is emptied per case so trace_has only sees this case's messages.
        trace.forget_messages();
        sim->set_options({.card_type = "06", .bad_day = c.day});
        card.do_ec_job("1", 1234, 0, 28.0);
        // 8000 ms instead of the default 5000 ms, since these cases end by a timeout.
        EXPECT_TRUE(wait([this] { return !link.job_open(); }, 8000)) << c.name;
        EXPECT_TRUE(trace_has(c.trace)) << c.name;
        EXPECT_EQ(zahlart(), "K") << c.name;
        // A good payment right after each bad day shows the link recovered; card type 05 gives
        // "ok" in Edit10.
        sim->set_options({.card_type = "05"});
        card.do_ec_job("1", 1234, 0, 28.0);
        ASSERT_TRUE(finished()) << c.name;
        EXPECT_EQ(state.Edit10, "ok") << c.name << ": the next payment";
    }
    const Lines book = log_book();
    EXPECT_NE(std::find(book.begin(), book.end(), "EC-Gerät keine Antwort"), book.end());
    EXPECT_NE(std::find(book.begin(), book.end(), "EC-Gerät Fehler 10054"), book.end());
}

TEST_F(Link, A64KilobyteTelegramIsReadAndThePaymentGoesOn) {
    sim->set_options({.card_type = "06", .bad_day = tl::sim::BadDay::huge_telegram});
    card.do_ec_job("1", 1234, 0, 28.0);
    ASSERT_TRUE(finished());
    EXPECT_GT(sim->received().size(), 3u);
    // A telegram of 64 KB is read whole instead of being treated as garbage, and the payment still
    // completes with 'V'.
    EXPECT_EQ(state.Memo3.size(), 5000u);
    EXPECT_EQ(state.Memo4.at(1), "H\xe4ndlerbeleg");
    EXPECT_EQ(zahlart(), "V");
}

TEST_F(Link, UnreachableTerminalsAndBadSettings) {
    struct Case {
        const char* name;
        std::string host, port;
        const char* trace;
        const char* log;
    };
    // The port of a simulator that exists only inside this lambda, so nothing listens on it when
    // the "refused" case connects.
    const std::string closed_port = [] {
        tl::sim::TerminalSimulator gone;
        return std::to_string(gone.port());
    }();
    // The .invalid top-level domain never resolves, which gives the 11001 case. A port that is not
    // a number fails before any connection.
    for (const Case& c : {Case{"refused", "127.0.0.1", closed_port, "EC-Gerät: Kommunikationsfehler 10061", "EC-Gerät Fehler 10061"},
                          Case{"unknown host", "kein-ec-geraet.invalid", "5577", "EC-Gerät: Kommunikationsfehler 11001", "EC-Gerät Fehler 11001"},
                          Case{"port not a number", "127.0.0.1", "55x", "EC-Gerät: Port \"55x\" ist keine Portnummer", "EC-Gerät Fehler Port 55x"}}) {
        trace.forget_messages();
        settings.terminal_host = c.host;
        settings.terminal_port = c.port;
        card.do_ec_job("1", 1234, 0, 28.0);
        EXPECT_TRUE(wait([&] { return trace_has(c.trace); })) << c.name;
        const Lines book = log_book();
        EXPECT_NE(std::find(book.begin(), book.end(), c.log), book.end()) << c.name;
    }
    // With good settings back, the next payment completes, so a failed connection leaves no job
    // open.
    settings.terminal_host = "127.0.0.1";
    settings.terminal_port = std::to_string(sim->port());
    card.do_ec_job("1", 1234, 0, 28.0);
    ASSERT_TRUE(finished());
    EXPECT_EQ(state.Edit10, "ok");
}

// Unknown kind "X": the link connects but sends nothing, and only the watchdog closes the job.
TEST_F(Link, UnknownKindIsClosedByTheWatchdog) {
    card.do_ec_job("X", 0, 0, 0);
    ASSERT_TRUE(wait([this] { return state.connected && memo_has("Kasse  <---> EC Connect"); }));
    EXPECT_TRUE(finished()) << "the watchdog ends it";
    EXPECT_TRUE(sim->received().empty());
}

TEST_F(Link, AJobAskedForDuringAPaymentWaitsForItsEnd) {
    // The tablet asks for the bill on the terminal while the guest's card
    // is being read: the payment ends first, then the bill prints.
    sim->set_options({.card_type = "06"});
    // The print job of kind 7 comes while the payment is still open; it waits in a queue rather
    // than being dropped or cutting in.
    card.do_ec_job("1", 1234, 0, 28.0);
    state.druckpuffer = {"eins", "zwei"};
    card.do_ec_job("7", 0, 0, 0);
    EXPECT_TRUE(memo_has("EC-Gerät ist beschäftigt, der Auftrag wartet"));
    ASSERT_TRUE(wait([this] { return sim->printed_lines().size() == 2; }));
    EXPECT_EQ(sim->payments().size(), 1u);
    EXPECT_EQ(zahlart(), "V");
    EXPECT_EQ(sim->printed_lines(), (Lines{"eins", "zwei"}));
    // Two jobs waiting: the print job, then the next payment as soon as
    // the last line is printed.
    card.do_ec_job("1", 1234, 0, 28.0);
    state.druckpuffer = {"drei"};
    card.do_ec_job("7", 0, 0, 0);
    card.do_ec_job("1", 1234, 0, 28.0);
    ASSERT_TRUE(wait([this] { return sim->payments().size() == 3; }));
    EXPECT_EQ(sim->printed_lines().back(), "drei");
}

TEST_F(Link, TraceFileThatCannotBeWrittenStopsNothing) {
    // A plain file where the trace folder must go makes every write of the trace file fail.
    tltest::write_file(dir / "ec_cash_2026", "a file where the folder belongs");
    card.do_ec_job("1", 1234, 0, 28.0);
    ASSERT_TRUE(finished());
    EXPECT_EQ(state.Edit10, "ok");
    const auto& m = trace.messages();
    // The payment still completes, and the failed trace file is reported once, not once per
    // telegram.
    EXPECT_EQ(std::count_if(m.begin(), m.end(), [](const std::string& s) { return s.starts_with("EC-Trace-Datei"); }), 1);
}

}  // namespace
