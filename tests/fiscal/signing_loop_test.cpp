// The signing loop inside one server: the demo station in a working
// directory, the server's operations as the window wires them, and the
// signing-service stand-in on its own connection to the same database,
// answering whenever the test lets it. Tablet messages go into `netjob` as
// the relay puts them; the receipt printer is bondrucker.txt.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "app/operations.h"
#include "app/server.h"
#include "core/win1252.h"
#include "db/database.h"
#include "printing/printer.h"
#include "system_printer/qt_system_printer.h"
#include "tests/printing/cups_pdf.h"
#include "tests/support/fixture.h"
#include "tests/support/read_back.h"
#include "tools/dev_data.h"
#include "tools/signhost/sign_service.h"
#include "tools/signhost/signing_unit.h"

namespace {

using Lines = std::vector<std::string>;
const std::string kDashes(37, '-');

class SigningLoop : public tltest::DemoDatabaseTest {
protected:
    void SetUp() override {
        DemoDatabaseTest::SetUp();
        tl::devdata::write_demo_station_files(dir.path().string());
        db.execute("update tse set tse_aktiv = '1'");
        db.commit();
        unit = std::make_unique<signhost::SigningUnit>(dir / "signhost.key");
        use_service({});
        server = std::make_unique<tl::Server>(dir.path(), clock, dialogs);
        ASSERT_FALSE(server->start().ended);
        ops = std::make_unique<tl::Operations>(*server);
        pc = server->settings().pc_number;
    }
    void TearDown() override {
        ops.reset();
        server.reset();
        DemoDatabaseTest::TearDown();
    }
    void use_service(signhost::ServiceOptions options) {
        service = std::make_unique<signhost::SignService>(db, *unit, dir / "signhost.state", options);
        service->publish_identity();
    }
    // Messages as the relay queues them, then one poll of the job queue.
    void send(std::initializer_list<std::string> messages) {
        for (const auto& m : messages) {
            db.execute("insert into netjob (jobid, puffer) values (:jobid, :puffer)",
                       {{"jobid", db.generator("netjobid")}, {"puffer", m}});
            db.commit();
        }
        ops->queue.poll();
    }
    void serve() { service->run_once(1765289130'000); }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) ops->service_results.poll();
    }
    void answer(long long jobid, long long pcnr, long long task, const std::string& receipt, const std::string& result) {
        db.execute("insert into jobready (jobid, pcnr, tasknr, belegnr, splittnr, ergebnis) values (:j, :p, :t, " + receipt +
                       ", 0, " + result + ")",
                   {{"j", jobid}, {"p", pcnr}, {"t", task}});
        db.commit();
    }
    Lines print_orders() {
        db.commit();
        Lines out;
        for (const auto& r : db.query("select puffer from netjob order by jobid")) out.push_back(r.text("puffer"));
        return out;
    }
    Lines jobready_rows() {
        db.commit();
        Lines out;
        for (const auto& r : db.query("select * from jobready order by jobid"))
            out.push_back(r.text("jobid") + " " + r.text("pcnr") + " " + r.text("tasknr") + " " + r.text("belegnr"));
        return out;
    }
    long long bill_job() {
        db.commit();
        const auto row = db.query_first("select max(jobid) j from job where tasknr = 1");
        return row ? row->integer("j") : 0;
    }
    Lines receipt() { return tltest::take_printed_lines(dir / "bondrucker.txt"); }
    static bool has(const Lines& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    Lines trace_since(std::size_t& mark) {
        const auto& m = server->trace().messages();
        Lines out(m.begin() + static_cast<long>(std::min(mark, m.size())), m.end());
        mark = m.size();
        return out;
    }
    Lines log_book() {
        db.commit();
        Lines out;
        for (const auto& r : db.query("select text from logbuch order by datum")) out.push_back(r.text("text"));
        return out;
    }

    tl::FixedClock clock;
    tl::ScriptedDialogs dialogs;
    std::unique_ptr<signhost::SigningUnit> unit;
    std::unique_ptr<signhost::SignService> service;
    tl::QtSystemPrinter system_printer;  // outlives the operations' printer
    std::unique_ptr<tl::Server> server;
    std::unique_ptr<tl::Operations> ops;
    int pc = 0;
};

TEST_F(SigningLoop, SigningOffPrintsAtOnceAndWritesNoJobRow) {
    db.execute("update tse set tse_aktiv = '0'");
    db.commit();
    server->settings().tse_active = false;
    send({"D;12;2;11;3", "R;12;4711;0;3;0"});
    EXPECT_TRUE(has(receipt(), "TSE wurde deaktiviert"));
    EXPECT_EQ(db.scalar("select count(*) anzahl from job", {}, "anzahl"), 0);
    EXPECT_TRUE(print_orders().empty());
}

// Receipt 120: its request, its answer among answers the server must leave
// alone, and the print order that answer queues.
TEST_F(SigningLoop, AnswerOfTheBillQueuesItsPrintOrderAndLeavesOthersAlone) {
    db.execute("set generator belegnr to 119");
    db.commit();
    send({"D;12;2;11;3", "R;12;4711;0;3;0"});
    EXPECT_FALSE(std::filesystem::exists(dir / "bondrucker.txt")) << "nothing printed before the answer";
    const long long jobid = bill_job();
    const auto job = db.query_first("select * from job where jobid = :j", {{"j", jobid}});
    ASSERT_TRUE(job);
    EXPECT_EQ(job->text("tasknr") + " " + job->text("belegnr") + " " + job->text("splittnr") + " " + job->text("bestellnr") +
                  " " + job->text("pcnr"),
              "1 120 0 0 " + std::to_string(pc));
    EXPECT_EQ(ops->service_results.outstanding(), 1u);

    answer(jobid, pc, 1, "120", "0");
    answer(jobid + 100, pc + 1, 1, "120", "0");  // another station's
    answer(jobid + 101, pc, 4, "120", "0");      // a cancellation
    answer(jobid + 102, pc, 7, "120", "0");      // a task the server does not know
    answer(jobid + 103, pc, 0, "120", "0");
    db.execute("update jobready set tasknr = null where jobid = :j", {{"j", jobid + 103}});
    db.commit();
    tick();
    EXPECT_EQ(print_orders(), (Lines{"CXXXXX;12;120;0;3;4711;;"}));
    const std::string p = std::to_string(pc), q = std::to_string(pc + 1), j = std::to_string(jobid);
    EXPECT_EQ(jobready_rows(), (Lines{std::to_string(jobid + 100) + " " + q + " 1 120", std::to_string(jobid + 101) + " " + p + " 4 120",
                                      std::to_string(jobid + 102) + " " + p + " 7 120", std::to_string(jobid + 103) + " " + p + "  120"}));
    EXPECT_EQ(ops->service_results.outstanding(), 0u);

    send({});
    const Lines bon = receipt();
    EXPECT_TRUE(has(bon, "TSE nicht betriebsbereit")) << "answered, but nothing signed";
    EXPECT_TRUE(print_orders().empty());
}

// The whole loop with the stand-in: the order round is signed without a
// guest receipt, the bill is signed and printed with the unit's data, and
// the printed data carry a signature the unit's public key confirms.
TEST_F(SigningLoop, SignedReceiptCarriesTheUnitsBlock) {
    send({"D;12;2;11;3", "D;12;1;40;3", "B;12;;;3"});
    EXPECT_EQ(db.scalar("select count(*) anzahl from job where tasknr = 5", {}, "anzahl"), 1);
    serve();
    tick();
    EXPECT_TRUE(jobready_rows().empty()) << "the order round's answer is read and deleted";
    EXPECT_TRUE(print_orders().empty()) << "an order round prints no guest receipt";
    send({});
    EXPECT_FALSE(std::filesystem::exists(dir / "bondrucker.txt"));

    const long long receipt_no = db.query_first("select belegnr from tisch where tischnr = 12")->integer("belegnr");
    send({"R;12;4711;0;3;0"});
    serve();
    tick();
    ASSERT_EQ(print_orders().size(), 1u);
    send({});
    const Lines bon = receipt();
    const tl::FiscalData d = tl::read_fiscal_data(db, receipt_no, 0);
    ASSERT_TRUE(d.is_signed());
    const auto signature_line = std::find(bon.begin(), bon.end(), "Signatur:" + std::to_string(d.signature_counter) + " ecdsa-plain-SHA384");
    ASSERT_NE(signature_line, bon.end());
    const std::string key = unit->public_key(), serial = unit->serial_number();
    EXPECT_EQ(Lines(signature_line, signature_line + 16),
              (Lines{"Signatur:" + std::to_string(d.signature_counter) + " ecdsa-plain-SHA384", d.signature.substr(0, 43),
                     d.signature.substr(43, 43), d.signature.substr(86), "TSE-Transaktion: " + std::to_string(d.transaction_number),
                     "Start: " + d.start_time, "Stop:  " + d.finish_time, "TSE-Seriennummer:", serial.substr(0, 32), serial.substr(32),
                     "TSE-Zeitformat: unixTime", "TSE-PublicKey:", key.substr(0, 44), key.substr(44, 44), key.substr(88),
                     std::string(42, '-')}));
    EXPECT_FALSE(has(bon, "TSE nicht betriebsbereit"));
    const auto fields = signhost::split_qr_content(tl::fiscal_qr_content(d));
    ASSERT_TRUE(fields);
    EXPECT_TRUE(signhost::verify_signature(fields->message, fields->signature, key));
}

TEST_F(SigningLoop, ErrorResultIsReportedAndTheReceiptStillPrints) {
    use_service({.error_code = 3});
    send({"D;12;2;11;3", "R;12;4711;0;3;0"});
    serve();
    std::size_t mark = server->trace().messages().size();
    tick();
    // The answers of the order round (the bill's kitchen ticket) and of the bill.
    const Lines report = {kDashes, "TSE Fehler 3", kDashes};
    EXPECT_EQ(ops->service_results.service_errors(), (Lines{kDashes, "TSE Fehler 3", kDashes, kDashes, "TSE Fehler 3", kDashes}));
    const Lines traced = trace_since(mark);
    EXPECT_NE(std::search(traced.begin(), traced.end(), report.begin(), report.end()), traced.end());
    EXPECT_EQ(print_orders().size(), 1u);
    EXPECT_FALSE(ops->service_results.timer_enabled()) << "an error code ends the polling";
    send({});
    EXPECT_TRUE(has(receipt(), "TSE nicht betriebsbereit"));
}

// Nobody answers: after the limit the receipt prints unsigned and the
// failure is reported; the answer that comes later prints nothing more.
TEST_F(SigningLoop, NoAnswerPrintsAfterTheLimitAndALateAnswerPrintsNothingMore) {
    use_service({.silent = true});
    send({"D;12;2;11;3", "R;12;4711;0;3;0"});
    const long long late_job = bill_job();
    const long long late_receipt = db.query_first("select max(belegnr) b from beleg")->integer("b");
    serve();
    tick(59);
    EXPECT_TRUE(print_orders().empty());
    EXPECT_TRUE(ops->service_results.service_errors().empty());
    tick();
    EXPECT_EQ(ops->service_results.service_errors(), (Lines{kDashes, "TSE Fehler 100", kDashes}));
    EXPECT_EQ(print_orders().size(), 1u);
    send({});
    EXPECT_TRUE(has(receipt(), "TSE nicht betriebsbereit"));

    // The late answer waits for the next bill, which the service signs.
    answer(late_job, pc, 1, std::to_string(late_receipt), "0");
    use_service({});
    send({"D;10;1;11;3", "R;10;4711;0;3;0"});
    serve();
    std::size_t mark = server->trace().messages().size();
    tick();
    EXPECT_TRUE(jobready_rows().empty());
    const Lines orders = print_orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_TRUE(orders[0].starts_with("CXXXXX;10;"));
    const Lines traced = trace_since(mark);
    EXPECT_TRUE(has(traced, "TSE-Antwort für Beleg " + std::to_string(late_receipt) + "/0 nach dem Druck gelesen, kein zweiter Druck"));
    send({});
    const Lines bon = receipt();
    EXPECT_EQ(std::count(bon.begin(), bon.end(), std::string(".")), 1) << "the new bill's receipt alone";
    EXPECT_FALSE(has(bon, "TSE nicht betriebsbereit"));
}

// Two bills in flight: the first answer's error code does not end the
// polling while the second waits; each bill has its own limit of 15 ticks
// once an answer has been seen.
TEST_F(SigningLoop, PollingFollowsEveryOutstandingBill) {
    send({"D;12;1;11;3", "R;12;4711;0;3;0"});
    const long long first = bill_job();
    tick(8);
    send({"D;10;1;11;3", "R;10;4712;0;3;0"});
    const long long second = bill_job();
    answer(first, pc, 1, db.query_first("select belegnr from job where jobid = :j", {{"j", first}})->text("belegnr"), "5");
    tick();
    ASSERT_EQ(print_orders().size(), 1u);
    EXPECT_TRUE(print_orders()[0].ends_with(";4711;;")) << "the e-receipt key of its own bill, not of the last one settled";
    EXPECT_TRUE(ops->service_results.timer_enabled()) << "the second bill still waits";
    tick(10);
    answer(second, pc, 1, db.query_first("select belegnr from job where jobid = :j", {{"j", second}})->text("belegnr"), "0");
    tick();
    ASSERT_EQ(print_orders().size(), 2u);
    EXPECT_TRUE(print_orders()[1].ends_with(";4712;;"));
    EXPECT_EQ(ops->service_results.outstanding(), 0u);
    // Then the poll ends 15 ticks after the last request, as without fiscal waiting.
    tick(5);
    EXPECT_FALSE(ops->service_results.timer_enabled());
    EXPECT_EQ(ops->service_results.poll_count(), 16);
}

TEST_F(SigningLoop, MalformedSignatureStillCompletesTheReceipt) {
    send({"D;12;2;11;3", "R;12;4711;0;3;0"});
    serve();
    db.execute("update beleg set signature = 'xyz'");
    db.commit();
    tick();
    send({});
    const Lines bon = receipt();
    EXPECT_TRUE(has(bon, "TSE nicht betriebsbereit"));
    EXPECT_EQ(bon.back(), ".");
    const Lines book = log_book();
    EXPECT_TRUE(std::any_of(book.begin(), book.end(), [](const std::string& l) { return l.find("keine Hexadezimalzahl") != std::string::npos; }));
}

// The answer row is held by another program: the failed delete is logged,
// the receipt is ordered once, and the row goes at the next tick.
TEST_F(SigningLoop, FailedDeleteIsLoggedAndTheReceiptOrderedOnce) {
    send({"D;12;2;11;3", "R;12;4711;0;3;0"});
    serve();
    db::Database holder;
    open_other(holder);
    holder.execute("update jobready set ergebnis = 0 where tasknr = 1");
    tick();
    EXPECT_TRUE(has(log_book(), "PDA-Server Fehler bei delete jobready"));
    EXPECT_EQ(print_orders().size(), 1u);
    EXPECT_EQ(jobready_rows().size(), 1u);
    holder.rollback();
    holder.close();
    tick();
    EXPECT_TRUE(jobready_rows().empty());
    EXPECT_EQ(print_orders().size(), 1u);
}

TEST_F(SigningLoop, AnswerRowsWithNullColumns) {
    answer(900, pc, 1, "null", "null");
    answer(901, pc, 5, "null", "null");
    std::size_t mark = server->trace().messages().size();
    tick();
    EXPECT_TRUE(jobready_rows().empty());
    EXPECT_TRUE(print_orders().empty());
    EXPECT_TRUE(has(trace_since(mark), "TSE-Antwort ohne Belegnummer (Job 900), kein Druckauftrag"));
    EXPECT_TRUE(ops->service_results.service_errors().empty()) << "no result code is no error code";
}

// From start the poll looks for answers for a minute and then rests; after
// an answer has been seen, a request is followed for 15 ticks.
TEST_F(SigningLoop, StartWindowAndRest) {
    EXPECT_TRUE(ops->service_results.timer_enabled());
    tick(60);
    EXPECT_TRUE(ops->service_results.timer_enabled());
    tick();
    EXPECT_FALSE(ops->service_results.timer_enabled());
    EXPECT_TRUE(ops->service_results.service_errors().empty()) << "nothing was asked, nothing is missing";

    send({"D;12;2;11;3", "R;12;4711;0;3;0"});
    EXPECT_TRUE(ops->service_results.timer_enabled());
    serve();
    tick();
    EXPECT_TRUE(ops->service_results.result_seen());
    tick(14);
    EXPECT_TRUE(ops->service_results.timer_enabled());
    tick();
    EXPECT_FALSE(ops->service_results.timer_enabled());
    EXPECT_EQ(ops->service_results.poll_count(), 16);
}

// The receipt on a system printer whose profile asks for the QR code: the
// code read off the printed page is the bill's twelve fiscal fields, and the
// stand-in's --verify accepts it as genuine; one changed digit is not.
TEST_F(SigningLoop, QrCodeOnTheSystemPrinterIsGenuine) {
    if (!tltest::cups_pdf_queue_ready()) GTEST_SKIP() << "CUPS cannot run on this machine";
    ops->printer.attach_system_printer(&system_printer);
    db.execute("update drucker set anschluss = 'PDF', qrcode = '1' where pcnummer = :pc and druckernr = :nr",
               {{"pc", pc}, {"nr", server->settings().receipt_printer_number}});
    db.commit();
    send({"D;12;2;11;3", "D;12;1;40;3", "R;12;4711;0;3;0"});
    const long long receipt_no = db.query_first("select max(belegnr) b from beleg")->integer("b");
    serve();
    tick();
    ops->printer.document_name = "tablinkerfiscal" + std::to_string(::getpid());
    send({});
    const auto pdf = tltest::wait_for_pdf(ops->printer.document_name);
    ASSERT_FALSE(pdf.empty());
    const std::string decoded = tltest::decode_qr_codes(pdf, dir.path());
    EXPECT_EQ(decoded, tl::fiscal_qr_content(tl::read_fiscal_data(db, receipt_no, 0)));
    EXPECT_EQ(std::count(decoded.begin(), decoded.end(), ';'), 11);

    const auto verify = [&](const std::string& content) {
        return tltest::run("cd '" + dir.path().string() + "' && '" SIGNHOST_BINARY "' --verify '" + content + "'; echo rc=$?");
    };
    EXPECT_EQ(verify(decoded), tl::win1252_to_utf8("Signatur gültig\nrc=0\n"));
    std::string changed = decoded;
    const auto amount = changed.find(";Beleg^15.10_");
    ASSERT_NE(amount, std::string::npos) << decoded;
    changed[amount + 8] = '6';  // 16.10
    EXPECT_EQ(verify(changed), tl::win1252_to_utf8("Signatur ungültig\nrc=1\n"));
    std::filesystem::remove(pdf);
}

}  // namespace
