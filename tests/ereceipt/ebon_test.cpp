// The e-receipt finish against a real SFTP server: OpenSSH's sshd on a
// loopback port with a password account (tests/support/sftp_server.h). The
// uploads are read back as a person would: pdftotext for the PDF, zbarimg
// for the QR image, the hand-shake row in the database, the trace.
#include "ereceipt/ebon.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ereceipt/ebon_names.h"
#include "ereceipt/qr_image.h"
#include "tests/support/read_back.h"
#include "tests/support/sftp_server.h"
#include "tests/support/till_fixture.h"

namespace tltest {
namespace {

using Lines = std::vector<std::string>;

// Ends with a slash, so the web address at 350 is this prefix, then the remote folder, then the
// PDF name.
constexpr const char* kWebBase = "https://bon.gasthaus-linde.de/";

// True when any trace line holds the text as a substring, so a test can match a fragment of a
// longer line; an empty trace gives false.
bool contains(const Lines& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// Key 7, receipt 1234, split 0 give the key "7-1234-0". The PDF and image names share one base,
// and the remote folder is taken from the e-receipt key alone.
TEST(EbonNames, KeyBase64NamesFolderAndAddress) {
    const tl::EbonNames n = tl::ebon_names(7, 1234, 0, kWebBase);
    EXPECT_EQ(n.key, "7-1234-0");
    EXPECT_EQ(n.base, "Ny0xMjM0LTA=");
    EXPECT_EQ(n.pdf_name, "Ny0xMjM0LTA=.pdf");
    EXPECT_EQ(n.image_name, "Ny0xMjM0LTA=.jpg");
    EXPECT_EQ(n.remote_folder, "ebon/7/");
    EXPECT_EQ(n.web_address, "https://bon.gasthaus-linde.de/ebon/7/Ny0xMjM0LTA=.pdf");
    // With an empty web base the base name comes out the same as it would with one, so the names
    // never depend on the web address.
    EXPECT_EQ(tl::ebon_names(4711, 17, 2, "").base, "NDcxMS0xNy0y");
}

// Digits and "-" never give a "/" in Base64 (it needs six set bits in a
// row), so the rule is shown on texts that do.
TEST(EbonNames, SlashOfBase64BecomesDashPlusAndPaddingStay) {
    // These inputs are picked so that their encoding holds the characters the rule touches: the
    // dash in place of the slash, a kept "+" and "=" padding.
    EXPECT_EQ(tl::ebon_base_name("???"), "Pz8-");
    EXPECT_EQ(tl::ebon_base_name("\xFB\xFF"), "+-8=");
    // Sweeps 99 keys against four receipt numbers of different lengths with split 3, 396 names in
    // all, and checks that none holds a slash.
    for (long long key = 1; key <= 99; ++key)
        for (long long receipt : {1LL, 9LL, 99999LL, 1234567LL})
            EXPECT_EQ(tl::ebon_names(key, receipt, 3, "").base.find('/'), std::string::npos);
}

TEST(EbonNames, BaseNameReadsBackToItsReceipt) {
    // The reverse of ebon_names: the base name splits back into key, receipt and split numbers.
    const auto k = tl::parse_ebon_base("Ny0xMjM0LTA=");
    ASSERT_TRUE(k);
    EXPECT_EQ(k->ebon_key, 7);
    EXPECT_EQ(k->receipt_no, 1234);
    EXPECT_EQ(k->split_no, 0);
    for (const char* other : {"", "Pz8-", "abc", "Ny0xMjM0LTA", "re"}) EXPECT_FALSE(tl::parse_ebon_base(other)) << other;
}

TEST(EbonQr, ImageIs150PixelsAndReadsBackAsTheAddress) {
    TempDir dir;
    const std::string address = tl::ebon_names(7, 1234, 0, kWebBase).web_address;
    ASSERT_TRUE(tl::save_ebon_qr(address, dir / "qr.jpg"));
    const std::string bytes = read_file(dir / "qr.jpg");
    ASSERT_GT(bytes.size(), 3u);
    // FF D8 FF is the JPEG start-of-image marker, so the file is a real JPEG and not merely named
    // like one.
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF") << "a real JPEG";
    EXPECT_NE(run("file '" + (dir / "qr.jpg").string() + "'").find("150x150"), std::string::npos);
    // zbarimg --raw prints the decoded payload plus a newline, hence the "\n".
    EXPECT_EQ(run("zbarimg -q --raw '" + (dir / "qr.jpg").string() + "'"), address + "\n");
}

class EbonTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        // Tests are skipped, not failed, where sshd cannot be run. Only ebon/7 exists on the
        // server, which the "remote folder missing" case below relies on.
        if (!server.available()) GTEST_SKIP() << server.unavailable();
        server.make_folder("ebon/7");
        ASSERT_TRUE(server.start()) << server.log();
        config.values["ebon.sftp_host"] = "127.0.0.1";
        config.values["ebon.sftp_port"] = std::to_string(server.port());
        config.values["ebon.sftp_user"] = SftpServer::kUser;
        config.values["ebon.sftp_password"] = SftpServer::kPassword;
        config.values["ebon.web_base"] = kWebBase;
        // The hand-shake row for key 7 starts at '+'. receipt() sets it to '-', and only a
        // finished upload sets it back.
        db.execute("insert into ebonready (lizenznr, status, belegnr, splittnr, ebonon) values ('7', '+', 0, 0, '0')");
        db.commit();
        ebon = std::make_unique<tl::Ebon>(ctx);
        // Zero makes a failed upload due again on the very next poll, so the retry tests need no
        // waiting.
        ebon->retry_seconds = 0;
    }
    void TearDown() override {
        ebon.reset();
        ContextTest::TearDown();
    }
    // The hand-shake start of the dispatcher and the receipt's lines on the
    // page, then the finish.
    void receipt(long long ebon_key, long long receipt_no, const Lines& lines = {"Gasthaus Zur Linde", "Summe EUR : 5,00"}) {
        // Does what the dispatcher does before a guest receipt: the row goes to '-' with the
        // receipt number and ebonon '1'. The dispatch and till fields are then set, and these
        // supply the key, receipt and split that the finish names its files after.
        db.execute("update ebonready set status = '-', belegnr = :b, splittnr = 0, ebonon = '1' where lizenznr = :k",
                   {{"b", receipt_no}, {"k", std::to_string(ebon_key)}});
        db.commit();
        dispatch.ebon_key = ebon_key;
        dispatch.ebon_mode = true;
        till.bill_receipt_no = receipt_no;
        till.bill_split_no = 0;
        for (const auto& l : lines) ebon->line(l);
        // Returns before the upload is done; see the hanging-server test further down.
        ebon->finish();
    }
    // Polls as the server does until every upload has come back.
    void settle() {
        // Waits at most 3000 × 10 ms = 30 s. The last poll collects the result of an upload that
        // came back during the final sleep.
        for (int i = 0; i < 3000 && !ebon->idle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ebon->poll();
    }
    std::string status(const std::string& key = "7") {
        // Commits first so the read sees rows written by the upload's poll. A missing row gives
        // "", which is the expected status for key 0.
        db.commit();
        auto row = db.query_first("select status from ebonready where lizenznr = :k", {{"k", key}});
        return row ? row->text("status") : "";
    }
    fs::path remote(const std::string& name) { return server.home() / "ebon" / "7" / name; }

    SftpServer server;
    std::unique_ptr<tl::Ebon> ebon;
};

TEST_F(EbonTest, UploadsPdfAndQrImageUnderTheBase64NamesAndMarksTheHandShake) {
    receipt(7, 1234, {"Gasthaus Zur Linde", "  2 Pils 0,5l   3,50   7,00", "Summe EUR :   7,00"});
    // Still '-' straight after the finish: '+' is written only once both files are on the server.
    EXPECT_EQ(status(), "-") << "marked only when the files are there";
    settle();
    const Lines trace = take_trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "E-Bon fertig") << ::testing::PrintToString(trace) << server.log();
    EXPECT_TRUE(contains(trace, "zum ersten Mal verbunden")) << "the first key is trusted and said so";
    // The first connection writes the server's key to known_hosts, and the changed-key test below
    // depends on that.
    EXPECT_TRUE(fs::exists(dir / "known_hosts"));
    EXPECT_EQ(status(), "+");

    const fs::path pdf = remote("Ny0xMjM0LTA=.pdf");
    const fs::path jpg = remote("Ny0xMjM0LTA=.jpg");
    ASSERT_TRUE(fs::exists(pdf));
    ASSERT_TRUE(fs::exists(jpg));
    // The uploaded files are byte for byte the local re.pdf and qr.jpg.
    EXPECT_EQ(read_file(pdf), read_file(dir / "ebon" / "re.pdf"));
    EXPECT_EQ(read_file(jpg), read_file(dir / "ebon" / "qr.jpg"));
    const std::string text = run("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_NE(text.find("Gasthaus Zur Linde"), std::string::npos) << text;
    EXPECT_NE(text.find("Pils 0,5l"), std::string::npos) << text;
    EXPECT_EQ(run("zbarimg -q --raw '" + jpg.string() + "'"),
              "https://bon.gasthaus-linde.de/ebon/7/Ny0xMjM0LTA=.pdf\n");
    EXPECT_EQ(ebon->pending(), 0u);
    // The copy kept under ebon/7 for retries is removed once the upload succeeds.
    EXPECT_FALSE(fs::exists(dir / "ebon" / "7" / "Ny0xMjM0LTA=.pdf")) << "the kept copy goes once uploaded";
}

TEST_F(EbonTest, SecondReceiptOverwritesTheLocalFilesAndUploadsUnderNewNames) {
    receipt(7, 1234, {"Erster Bon"});
    settle();
    // qr.jpg is kept to show that the second receipt overwrites the local image with its own
    // address.
    const std::string first_qr = read_file(dir / "ebon" / "qr.jpg");
    receipt(7, 1235, {"Zweiter Bon"});
    settle();
    EXPECT_EQ(status(), "+");
    const std::string local = run("pdftotext '" + (dir / "ebon" / "re.pdf").string() + "' -");
    EXPECT_NE(local.find("Zweiter Bon"), std::string::npos);
    EXPECT_EQ(local.find("Erster Bon"), std::string::npos);
    EXPECT_NE(read_file(dir / "ebon" / "qr.jpg"), first_qr);
    const std::string second = tl::ebon_names(7, 1235, 0, "").base;
    EXPECT_NE(second, "Ny0xMjM0LTA=");
    EXPECT_NE(run("pdftotext '" + remote(second + ".pdf").string() + "' -").find("Zweiter Bon"), std::string::npos);
    // Remotely both receipts stay, each under its own base name.
    EXPECT_NE(run("pdftotext '" + remote("Ny0xMjM0LTA=.pdf").string() + "' -").find("Erster Bon"), std::string::npos);
    EXPECT_TRUE(fs::exists(remote(second + ".jpg")));
}

TEST_F(EbonTest, RefusedLoginTracesTheLoginLineAndLeavesTheHandShakeOpen) {
    config.values["ebon.sftp_password"] = "falsch";
    receipt(7, 1234);
    settle();
    const Lines trace = take_trace();
    EXPECT_TRUE(contains(trace, "Fehler bei Login SFTP-Server")) << ::testing::PrintToString(trace);
    EXPECT_FALSE(contains(trace, "E-Bon fertig"));
    EXPECT_EQ(status(), "-");
    EXPECT_FALSE(fs::exists(remote("Ny0xMjM0LTA=.pdf")));
    // A refused login counts as a failed upload: the receipt stays pending and the row stays '-'.
    EXPECT_EQ(ebon->pending(), 1u) << "kept for a retry";
}

TEST_F(EbonTest, ChangedHostKeyRefusesTheUpload) {
    receipt(7, 1234);
    settle();
    ASSERT_EQ(status(), "+");
    const std::string known = read_file(dir / "known_hosts");
    take_trace();
    // A new host key and a restart. The second upload must be refused, and known_hosts must keep
    // the first key.
    server.new_host_key();
    ASSERT_TRUE(server.start());
    receipt(7, 1235);
    settle();
    const Lines trace = take_trace();
    EXPECT_TRUE(contains(trace, "passt nicht zu known_hosts, E-Bon nicht hochgeladen")) << ::testing::PrintToString(trace);
    EXPECT_FALSE(contains(trace, "E-Bon fertig"));
    EXPECT_EQ(status(), "-");
    EXPECT_FALSE(fs::exists(remote(tl::ebon_names(7, 1235, 0, "").pdf_name)));
    EXPECT_EQ(read_file(dir / "known_hosts"), known) << "the stored key is not replaced";
}

// A failed upload is kept and tried again on a later poll; '+' comes only
// with the files on the server.
TEST_F(EbonTest, UploadToAStoppedServerIsRetriedAndSucceedsOnceItRunsAgain) {
    server.stop();
    receipt(7, 1234);
    settle();
    Lines trace = take_trace();
    ASSERT_FALSE(trace.empty());
    // Either wording of the connect failure is accepted.
    EXPECT_TRUE(contains(trace, "Connection refused") || contains(trace, "connect")) << ::testing::PrintToString(trace);
    EXPECT_FALSE(contains(trace, "E-Bon fertig"));
    EXPECT_EQ(status(), "-");
    // The failed upload leaves both files in ebon/7 under the base names; these are what a retry
    // sends.
    EXPECT_TRUE(fs::exists(dir / "ebon" / "7" / "Ny0xMjM0LTA=.pdf"));
    EXPECT_TRUE(fs::exists(dir / "ebon" / "7" / "Ny0xMjM0LTA=.jpg"));

    ASSERT_TRUE(server.start());
    // With retry_seconds 0 this poll starts the retry at once.
    ebon->poll();  // the retry is due
    settle();
    trace = take_trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "E-Bon fertig");
    EXPECT_EQ(status(), "+");
    EXPECT_TRUE(fs::exists(remote("Ny0xMjM0LTA=.pdf")));
    EXPECT_EQ(ebon->pending(), 0u);
}

TEST_F(EbonTest, RetriesAreBoundedAndTheFilesStay) {
    server.stop();
    // Two attempts: one started by the finish and one by the poll at 538. The poll at 543 must
    // start no third.
    ebon->max_attempts = 2;
    receipt(7, 1234);
    settle();
    ebon->poll();
    settle();
    const Lines trace = take_trace();
    EXPECT_TRUE(contains(trace, "E-Bon 7-1234-0 nach 2 Versuchen nicht hochgeladen, bleibt in ebon/7"))
        << ::testing::PrintToString(trace);
    ebon->poll();
    EXPECT_TRUE(ebon->idle()) << "no third try";
    EXPECT_EQ(status(), "-");
    EXPECT_TRUE(fs::exists(dir / "ebon" / "7" / "Ny0xMjM0LTA=.pdf"));
}

// The kept files outlive the server: after a restart they are uploaded.
TEST_F(EbonTest, FilesLeftByAnEarlierRunAreUploadedAfterARestart) {
    server.stop();
    receipt(7, 1234);
    settle();
    // Destroying the Ebon while its receipt is pending leaves only the files in ebon/7. A fresh
    // instance's poll picks them up and marks the row.
    ebon.reset();
    ASSERT_TRUE(server.start());
    ebon = std::make_unique<tl::Ebon>(ctx);
    ebon->poll();
    settle();
    EXPECT_EQ(status(), "+");
    EXPECT_TRUE(fs::exists(remote("Ny0xMjM0LTA=.jpg")));
}

// A late retry must not mark the row of a newer receipt of the same tablet.
TEST_F(EbonTest, LateUploadDoesNotMarkTheNextReceiptOfTheRow) {
    server.stop();
    receipt(7, 1234);
    settle();
    // The row now points at receipt 1300. The late upload of 1234 still puts its files on the
    // server, but it must leave the newer row at '-'.
    db.execute("update ebonready set belegnr = 1300 where lizenznr = '7'");
    db.commit();
    ASSERT_TRUE(server.start());
    ebon->poll();
    settle();
    EXPECT_TRUE(fs::exists(remote("Ny0xMjM0LTA=.pdf")));
    EXPECT_EQ(status(), "-");
}

// While a console operation holds its unit of work open, the finished
// upload waits: '+' is not written into a unit that may still be undone.
TEST_F(EbonTest, FinishedUploadWaitsForAnOpenConsoleUnit) {
    receipt(7, 1234);
    {
        // An open unit of work on the same database: the upload completes during settle, but '+'
        // waits, and it is written only by the poll after the rollback.
        db::UnitOfWork console(db);
        settle();
        EXPECT_FALSE(contains(take_trace(), "E-Bon fertig"));
        console.rollback();
    }
    ebon->poll();
    EXPECT_EQ(take_trace().back(), "E-Bon fertig");
    EXPECT_EQ(status(), "+");
}

// The same receipt made again while its first upload is still out: one
// hand-shake, the files of the second making on the server.
TEST_F(EbonTest, SameReceiptMadeAgainWhileItsUploadIsOut) {
    receipt(7, 1234, {"Erster Druck"});
    // The same receipt number again while the first upload may still be out. settle() runs twice
    // so that any upload following the first one also comes back.
    receipt(7, 1234, {"Zweiter Druck"});
    settle();
    settle();
    const Lines trace = take_trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "E-Bon fertig"), 1) << ::testing::PrintToString(trace);
    EXPECT_EQ(status(), "+");
    // The server holds the second making, and only one "E-Bon fertig" marks the row.
    EXPECT_NE(run("pdftotext '" + remote("Ny0xMjM0LTA=.pdf").string() + "' -").find("Zweiter Druck"), std::string::npos);
    EXPECT_EQ(ebon->pending(), 0u);
}

TEST_F(EbonTest, BadSettingsAndFailuresGiveAClearTraceLineAndLeaveTheRowOpen) {
    struct Case {
        std::string what;
        std::function<void()> arrange;
        long long ebon_key;
        std::string trace;
    };
    // Each case changes one setting, row or file, and must produce its own trace line, leave the
    // row at '-' and never reach "E-Bon fertig".
    const std::vector<Case> cases = {
        {"host that does not resolve", [&] { config.values["ebon.sftp_host"] = "bon.nirgendwo.invalid"; }, 7,
         "bon.nirgendwo.invalid"},
        {"remote folder missing", [&] { db.execute("insert into ebonready values ('9', '+', 0, 0, '0')"); }, 9,
         "SFTP server: No such file"},
        {"no sftp host", [&] { config.values.erase("ebon.sftp_host"); }, 7,
         "E-Bon: kein SFTP-Server (ebon.sftp_host in tablinker.conf), E-Bon bleibt in ebon/re.pdf"},
        {"no web base", [&] { config.values.erase("ebon.web_base"); }, 7,
         "E-Bon: keine Web-Adresse (ebon.web_base in tablinker.conf), E-Bon bleibt in ebon/re.pdf"},
        {"key 0", [] {}, 0, "E-Bon: kein gültiger E-Bon-Schlüssel (0), E-Bon bleibt in ebon/re.pdf"},
        {"full disk", [&] {
             fs::create_directories(dir / "ebon");
             // A link to /dev/full makes writing re.pdf fail with ENOSPC, the "No space left on
             // device" text in the expected trace line.
             fs::create_symlink("/dev/full", dir / "ebon" / "re.pdf");
         }, 7, "E-Bon: ebon/re.pdf nicht geschrieben: No space left on device"},
        {"ebon is a file", [&] { write_file(dir / "ebon", "kein Ordner"); }, 7, "E-Bon: Ordner ebon nicht angelegt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto saved = config.values;
        // Clears what the previous case left, such as the /dev/full link or the plain file named
        // ebon, before this case arranges its own.
        fs::remove_all(dir / "ebon");
        db.commit();
        c.arrange();
        db.commit();
        // A fresh Ebon per case, so it starts with the settings just changed and with no pending
        // upload from the case before.
        ebon = std::make_unique<tl::Ebon>(ctx);
        receipt(c.ebon_key, 1234);
        settle();
        const Lines trace = take_trace();
        EXPECT_TRUE(contains(trace, c.trace)) << ::testing::PrintToString(trace);
        EXPECT_FALSE(contains(trace, "E-Bon fertig"));
        // Key 0 has no hand-shake row, so status() gives "" there.
        EXPECT_EQ(status(std::to_string(c.ebon_key)), c.ebon_key == 0 ? "" : "-");
        // Restores the settings the case changed; database rows added by a case are not removed.
        config.values = saved;
    }
}

TEST_F(EbonTest, WebBaseWithoutTrailingSlashGetsIt) {
    // The missing slash is added and traced, and the upload still finishes. The QR code read from
    // qr.jpg shows the corrected address.
    config.values["ebon.web_base"] = "https://bon.gasthaus-linde.de";
    receipt(7, 1234);
    settle();
    const Lines trace = take_trace();
    EXPECT_TRUE(contains(trace, "E-Bon: ebon.web_base endet nicht mit \"/\", \"/\" angehängt"));
    EXPECT_EQ(trace.back(), "E-Bon fertig");
    EXPECT_EQ(run("zbarimg -q --raw '" + (dir / "ebon" / "qr.jpg").string() + "'"),
              "https://bon.gasthaus-linde.de/ebon/7/Ny0xMjM0LTA=.pdf\n");
}

// The finish returns at once; the upload waits on a server that accepted
// the connection and never answers, and comes back with the library's text.
TEST_F(EbonTest, HangingServerDoesNotHoldTheFinish) {
    SilentServer silent;
    config.values["ebon.sftp_port"] = std::to_string(silent.port());
    receipt(7, 1234);
    // The silent server has accepted the connection but never answers. The finish has already
    // returned while the upload is still waiting.
    EXPECT_FALSE(ebon->idle()) << "the upload is still waiting when the finish is done";
    settle();
    const Lines trace = take_trace();
    EXPECT_FALSE(trace.empty());
    EXPECT_FALSE(contains(trace, "E-Bon fertig"));
    EXPECT_EQ(status(), "-");
}

// The server goes silent in the middle of the conversation: the call that
// waits is cut after the idle time-out by the server's poll, the upload
// fails with the library's text and the receipt waits for its retry.
TEST_F(EbonTest, ServerSilentInTheMiddleOfTheConversationIsCutAfterTheIdleTimeOut) {
    // Keeps the failed upload from being retried while the test watches, so pending stays 1.
    ebon->retry_seconds = 3600;
    server.silent_sftp();
    ASSERT_TRUE(server.start());
    receipt(7, 1234);
    // Polls inside the loop, unlike settle(), because the poll cuts the waiting call after the 10
    // s idle time-out. The 4000 × 10 ms = 40 s limit leaves room beyond that.
    for (int i = 0; i < 4000 && !ebon->idle(); ++i) {
        ebon->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ebon->idle()) << "the upload came back";
    ebon->poll();
    const Lines trace = take_trace();
    ASSERT_GE(trace.size(), 2u);
    // The time-out line is second to last in the trace; per the test's own comment, the library's
    // error text follows it.
    EXPECT_EQ(trace[trace.size() - 2], "E-Bon: SFTP-Server antwortet seit 10 s nicht, Verbindung getrennt")
        << ::testing::PrintToString(trace);
    EXPECT_FALSE(contains(trace, "E-Bon fertig")) << ::testing::PrintToString(trace);
    EXPECT_EQ(status(), "-");
    EXPECT_EQ(ebon->pending(), 1u);
}

}  // namespace
}  // namespace tltest
