// The e-receipt end to end: the real tablinker binary, headless, with the
// SFTP account of a real sshd on loopback in its tablinker.conf; the relay's
// R message with the e-receipt switch ends as a PDF and a QR image on the
// server, the hand-shake row at '+' and "E-Bon fertig" in the trace.
#include <gtest/gtest.h>

#include <fstream>

#include "db/database.h"
#include "ereceipt/ebon_names.h"
#include "tests/support/fixture.h"
#include "tests/support/read_back.h"
#include "tests/support/server_process.h"
#include "tests/support/sftp_server.h"
#include "tools/dev_data.h"

namespace {

namespace fs = std::filesystem;

// The same prefix goes into the server's settings and into ebon_names below, so the expected file
// names and QR content come from exactly what the server was given.
constexpr const char* kWebBase = "https://bon.gasthaus-linde.de/";

// SetUp order matters: the SFTP server and its folder exist, the database and settings are
// written, and the hand-shake row is committed, all before the binary starts.
class EbonRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips instead of failing when no local sshd can be run.
        if (!sftp.available()) GTEST_SKIP() << sftp.unavailable();
        // The folder matches licence '7' of the hand-shake row; the uploaded PDF and image are
        // looked for under ebon/7.
        sftp.make_folder("ebon/7");
        ASSERT_TRUE(sftp.start()) << sftp.log();
        db_path = tltest::fresh_database(dir / "korvex.fdb", true);
        tl::devdata::write_demo_station_files(dir.path().string());
        // Appends, so settings already in the file are kept; the temporary stream is closed at the
        // end of the statement, before the server reads the file.
        std::ofstream(dir / "tablinker.conf", std::ios::app)
            << "ebon.sftp_host=127.0.0.1\n"
            << "ebon.sftp_port=" << sftp.port() << "\n"
            << "ebon.sftp_user=" << tltest::SftpServer::kUser << "\n"
            << "ebon.sftp_password=" << tltest::SftpServer::kPassword << "\n"
            << "ebon.web_base=" << kWebBase << "\n";
        relay.set_name(db_path);
        relay.open();
        // This row is the one status() reads; the test later waits for its status to be '+'.
        relay.execute("insert into ebonready (lizenznr, status, belegnr, splittnr, ebonon) values ('7', '+', 0, 0, '0')");
        relay.commit();
        server = std::make_unique<tltest::ServerProcess>(TABLINKER_BINARY, dir.path(), runtime.path() / "run", "server");
        // Start is judged by the server's own log-book line, not just by a live process, so jobs
        // posted afterwards meet a running poll.
        ASSERT_TRUE(tltest::eventually([&] {
            return server->running() &&
                   count("select count(*) anzahl from logbuch where text starting with 'Start PDA-Server'") >= 1;
        })) << server->err();
    }
    void TearDown() override {
        server.reset();
        relay.close();
    }
    // Each message becomes one job with an id from the netjobid generator, all in one commit; the
    // wait ends only when the server has taken every job, or fails after 20 s.
    void post(const std::vector<std::string>& messages) {
        for (const auto& m : messages)
            relay.execute("insert into netjob (jobid, puffer) values (:jobid, :puffer)",
                          {{"jobid", relay.generator("netjobid")}, {"puffer", m}});
        relay.commit();
        ASSERT_TRUE(tltest::eventually([&] { return count("select count(*) anzahl from netjob") == 0; }, 20))
            << server->err();
    }
    // Commits first so the query runs in a fresh transaction and sees what the server committed
    // since; the query must name its value anzahl.
    double count(const std::string& sql, const db::Params& params = {}) {
        relay.commit();
        return relay.scalar(sql, params, "anzahl");
    }
    // Dereferences the first row without a check, so the licence 7 row must exist.
    std::string status() {
        relay.commit();
        return relay.query_first("select status from ebonready where lizenznr = '7'")->text("status");
    }

    tltest::SftpServer sftp;
    tltest::TempDir dir;
    tltest::TempDir runtime;
    std::string db_path;
    db::Database relay;
    std::unique_ptr<tltest::ServerProcess> server;
};

TEST_F(EbonRun, SettleMessageWithTheSwitchEndsOnTheWebServer) {
    post({"D;12;2;11;3", "D;12;1;40;3", "B;12;;;3"});
    // belegnr is selected under the alias anzahl so count can read it; it is read before settling.
    const long long beleg = static_cast<long long>(count("select belegnr anzahl from tisch where tischnr = 12"));
    // A snapshot of the receipt printer file, compared at the end to show the e-receipt printed
    // nothing on paper.
    const auto paper = tltest::printed_lines(dir / "bondrucker.txt");
    // Unlike the R messages of the till test, the last field here is 1.
    post({"R;12;7;B;3;1"});
    ASSERT_TRUE(tltest::eventually([&] { return status() == "+"; }, 30)) << server->out() << sftp.log();

    // Names come from licence 7, the receipt number read above, split 0 and the same web base.
    const tl::EbonNames names = tl::ebon_names(7, beleg, 0, kWebBase);
    const fs::path pdf = sftp.home() / "ebon" / "7" / names.pdf_name;
    const fs::path jpg = sftp.home() / "ebon" / "7" / names.image_name;
    ASSERT_TRUE(fs::exists(pdf));
    ASSERT_TRUE(fs::exists(jpg));
    // -layout keeps the column spacing, which "Tisch:    12" depends on.
    const std::string text = tltest::run("pdftotext -layout '" + pdf.string() + "' -");
    for (const char* expected : {"Pils 0,5l", "Tomatensuppe", "Summe EUR :", "Tisch:    12"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // zbarimg --raw prints the decoded text and a newline, hence the added "\n".
    EXPECT_EQ(tltest::run("zbarimg -q --raw '" + jpg.string() + "'"), names.web_address + "\n");
    // The uploaded PDF must equal, byte for byte, the copy the server keeps at ebon/re.pdf in its
    // working directory.
    EXPECT_EQ(tltest::read_file(pdf), tltest::read_file(dir / "ebon" / "re.pdf"));
    EXPECT_EQ(tltest::printed_lines(dir / "bondrucker.txt"), paper) << "no paper for an e-receipt";

    // The trace (standard output of a headless run) ends the e-receipt with
    // "E-Bon fertig", after the first-connection note about the host key.
    ASSERT_TRUE(tltest::eventually([&] { return server->out().find("E-Bon fertig") != std::string::npos; }, 5));
    const std::string out = server->out();
    const auto known = out.find("zum ersten Mal verbunden");
    EXPECT_NE(known, std::string::npos) << out;
    // If the host-key note is missing, known is npos and this check fails as well.
    EXPECT_LT(known, out.find("E-Bon fertig"));
    EXPECT_TRUE(fs::exists(dir / "known_hosts"));
}

}  // namespace
