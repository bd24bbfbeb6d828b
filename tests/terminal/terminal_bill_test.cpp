// The till's side of the card terminal without a terminal: the amount the
// settlement charges, and the bill on the terminal's printer as the lines
// it leaves in the print buffer.
#include <gtest/gtest.h>

#include <optional>

#include "printing/terminal_bill.h"
#include "terminal/card_payment.h"
#include "terminal/terminal_commands.h"
#include "tests/support/queue_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// One call to the settlement's card-payment hook: receipt, split and amount.
struct Charge {
    long long receipt, split;
    double amount;
};

// The whole till behind the job queue, with the terminal's commands and a
// settlement that records what it would charge instead of charging it.
class TerminalTill : public tltest::QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        // Card terminal on by default; SettlementChargesTheBillAndTheTip switches it off for one
        // case.
        settings.card_terminal = true;
        tl::register_terminal_commands(*dispatcher, ctx, card, *receipt);
        // The hook records instead of starting a terminal job, so no link connects in these tests.
        settlement->start_card_payment = [this](long long r, long long s, double a) { charges.push_back({r, s, a}); };
        receipt->terminal_bill = &bill;
        // Counts print jobs on the terminal; the lines themselves land in state.druckpuffer
        // through the terminal bill.
        receipt->print_on_terminal = [this] { ++print_jobs; };
    }
    void run(const Lines& messages) {
        // Posts the messages and has the queue process them at once.
        post(messages);
        queue->poll();
    }
    // Puts positions (text, quantity, amount, VAT rate) on receipt 1234.
    void positions(const std::vector<std::tuple<std::string, double, double, double>>& rows) {
        // Positions are numbered from 1, and each gets its position number as article number; the
        // price fills both preis and epreis.
        int posi = 0;
        for (const auto& [text, menge, preis, mwst] : rows)
            db.execute("insert into kasseb (kassenr, datum, belegnr, splittnr, posi, artikelnummer, text, menge, preis, epreis, mwst, "
                       "zahlart, status) values (1, '09.12.2026', 1234, 0, :posi, :artikel, :text, :menge, :preis, :preis, :mwst, 'K', '1')",
                       {{"posi", ++posi}, {"artikel", std::to_string(posi)}, {"text", text}, {"menge", menge}, {"preis", preis}, {"mwst", mwst}});
        db.commit();
    }
    Lines print_on_terminal() {
        // Flags the next bill for the terminal and points it at receipt 1234, split 0, so
        // drucke_bon writes into the print buffer instead of bon.txt.
        dispatch.print_on_terminal = true;
        till.bill_receipt_no = 1234;
        till.bill_split_no = 0;
        receipt->drucke_bon();
        return Lines(state.druckpuffer.begin(), state.druckpuffer.end());
    }

    // The terminal bill, link and card payment share one TerminalState, whose print buffer the
    // tests read.
    tl::TerminalState state;
    tl::TerminalBill bill{ctx, state};
    tl::TerminalLink link{ctx, state};
    tl::CardPayment card{ctx, state, link};
    std::vector<Charge> charges;
    int print_jobs = 0;
};

TEST_F(TerminalTill, SettlementChargesTheBillAndTheTip) {
    struct Case {
        const char* message;  // settles table 12 after a position of 25,80
        bool terminal;
        std::optional<double> amount;
    };
    // The fourth field of "A" adds to the 25,80: "2,20" gives 28,00, while an empty field or "a,b"
    // charges 25,80 alone. "R" charges with K and not with B; with the terminal switched off
    // nothing is charged.
    for (const Case& c : {Case{"A;12;4711;2,20;3;0", true, 28.00}, Case{"A;12;4711;;3;0", true, 25.80},
                          Case{"A;12;4711;a,b;3;0", true, 25.80}, Case{"R;12;4711;K;3;0", true, 25.80},
                          Case{"R;12;4711;B;3;0", true, std::nullopt}, Case{"A;12;4711;2,20;3;0", false, std::nullopt}}) {
        settings.card_terminal = c.terminal;
        charges.clear();
        run({"F;12;1;Menü;3;25.80;1"});
        // The receipt number the F message gave table 12; the charge must name it, with split 0.
        const long long beleg = relay.query_first("select belegnr from tisch where tischnr = 12")->integer("belegnr");
        run({c.message});
        if (!c.amount) {
            EXPECT_TRUE(charges.empty()) << c.message;
            continue;
        }
        ASSERT_EQ(charges.size(), 1u) << c.message;
        EXPECT_EQ(charges[0].receipt, beleg) << c.message;
        EXPECT_EQ(charges[0].split, 0) << c.message;
        EXPECT_NEAR(charges[0].amount, *c.amount, 1e-9) << c.message;
    }
}

TEST_F(TerminalTill, CommandGPrintsTheLastSettledBillOnTheTerminalOnly) {
    run({"F;12;1;Menü;3;25.80;1"});
    const long long settled = relay.query_first("select belegnr from tisch where tischnr = 12")->integer("belegnr");
    // Table 12 is settled by A (tip 0,00) and then table 11 gets a position of 4,20.
    run({"A;12;4711;0,00;3;0", "F;11;1;Suppe;3;4.20;1"});
    const long long other = relay.query_first("select belegnr from tisch where tischnr = 11")->integer("belegnr");
    // C settles table 11, but G must still print table 12's 25,80 bill, the last one settled by A.
    run({"C;11;" + std::to_string(other) + ";0;3;0"});
    take_trace();
    run({"G;11;" + std::to_string(other) + ";0;3"});
    EXPECT_EQ(take_trace(), Lines{"Beleg " + std::to_string(other) + "/0 T11 Rechnung auf EC-Gerät gedruckt "});
    EXPECT_EQ(print_jobs, 1);
    const Lines lines(state.druckpuffer.begin(), state.druckpuffer.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Beleg:    " + std::to_string(settled)), lines.end()) << "the bill of the last A, not of C";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Summe EUR :   25,80"), lines.end());
    // The terminal flag is reset after one bill.
    EXPECT_FALSE(dispatch.print_on_terminal) << "the next bill goes to paper";
    // H and I without a terminal job before them do nothing but trace.
    run({"H;11;1;0;3", "I;11;1;0;3"});
    EXPECT_EQ(take_trace(), (Lines{"Beleg 1/0 T11 Betrag an EC-Gerät gesendet", "Beleg 1/0 T11 Beleg an EC-Gerät storniert"}));
    EXPECT_FALSE(link.job_open());
}

// Rows 1 and 5 (buart NULL) and 2 (empty) count; 3 ("D") and 4 (status "S") do not. With the tip
// 2,50: 10 + 5 + 4 + 2,50 = 21,50.
TEST_F(TerminalTill, SplitPartChargesPositionsWithoutBookingKindToo) {
    // Rows of other programs may leave `buart` NULL; only tips ("D") and
    // cancelled rows stay out of the amount.
    for (const auto& [posi, preis, buart, status] : std::vector<std::tuple<int, double, const char*, const char*>>{
             {1, 10.00, nullptr, "1"}, {2, 5.00, "", "1"}, {3, 3.00, "D", "1"}, {4, 7.00, "", "S"}, {5, 4.00, nullptr, nullptr}}) {
        db::Params p = {{"posi", posi}, {"preis", preis}};
        db.execute(std::string("insert into kasseb (kassenr, datum, belegnr, splittnr, posi, text, menge, preis, epreis, mwst, "
                               "zahlart, bondru, status, buart) values (1, '09.12.2026', 1234, 2, :posi, 'x', 1, :preis, :preis, 19, "
                               "'K', '1', ") +
                       (status ? "'" + std::string(status) + "'" : "null") + ", " + (buart ? "'" + std::string(buart) + "'" : "null") + ")",
                   p);
    }
    db.commit();
    // The till's current receipt, split 2 of receipt 1234, with tip text "2,50" as the amount
    // added on top.
    till.receipt_no = 1234;
    till.split_no = 2;
    till.table_no = 12;
    till.payment_type = "K";
    till.tip_text = "2,50";
    fields.Edit18 = "1234";
    settlement->rechnung();
    ASSERT_EQ(charges.size(), 1u);
    EXPECT_EQ(charges[0].split, 2);
    EXPECT_NEAR(charges[0].amount, 10.00 + 5.00 + 4.00 + 2.50, 1e-9);
}

TEST_F(TerminalTill, BillOnTheTerminalPrinter) {
    settings.terminal_line_width = 20;
    settings.terminal_head_lines = {"Gasthaus", "", "Zur Linde", "", ""};
    settings.terminal_foot_lines = {"Danke", "", "", "", ""};
    settings.print_till_line = true;
    settings.print_payment_line = true;
    settings.print_served_by = true;
    settings.till_number = 1;
    till.waiter_name = "J\xf6rg";
    till.table_no = 12;
    till.payment_type = "K";
    // Total 9,60 + 14,50 + 0 = 24,10. Tax is taken out of gross: 9,60 / 1,19 = 8,07 net and 1,53
    // VAT; 14,50 / 1,07 = 13,55 net and 0,95 VAT.
    positions({{"Pils 0,5l", 2, 9.60, 19}, {"Schnitzel Wiener Art", 1, 14.50, 7}, {"Wasser", 2.5, 0, 19}});
    // This stale line must not show up in the result; the bill replaces the buffer's content.
    state.druckpuffer = {"a line of an earlier bill"};
    const Lines got = print_on_terminal();
    const Lines want = {
        "Gasthaus", "Zur Linde", " ", "Datum:    09.12.2026", "Zeit :    14:05", "Kasse :   1", "Kellner:  J\xf6rg",
        "Waehrung: EUR", "Beleg:    1234", "Tisch:    12", "--------------------",
        " 2 Pils 0,5l    9,60",  // quantity 2,00 prints as 2
        " 1 Schnitzel W 14,50",  // text cut to W - 9
        "2,50 Wasser       0,",  // a quantity that is not whole keeps its decimals
        "--------------------", "Summe EUR :   24,10", "--------------------",
        "Netto 19,00%    8,07", "MWSt  19,00%    1,53", "Netto  7,00%   13,55", "MWSt   7,00%    0,95",
        "--------------------", "EC-Karten-Zahlung", "--------------------", "TSE deaktiviert", "--------------------",
        "Es bediente Sie:", "J\xf6rg", "    ", "Danke", " ", " ", " ", " ", " "};
    EXPECT_EQ(got, want);
    EXPECT_EQ(print_jobs, 1);
    // The bill went to the terminal only, so no receipt-printer file was written.
    EXPECT_FALSE(std::filesystem::exists(dir / "bon.txt")) << "nothing on paper";
}

TEST_F(TerminalTill, FiscalBlockAndHospitalityFormOnTheTerminal) {
    settings.terminal_line_width = 20;
    settings.tse_active = true;
    settings.tax_number = "156/123/45678";
    positions({{"Pils 0,5l", 1, 4.80, 19}});
    // A 100-character signature wraps into five lines of 20.
    const std::string signature(100, 'S');
    db.execute("insert into beleg (belegnr, splittnr, statusb, signature, tnumber, logtimef, signaturect) "
               "values (1234, 0, '1', :sig, 77, '2026-12-09T14:05:01.000Z', 815)",
               {{"sig", signature}});
    // The order's log time is the "Start:" value; cut to 20 characters it reads
    // "2026-12-09T14:00:00.".
    db.execute("insert into bestellung (belegnr, bestellnr, statusb, logtimes) values (1234, 1, '1', '2026-12-09T14:00:00.000Z')");
    db.commit();
    // The hospitality form is printed after the bill, and the tax number is its last line.
    dispatch.hospitality_form = true;
    const Lines got = print_on_terminal();
    const auto at = std::find(got.begin(), got.end(), "Sig-Z\xe4ler: 815");
    ASSERT_NE(at, got.end());
    const Lines block(at, at + 14);
    EXPECT_EQ(block, (Lines{"Sig-Z\xe4ler: 815", "", "Signatur:", std::string(20, 'S'), std::string(20, 'S'), std::string(20, 'S'),
                            std::string(20, 'S'), std::string(20, 'S'), "", "", "", "Transaktion: 77", "Start:",
                            "2026-12-09T14:00:00."}));
    EXPECT_NE(std::find(got.begin(), got.end(), "generalizedTime"), got.end());
    const auto form = std::find(got.begin(), got.end(), "Bewirtungsnachweis");
    ASSERT_NE(form, got.end());
    EXPECT_EQ(got.back(), "156/123/45678");
    EXPECT_FALSE(dispatch.hospitality_form) << "printed once";

    // Without a signature: "TSE nicht bereit".
    db.execute("update beleg set signature = '' where belegnr = 1234");
    db.commit();
    const Lines unsigned_bill = print_on_terminal();
    EXPECT_NE(std::find(unsigned_bill.begin(), unsigned_bill.end(), "TSE nicht bereit"), unsigned_bill.end());
    EXPECT_EQ(std::find(unsigned_bill.begin(), unsigned_bill.end(), "Bewirtungsnachweis"), unsigned_bill.end());
}

}  // namespace
