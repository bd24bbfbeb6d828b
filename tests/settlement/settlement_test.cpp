// Settlement through the whole till: tablet messages booked, sent to the
// kitchen and settled, with the demo printers (receipt lpt1, kitchen lpt2,
// bar lpt3) mapped to files.
#include <gtest/gtest.h>

#include "tests/support/queue_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Each run posts tablet messages through the relay attachment and works them off with one poll.
// Printed files and receipt numbers are read back afterwards.
class Settle : public tltest::QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        // Every test in this file runs with merge_positions set, and the expected receipts and row
        // counts below are taken under that setting.
        settings.merge_positions = true;
    }
    void run(const std::vector<std::string>& messages) {
        post(messages);
        // A single poll is expected to work off all messages posted before it, as the empty netjob
        // count in the non-numeric test shows.
        queue->poll();
    }
    Lines printed(const std::string& file) { return tltest::take_printed_lines(dir / file); }
    long long receipt_of(int table) {
        // The relay's own transaction is committed first, so the query sees what the queue has
        // committed since. The open receipt's number is read from the table row.
        relay.commit();
        return relay.query_first("select belegnr from tisch where tischnr = :t", {{"t", table}})->integer("belegnr");
    }
};

TEST_F(Settle, TabletOrderIsSentPaidPrintedAndTheTableFreed) {
    run({"D;12;2;11;3", "D;12;1;40;3", "B;12;;;3"});
    const long long beleg = receipt_of(12);
    ASSERT_GT(beleg, 0);
    EXPECT_EQ(printed("bar.txt").size(), 4u);
    EXPECT_EQ(printed("kueche.txt").size(), 7u);
    // Discards the trace so far, so the comparison after the bill sees only the settlement's
    // lines.
    take_trace();
    run({"R;12;4711;3,00;3;0"});
    EXPECT_EQ(take_trace(), (Lines{"Trinkgeld: 3,00", "Tisch 12 bar abgerechnet"}));
    // kueche.txt was already taken after the booking, so its absence shows that settling printed
    // no further kitchen ticket.
    EXPECT_FALSE(std::filesystem::exists(dir / "kueche.txt")) << "nothing new for the kitchen";

    const Lines bon = printed("bon.txt");
    const std::string W(42, '-');
    // Worked numbers: 2 x 4,80 + 5,50 = 15,10 gross. At 19 % the net is 15,10 / 1,19 = 12,689,
    // printed as 12,69, and the tax is the rest, 15,10 - 12,69 = 2,41.
    const Lines expected_end = {"  2 Pils 0,5l                 4,80    9,60",
                                "  1 Tomatensuppe              5,50    5,50",
                                W,
                                "                        Summe EUR :  15,10",
                                W,
                                "Brutto 19,00%   15,10  ",
                                "Netto  19,00%   12,69  ",
                                "MWSt   19,00%    2,41  ",
                                W,
                                "TSE wurde deaktiviert",
                                W,
                                tl::umlaut("Es bediente Sie Jörg"),
                                "",
                                "."};
    // Checked first so that stepping back from the end cannot go before the start of a shorter
    // receipt.
    ASSERT_GE(bon.size(), expected_end.size());
    EXPECT_EQ(Lines(bon.end() - expected_end.size(), bon.end()), expected_end);
    EXPECT_EQ(bon[2], "Waehrung: EUR  Beleg: " + std::to_string(beleg));

    relay.commit();
    // Every position of the receipt must be marked settled. The null test is needed because <>
    // alone never counts rows whose column is null.
    EXPECT_EQ(relay.scalar("select count(*) anzahl from kasseb where belegnr = :b and (abgerechnet <> 'X' or abgerechnet is null)",
                           {{"b", beleg}}, "anzahl"),
              0);
    auto settled = relay.query_first("select datumk, kellnerk, uhrzeitk from kasseb where belegnr = :b and artikelnummer = '11'", {{"b", beleg}});
    EXPECT_EQ(settled->datetime("datumk").date, (tl::Date{2026, 12, 9}));
    EXPECT_EQ(settled->integer("kellnerk"), 3);
    EXPECT_EQ(settled->text("uhrzeitk"), "14:05:00");
    EXPECT_EQ(relay.scalar("select count(*) anzahl from beleg where belegnr = :b and splittnr = 0 and statusb = '0'", {{"b", beleg}}, "anzahl"), 1);
    // The tip is booked as a pair of D rows, +3,00 and a cash withdrawal of -3,00, so the receipt
    // total is unchanged.
    auto tips = relay.query("select text, preis, zahlart, buart, anzeige, bestellnr from kasseb where belegnr = :b and buart = 'D' order by posi", {{"b", beleg}});
    ASSERT_EQ(tips.size(), 2u);
    EXPECT_EQ(tips[0].text("text"), "TrinkgeldAN");
    EXPECT_DOUBLE_EQ(tips[0].number("preis"), 3.00);
    EXPECT_EQ(tips[1].text("text"), "Entnahme TrinkgeldAN");
    EXPECT_DOUBLE_EQ(tips[1].number("preis"), -3.00);
    EXPECT_EQ(tips[1].text("zahlart"), "B");
    auto table = relay.query_first("select status, belegnr, summe, kellnernr from tisch where tischnr = 12");
    EXPECT_EQ(table->text("status"), "F");
    // Settling frees the table: status F, the receipt number set back to 0, and the abbild row
    // agreeing.
    EXPECT_EQ(table->integer("belegnr"), 0);
    EXPECT_EQ(relay.query_first("select status from abbild where tischnr = 12")->text("status"), "F");
}

TEST_F(Settle, TipPaidByCardIsBookedInOrdersOfTheirOwn) {
    run({"D;12;1;11;3", "A;12;4711;3,00;3;0"});
    EXPECT_EQ(take_trace().back(), "Tisch 12 EC-Karte abgerechnet");
    auto rows = relay.query("select belegnr, text, preis, zahlart, buart, anzeige, bestellnr from kasseb order by posi");
    ASSERT_EQ(rows.size(), 3u);
    // The article row and the tip row are paid by card (K), while the withdrawal that pays the tip
    // out is cash (B).
    EXPECT_EQ(rows[0].text("zahlart"), "K");
    EXPECT_EQ(rows[1].text("zahlart"), "K");
    EXPECT_DOUBLE_EQ(rows[1].number("preis"), 3.00);
    EXPECT_EQ(rows[2].text("zahlart"), "B");
    EXPECT_DOUBLE_EQ(rows[2].number("preis"), -3.00);
    for (int i : {1, 2}) {
        EXPECT_EQ(rows[i].text("buart"), "D");
        EXPECT_EQ(rows[i].text("anzeige"), "N");
    }
    // The two tip rows get order numbers 2 and 3 of their own after the article's order, which
    // makes three rows in bestellung.
    EXPECT_EQ(rows[1].integer("bestellnr"), 2);
    EXPECT_EQ(rows[2].integer("bestellnr"), 3);
    EXPECT_EQ(relay.scalar("select count(*) anzahl from bestellung where belegnr = :b", {{"b", rows[0].integer("belegnr")}}, "anzahl"), 3);
    const Lines bon = printed("bon.txt");
    // 4,80 is the one article alone, so the 3,00 tip is left out of the guest's total.
    EXPECT_NE(std::find(bon.begin(), bon.end(), "                        Summe EUR :   4,80"), bon.end())
        << "tips are not on the guest receipt";
}

TEST_F(Settle, BillWithNothingOpenPrintsNothingAndDoesNotClose) {
    run({"D;12;1;11;3"});
    // Every position is marked S, so the receipt has nothing open when the bill message arrives.
    relay.execute("update kasseb set status = 'S'");
    relay.commit();
    run({"R;12;4711;;3;0"});
    EXPECT_FALSE(std::filesystem::exists(dir / "bon.txt"));
    EXPECT_EQ(relay.query_first("select status from tisch where tischnr = 12")->text("status"), "B");
    EXPECT_EQ(relay.scalar("select count(*) anzahl from beleg", {}, "anzahl"), 0);
}

TEST_F(Settle, RebookingAnotherAmountAndBalancesWithCancelledPositions) {
    run({"D;12;2;50;3", "D;12;1;11;3"});
    relay.execute("update kasseb set status = 'S' where artikelnummer = '11'");
    relay.commit();
    // The tablet's jobs leave the console as it was: Jörg selects the table there.
    fields.Edit14 = "3";
    fields.Edit15 = "3333";
    tables->waiter.login();
    fields.Edit16 = "12";
    tables->selection.select_table();
    ASSERT_TRUE(tables->selection.selection_ok());
    auto before = settlement->balances();
    // 2 x 18,90 + 4,80 = 42,60, with the cancelled 4,80 position still included.
    EXPECT_DOUBLE_EQ(before[0], 2 * 18.90 + 4.80) << "the balance has no status condition";
    // Moves 10,00 from B to K: the first balance drops from 42,60 to 32,60 and the second grows by
    // 10.
    settlement->umbuchung(tl::Settlement::RebookMode::other_amount, "B", "K", "10,00", 0);
    EXPECT_EQ(take_trace().back(), "Betrag umgebucht");
    auto after = settlement->balances();
    EXPECT_DOUBLE_EQ(after[0], before[0] - 10);
    EXPECT_DOUBLE_EQ(after[1], before[1] + 10);
    // The rebooking writes a pair of rows with status U: a negative one for the source payment
    // kind and a positive one for the target.
    auto rows = db.query("select text, preis, zahlart, status from kasseb where status = 'U' order by posi");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text("text"), "Umbuchung B-");
    EXPECT_DOUBLE_EQ(rows[0].number("preis"), -10);
    EXPECT_EQ(rows[1].text("text"), "Umbuchung K+");
    EXPECT_EQ(rows[1].text("zahlart"), "K");
    settlement->umbuchung(tl::Settlement::RebookMode::other_amount, "B", "K", "zehn", 0);
    EXPECT_EQ(take_trace().back(), "Betrag zehn unzulässig");
}

TEST_F(Settle, NonNumericFieldsOfBillCommandsLeaveTheTableAsItWas) {
    run({"D;12;1;11;3"});
    const long long beleg = receipt_of(12);
    take_trace();
    // Each message has one non-numeric field: the third field in the first two, the fourth in the
    // last.
    run({"R;12;x1;;3;0", "C;12;abc;0;3;0", "C;12;" + std::to_string(beleg) + ";x;3;0"});
    // Each rejected message shows one dialog message and writes one logbook entry. None of them
    // settles anything or leaves a job queued.
    EXPECT_EQ(dialogs.messages.size(), 3u);
    EXPECT_EQ(relay.query_first("select status from tisch where tischnr = 12")->text("status"), "B");
    EXPECT_EQ(relay.scalar("select count(*) anzahl from kasseb where abgerechnet = 'X'", {}, "anzahl"), 0);
    EXPECT_EQ(relay.scalar("select count(*) anzahl from netjob", {}, "anzahl"), 0);
    EXPECT_EQ(relay.scalar("select count(*) anzahl from logbuch", {}, "anzahl"), 3);
}

TEST_F(Settle, PrintCommandPrintsTheNamedBill) {
    run({"D;12;1;11;3", "R;12;4711;;3;0"});
    // Takes the first receipt's lines, so the later read holds only the reprint.
    printed("bon.txt");
    relay.commit();
    // The highest receipt number in kasseb is the one just settled.
    const long long beleg = relay.query_first("select max(belegnr) anzahl from kasseb")->integer("anzahl");
    run({"CXXXXX;12;" + std::to_string(beleg) + ";0;3;4711;;"});
    EXPECT_EQ(take_trace().back(), "Beleg " + std::to_string(beleg) + "/0 T12 Rechnung gedruckt ");
    const Lines bon = printed("bon.txt");
    EXPECT_NE(std::find(bon.begin(), bon.end(), "Waehrung: EUR  Beleg: " + std::to_string(beleg)), bon.end());
}

}  // namespace
