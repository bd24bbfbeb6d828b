// The signing-service stand-in: its unit (key pair, identity, signatures
// anyone can check) and its work over the tables job, beleg, bestellung and
// jobready, on its good and its bad days.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "tests/support/fixture.h"
#include "tools/signhost/sign_service.h"
#include "tools/signhost/signing_unit.h"

namespace {

using tltest::TempDir;

// Checks the unit end to end: the base64 key and the point it decodes to, the serial derived from
// that point, keeping the key through its file, and signature checks that must fail on any change.
TEST(SigningUnit, KeyPairIdentityAndSignatures) {
    TempDir dir;
    const signhost::SigningUnit unit(dir / "signhost.key");
    // A 97-byte point fills 33 groups of three bytes, the last one short, so its base64 text is 33
    // × 4 = 132 characters with one padding sign.
    ASSERT_EQ(unit.public_key().size(), 132u);
    const auto point = signhost::base64_decode(unit.public_key());
    ASSERT_TRUE(point);
    // An uncompressed point is the 0x04 prefix followed by two 48-byte coordinates: 1 + 2 × 48 =
    // 97.
    ASSERT_EQ(point->size(), 97u);
    EXPECT_EQ((*point)[0], '\x04') << "uncompressed point";
    unsigned char digest[32];
    // The serial the test expects is SHA-256 over the decoded point bytes, not over the base64
    // text.
    EVP_Digest(point->data(), point->size(), digest, nullptr, EVP_sha256(), nullptr);
    char serial[65];
    // Each snprintf call with size 3 writes two lowercase hex digits and a NUL, and the next call
    // overwrites that NUL; the last one ends the string at serial[64], after 32 × 2 characters.
    for (int i = 0; i < 32; ++i) std::snprintf(serial + 2 * i, 3, "%02x", digest[i]);
    EXPECT_EQ(unit.serial_number(), serial);

    // The same unit after a restart; a new file is a new unit.
    EXPECT_EQ(signhost::SigningUnit(dir / "signhost.key").public_key(), unit.public_key());
    // A unit is bound to its key file: the same path gives the same key again, and a new path
    // makes a new key pair.
    EXPECT_NE(signhost::SigningUnit(dir / "other.key").public_key(), unit.public_key());

    // The message is the QR content without its last two fields, ten fields in all: transaction 1,
    // signature counter 2, and start and finish times 29 seconds apart.
    const std::string message = "V0;KASSE-1;Kassenbeleg-V1;Beleg^4.80_0.00_0.00_0.00_0.00^4.80:Bar;1;2;1765289101;1765289130;"
                                "ecdsa-plain-SHA384;unixTime";
    // 192 hex characters are 96 bytes, r and s of 48 bytes each side by side.
    const std::string hex = unit.sign_hex(message);
    ASSERT_EQ(hex.size(), 192u);
    // verify_signature takes base64, so the hex is converted first; the result is dereferenced
    // without a check, because a fresh signature must convert.
    const std::string b64 = *tl::signature_to_base64(hex);
    EXPECT_TRUE(signhost::verify_signature(message, b64, unit.public_key()));
    std::string changed = message;
    // Only the first "4.80" changes, to "5.80", and one changed digit must make the check fail.
    changed[changed.find("4.80")] = '5';
    EXPECT_FALSE(signhost::verify_signature(changed, b64, unit.public_key()));
    // A valid signature paired with another unit's key must fail as well.
    EXPECT_FALSE(signhost::verify_signature(message, b64, signhost::SigningUnit(dir / "other.key").public_key()));
    // Dropping four base64 characters removes three bytes, so the signature no longer has its full
    // length.
    EXPECT_FALSE(signhost::verify_signature(message, b64.substr(4), unit.public_key()));
    // A key that is no valid base64 point gives false rather than an error.
    EXPECT_FALSE(signhost::verify_signature(message, b64, "abc"));
}

// Content splits only when it has exactly twelve fields: the last two become signature and key,
// and the first ten, with their empty fourth field, stay together as the message; eleven or
// thirteen fields give nothing.
TEST(QrContent, SplitsIntoMessageSignatureAndKey) {
    const auto f = signhost::split_qr_content("V0;K;Kassenbeleg-V1;;1;2;3;4;alg;unixTime;SIG;KEY");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->message, "V0;K;Kassenbeleg-V1;;1;2;3;4;alg;unixTime");
    EXPECT_EQ(f->signature, "SIG");
    EXPECT_EQ(f->public_key, "KEY");
    EXPECT_FALSE(signhost::split_qr_content("V0;K;Kassenbeleg-V1;;1;2;3;4;alg;unixTime;SIG"));
    EXPECT_FALSE(signhost::split_qr_content("V0;K;Kassenbeleg-V1;;1;2;3;4;alg;unixTime;SIG;KEY;X"));
}

// Each test starts from the demo database with signing switched on and receipt 120 ready to sign:
// two positions, a beleg row and the bestellung row of order round 1.
class SignServiceTest : public tltest::DemoDatabaseTest {
protected:
    void SetUp() override {
        DemoDatabaseTest::SetUp();
        db.execute("update tse set tse_aktiv = '1'");
        // Two positions: 2 × 4.80 = 9.60 at 19 % and 1 × 5.50 at 7 %. They fill the first two
        // amount slots of the process data checked below, with total 9.60 + 5.50 = 15.10.
        db.execute(
            "insert into kasseb (kassenr, datum, belegnr, splittnr, bestellnr, posi, artikelnummer, preis, mwst, kassierer, "
            "menge, epreis, text, tischnr, status, zahlart, buart) values (1, '09.12.2026', 120, 0, 1, 1, '11', 9.6, 19, '3', "
            "2, 4.8, 'Pils', 12, '1', 'B', 'U')");
        db.execute(
            "insert into kasseb (kassenr, datum, belegnr, splittnr, bestellnr, posi, artikelnummer, preis, mwst, kassierer, "
            "menge, epreis, text, tischnr, status, zahlart, buart) values (1, '09.12.2026', 120, 0, 1, 2, '40', 5.5, 7, '3', "
            "1, 5.5, 'Suppe', 12, '1', 'B', 'U')");
        db.execute("insert into beleg (belegnr, splittnr, statusb) values (120, 0, '0')");
        db.execute("insert into bestellung (belegnr, bestellnr, statusb) values (120, 1, '0')");
        db.commit();
        // Each service() call builds a new service over this unit and the same state file, so a
        // second call in a test stands for a restarted service.
        unit = std::make_unique<signhost::SigningUnit>(dir / "signhost.key");
    }
    // publish_identity writes the unit's key, serial and algorithm into the tse row, as the first
    // test reads back.
    std::unique_ptr<signhost::SignService> service(signhost::ServiceOptions options = {}) {
        auto s = std::make_unique<signhost::SignService>(db, *unit, dir / "signhost.state", options);
        s->publish_identity();
        return s;
    }
    // Each job is committed at once so the service sees it; pc defaults to station 1.
    void job(long long jobid, int task, long long receipt, long long split, long long order, int pc = 1) {
        db.execute("insert into job (jobid, tasknr, belegnr, splittnr, bestellnr, pcnr) values (:j, :t, :b, :s, :o, :p)",
                   {{"j", jobid}, {"t", task}, {"b", receipt}, {"s", split}, {"o", order}, {"p", pc}});
        db.commit();
    }
    // Answers as "jobid pcnr tasknr belegnr splittnr ergebnis" in jobid order, so whole lists can
    // be compared.
    std::vector<std::string> answers() {
        std::vector<std::string> out;
        for (const auto& r : db.query("select * from jobready order by jobid"))
            out.push_back(r.text("jobid") + " " + r.text("pcnr") + " " + r.text("tasknr") + " " + r.text("belegnr") + " " +
                          r.text("splittnr") + " " + r.text("ergebnis"));
        return out;
    }
    // db.scalar reads the column "anzahl", so every query passed here names its value that way.
    double count(const std::string& sql) { return db.scalar(sql, {}, "anzahl"); }

    // Milliseconds: 1765289130'000 ms is second 1765289130, the finish time expected below, and
    // kNow - 29'000 is second 1765289101, the start.
    static constexpr std::int64_t kNow = 1765289130'000;
    std::unique_ptr<signhost::SigningUnit> unit;
};

TEST_F(SignServiceTest, SignsTheBillAndTheOrderRoundAndAnswers) {
    auto s = service();
    auto tse = db.query_first("select * from tse");
    EXPECT_EQ(tse->text("tse_publickey"), unit->public_key());
    EXPECT_EQ(tse->text("tse_serialnumber"), unit->serial_number());
    EXPECT_EQ(tse->text("tse_hashalgorithmus"), "ecdsa-plain-SHA384");

    job(7, 5, 120, 0, 1);
    // The order round (task 5) 29 s before kNow writes second 1765289101 into bestellung.logtimes,
    // which later becomes the transaction's start.
    EXPECT_EQ(s->run_once(kNow - 29'000), 1);
    EXPECT_EQ(db.query_first("select logtimes from bestellung where belegnr = 120")->text("logtimes"), "1765289101");
    // Job 8 is task 4 and gets no answer row; job 9 comes from station 2 and its answer keeps pcnr
    // 2. run_once still counts both jobs it takes from job.
    job(8, 4, 120, 0, 3);
    job(9, 1, 120, 0, 0, 2);
    EXPECT_EQ(s->run_once(kNow), 2);
    EXPECT_EQ(answers(), (std::vector<std::string>{"7 1 5 120 0 0", "9 2 1 120 0 0"})) << "task 4 is not answered";
    EXPECT_EQ(count("select count(*) anzahl from job"), 0);

    const tl::FiscalData d = tl::read_fiscal_data(db, 120, 0);
    EXPECT_EQ(d.raw_signature.size(), 192u);
    EXPECT_EQ(d.transaction_number, 1);
    // Three signatures so far: order round, cancellation and bill, all in transaction 1.
    EXPECT_EQ(d.signature_counter, 3) << "order round, cancellation, bill";
    EXPECT_EQ(d.start_time, "1765289101");
    EXPECT_EQ(d.finish_time, "1765289130");
    EXPECT_EQ(d.process_data, "Beleg^9.60_5.50_0.00_0.00_0.00^15.10:Bar");
    EXPECT_EQ(d.client_id, "KASSE-1");
    const std::string content = tl::fiscal_qr_content(d);
    const auto fields = signhost::split_qr_content(content);
    ASSERT_TRUE(fields);
    EXPECT_TRUE(signhost::verify_signature(fields->message, fields->signature, unit->public_key()));

    // Numbers only grow, also for a service started again.
    job(10, 1, 120, 0, 0);
    // The restarted service goes on from transaction 2 and counter 4 and keeps the start second.
    EXPECT_EQ(service()->run_once(kNow + 5000), 1);
    const tl::FiscalData again = tl::read_fiscal_data(db, 120, 0);
    EXPECT_EQ(again.transaction_number, 2);
    EXPECT_EQ(again.signature_counter, 4);
    EXPECT_EQ(again.start_time, "1765289101") << "the transaction's start stays";
}

TEST_F(SignServiceTest, BadDays) {
    // An error code: answered, nothing signed.
    job(1, 1, 120, 0, 0);
    // With error code 3 the job is answered with ergebnis 3 and beleg gets no signature.
    EXPECT_EQ(service({.error_code = 3})->run_once(kNow), 1);
    EXPECT_EQ(answers(), (std::vector<std::string>{"1 1 1 120 0 3"}));
    EXPECT_EQ(tl::read_fiscal_data(db, 120, 0).raw_signature, "");
    // Answers are cleared after each case so the next case compares only its own rows.
    db.execute("delete from jobready");

    // Late: the job waits its delay in `job`, then is answered.
    job(2, 1, 120, 0, 0);
    // With its first look at kNow, the job still waits at kNow + 19 999 ms and is answered at
    // exactly kNow + 20 000 ms, so the delay's end counts as due.
    auto late = service({.delay_ms = 20'000});
    EXPECT_EQ(late->run_once(kNow), 0);
    EXPECT_EQ(late->run_once(kNow + 19'999), 0);
    EXPECT_EQ(count("select count(*) anzahl from job"), 1);
    EXPECT_EQ(late->run_once(kNow + 20'000), 1);
    EXPECT_EQ(answers(), (std::vector<std::string>{"2 1 1 120 0 0"}));
    db.execute("delete from jobready");

    // Silent: the work is taken and never answered.
    job(3, 1, 120, 0, 0);
    // A silent service takes the job from job and counts it but writes no answer.
    EXPECT_EQ(service({.silent = true})->run_once(kNow), 1);
    EXPECT_EQ(count("select count(*) anzahl from job"), 0);
    EXPECT_TRUE(answers().empty());

    // A bill without its beleg row is answered with code 2; an unknown task goes.
    job(4, 1, 999, 0, 0);
    job(5, 7, 120, 0, 0);
    EXPECT_EQ(service()->run_once(kNow), 2);
    EXPECT_EQ(answers(), (std::vector<std::string>{"4 1 1 999 0 2"}));
}

TEST_F(SignServiceTest, OptionsOfSignhostConf) {
    // The keys are delay_ms, error and silent. Spaces around "=" are accepted, "error" fills
    // error_code, and silent=1 reads as true.
    tltest::write_file(dir / "signhost.conf", "delay_ms = 20000\nerror=3\nsilent=1\n");
    const auto o = signhost::read_options(tl::load_config((dir / "signhost.conf").string(), {"delay_ms", "error", "silent"}));
    EXPECT_EQ(o.delay_ms, 20000);
    EXPECT_EQ(o.error_code, 3);
    EXPECT_TRUE(o.silent);
    // A missing file gives the defaults: no delay, no error code, not silent.
    const auto none = signhost::read_options(tl::load_config((dir / "missing.conf").string(), {}));
    EXPECT_EQ(none.delay_ms, 0);
    EXPECT_EQ(none.error_code, 0);
    EXPECT_FALSE(none.silent);
}

}  // namespace
