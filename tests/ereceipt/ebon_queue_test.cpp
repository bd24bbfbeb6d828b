// E-receipts through the job queue as the tablets send them: an R message
// with the e-receipt switch makes the guest receipt a PDF, the finish
// uploads it to OpenSSH's sshd on loopback, and the queue goes on booking
// while an upload waits on a slow server.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ereceipt/ebon.h"
#include "ereceipt/ebon_names.h"
#include "tests/support/queue_fixture.h"
#include "tests/support/read_back.h"
#include "tests/support/sftp_server.h"

namespace tltest {
namespace {

using Lines = std::vector<std::string>;

class EbonQueueTest : public QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        if (!sftp.available()) GTEST_SKIP() << sftp.unavailable();
        sftp.make_folder("ebon/7");
        ASSERT_TRUE(sftp.start()) << sftp.log();
        config.values["ebon.sftp_host"] = "127.0.0.1";
        config.values["ebon.sftp_port"] = std::to_string(sftp.port());
        config.values["ebon.sftp_user"] = SftpServer::kUser;
        config.values["ebon.sftp_password"] = SftpServer::kPassword;
        config.values["ebon.web_base"] = "https://bon.gasthaus-linde.de/";
        db.execute("insert into ebonready (lizenznr, status, belegnr, splittnr, ebonon) values ('7', '+', 0, 0, '0')");
        db.commit();
        ebon = std::make_unique<tl::Ebon>(ctx);
        printer->attach_ereceipt_page(ebon.get());
    }
    void TearDown() override {
        ebon.reset();
        QueueTest::TearDown();
    }
    // One tick of the server: the queue's batch, then the uploads that came back.
    void tick() {
        queue->poll();
        ebon->poll();
    }
    void settle() {
        for (int i = 0; i < 3000 && !ebon->idle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ebon->poll();
    }
    std::string status() {
        relay.commit();
        return relay.query_first("select status from ebonready where lizenznr = '7'")->text("status");
    }
    // Table 12 orders a Pils and pays with the e-receipt switch; the path
    // its PDF has on the SFTP server.
    fs::path pils_as_ereceipt() {
        post({"D;12;2;11;3", "B;12;;;3"});
        tick();
        const long long beleg = open_receipt(12);
        post({"R;12;7;B;3;1"});
        tick();
        settle();
        return sftp.home() / "ebon" / "7" / tl::ebon_names(7, beleg, 0, "").pdf_name;
    }
    long long open_receipt(int table) {
        relay.commit();
        return relay.query_first("select belegnr from tisch where tischnr = :t", {{"t", table}})->integer("belegnr");
    }

    SftpServer sftp;
    std::unique_ptr<tl::Ebon> ebon;
};

TEST_F(EbonQueueTest, SettleMessageWithTheSwitchUploadsTheReceiptAndMarksTheHandShake) {
    post({"D;12;2;11;3", "D;12;1;40;3", "B;12;;;3"});
    tick();
    const long long beleg = open_receipt(12);
    take_printed_lines(dir / "bon.txt");
    post({"R;12;7;B;3;1"});
    tick();
    EXPECT_EQ(status(), "-");
    settle();

    EXPECT_TRUE(printed_lines(dir / "bon.txt").empty()) << "no paper for an e-receipt";
    const tl::EbonNames names = tl::ebon_names(7, beleg, 0, "https://bon.gasthaus-linde.de/");
    const fs::path pdf = sftp.home() / "ebon" / "7" / names.pdf_name;
    const fs::path jpg = sftp.home() / "ebon" / "7" / names.image_name;
    ASSERT_TRUE(fs::exists(pdf)) << ::testing::PrintToString(take_trace());
    ASSERT_TRUE(fs::exists(jpg));
    const std::string text = run("pdftotext -layout '" + pdf.string() + "' -");
    for (const char* expected : {"Pils 0,5l", "Tomatensuppe", "Summe EUR : 15,10", "TSE wurde deaktiviert"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(run("zbarimg -q --raw '" + jpg.string() + "'"), names.web_address + "\n");
    EXPECT_EQ(status(), "+");
    const Lines trace = take_trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "E-Bon fertig");
}

// The printer switch is about paper: with it off the e-receipt still has
// the bill's lines.
TEST_F(EbonQueueTest, PrinterSwitchedOffStillMakesTheEreceipt) {
    settings.printer_on = "0";
    const fs::path pdf = pils_as_ereceipt();
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_NE(run("pdftotext '" + pdf.string() + "' -").find("Pils 0,5l"), std::string::npos);
    EXPECT_EQ(status(), "+");
}

// A server that accepts the connection and never answers holds the upload
// for the connect time-out; meanwhile the tablets' jobs are booked.
TEST_F(EbonQueueTest, TabletJobsAreBookedWhileAnUploadWaitsOnAServerThatNeverAnswers) {
    SilentServer silent;
    config.values["ebon.sftp_port"] = std::to_string(silent.port());
    post({"D;12;2;11;3", "B;12;;;3"});
    tick();
    post({"R;12;7;B;3;1"});
    tick();
    ASSERT_FALSE(ebon->idle());
    post({"D;5;1;11;1", "D;5;2;40;1"});
    tick();
    EXPECT_FALSE(ebon->idle()) << "the upload is still waiting";
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(booked(5, "11"), 1);
    EXPECT_EQ(booked(5, "40"), 2);
    settle();
    const Lines trace = take_trace();
    EXPECT_FALSE(trace.empty());
    EXPECT_NE(std::find_if(trace.begin(), trace.end(), [](const std::string& l) { return l.find("Timeout") != std::string::npos || l.find("timeout") != std::string::npos; }), trace.end())
        << ::testing::PrintToString(trace);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "E-Bon fertig"), 0);
    EXPECT_EQ(status(), "-");
}

// An e-receipt abandoned by an error in the middle leaves no line on the
// next guest's page.
TEST_F(EbonQueueTest, LinesOfAnAbandonedEreceiptDoNotReachTheNextOne) {
    ebon->line("Rest eines abgebrochenen Bons");
    const fs::path pdf = pils_as_ereceipt();
    ASSERT_TRUE(fs::exists(pdf));
    const std::string text = run("pdftotext '" + pdf.string() + "' -");
    EXPECT_EQ(text.find("abgebrochenen"), std::string::npos) << text;
    EXPECT_NE(text.find("Pils 0,5l"), std::string::npos);
}

// A hand-shake row whose key is no number: the receipt still becomes a PDF
// in ebon/, nothing is uploaded, and the trace says why.
TEST_F(EbonQueueTest, HandShakeKeyWithLettersKeepsThePdfAndSaysWhy) {
    post({"D;12;1;11;3", "B;12;;;3"});
    tick();
    const long long beleg = open_receipt(12);
    post({"R;12;7;B;3;0"});
    tick();
    const auto paper = take_printed_lines(dir / "bon.txt");
    ASSERT_FALSE(paper.empty());
    relay.execute("update ebonready set lizenznr = '7a', ebonon = '1' where lizenznr = '7'");
    relay.commit();
    take_trace();
    post({"C;12;" + std::to_string(beleg) + ";0;3;7"});
    tick();
    settle();
    const Lines trace = take_trace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "E-Bon: kein gültiger E-Bon-Schlüssel (0), E-Bon bleibt in ebon/re.pdf"),
              trace.end())
        << ::testing::PrintToString(trace);
    EXPECT_NE(run("pdftotext '" + (dir / "ebon" / "re.pdf").string() + "' -").find("Pils 0,5l"), std::string::npos);
    EXPECT_TRUE(printed_lines(dir / "bon.txt").empty());
    EXPECT_TRUE(fs::is_empty(sftp.home() / "ebon" / "7"));
}

}  // namespace
}  // namespace tltest
