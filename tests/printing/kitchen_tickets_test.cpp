// Kitchen tickets against the embedded engine, with the kitchen (lpt2) and
// bar (lpt3) printers of the demo profiles mapped to files: the tickets are
// compared line by line as they arrive on the printer.
#include <gtest/gtest.h>

#include "db/database.h"
#include "ledger/order_round.h"
#include "ledger/tables.h"
#include "printing/kitchen_tickets.h"
#include "printing/printer.h"
#include "tests/support/till_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Each test starts with table 12 occupied under receipt 100 and round 1 not yet sent, plus two
// extra articles in material. A Printer, a KitchenTickets and an OrderRound are then chained by
// reference in that order, and tickets are read back from the mapped printer files through
// printed().
class Kitchen : public tltest::TillTest {
protected:
    void SetUp() override {
        TillTest::SetUp();
        // printed() reads the files that these mappings point to, so the mapping has to be in
        // place before any round is sent.
        map_demo_printers();
        till.waiter_no = 3;
        till.waiter_name = "Jörg";
        till.table_no = 12;
        till.receipt_no = 100;
        // Status 'B' with statust '0' is the table's state before the round goes out. The first
        // test expects statust '1' afterwards with bestellnr still 1, the bestellnr that
        // position() writes by default.
        db.execute("update tisch set status = 'B', belegnr = 100, kellnernr = 3, bestellnr = 1, statust = '0' where tischnr = 12");
        // An article of a group without tickets and one without any group.
        db.execute("insert into material (artikelnummer, text, verkaufspreis, warengrp, mwst) values ('T0', 'Tischdeko', 1, 8, '1')");
        // T0 gets group 8 and an emptied kein_abon. GroupWithoutTicketsAndArticleWithoutGroup
        // expects it to print nothing and still be marked sent.
        db.execute("update material set kein_abon = '' where artikelnummer = 'T0'");
        // NG has no group, yet its ticket still goes to the kitchen file.
        // BadPrinterNumbersStopTheRunAndKeepPositionsUnsent shows that this route needs
        // default_kitchen_printer to be set.
        db.execute("insert into material (artikelnummer, text, verkaufspreis, mwst) values ('NG', 'Tagesgericht', 9.5, '1')");
        db.commit();
        // Built in dependency order: KitchenTickets keeps the Printer, and OrderRound keeps the
        // KitchenTickets and the table view, so none of them can be built earlier.
        printer = std::make_unique<tl::Printer>(ctx);
        kitchen = std::make_unique<tl::KitchenTickets>(ctx, *printer);
        order_round = std::make_unique<tl::OrderRound>(ctx, tables.view, *kitchen);
    }

    // A position as the booking writes it.
    void position(int posi, const std::string& art, double menge, double epreis, const std::string& text,
                  const std::string& ktext = "", int bestellnr = 1) {
        // Writes an unsent booking row: menged 0, receipt 100, split 0, table 12, and preis as
        // menge times epreis (2 × 5.50 gives 11.0). The commit makes the row visible to the order
        // round.
        db.execute(
            "insert into kasseb (kassenr, datum, belegnr, splittnr, bestellnr, posi, artikelnummer, preis, mwst, kassierer, "
            "menge, epreis, text, tischnr, status, zahlart, menged, ktext, buart, inhaus) values (1, :datum, 100, 0, "
            ":bestellnr, :posi, :art, :preis, 19, '3', :menge, :epreis, :text, 12, '1', 'B', 0, :ktext, 'U', '1')",
            {{"datum", settings.business_date}, {"bestellnr", bestellnr}, {"posi", posi}, {"art", art},
             {"preis", menge * epreis}, {"menge", menge}, {"epreis", epreis}, {"text", text}, {"ktext", ktext}});
        db.commit();
    }
    // Consumes the lines printed so far. Calling it and discarding the result clears the file
    // before the next round or case.
    Lines printed(const std::string& file) { return tltest::take_printed_lines(dir / file); }
    // menged is the quantity already sent on a ticket. After a run it equals menge for each
    // position that run handled.
    double menged(int posi) {
        return db.scalar("select menged anzahl from kasseb where belegnr = 100 and posi = :posi", {{"posi", posi}}, "anzahl");
    }
    // Lines as the printer receives them (code page 437).
    static Lines cp437(Lines lines) {
        // Passes expected UTF-8 text through the same umlaut() the printer uses, so it compares
        // byte for byte with the file contents.
        for (auto& l : lines) l = tl::umlaut(l);
        return lines;
    }

    // Declared before order_round, so order_round is destroyed first while the objects it refers
    // to still exist.
    std::unique_ptr<tl::Printer> printer;
    std::unique_ptr<tl::KitchenTickets> kitchen;
    tl::Tables tables{ctx};
    std::unique_ptr<tl::OrderRound> order_round;
};

// Frames each course heading on the kitchen ticket.
const std::string kDash32(32, '-');

TEST_F(Kitchen, OrderRoundGoesToKitchenAndBarAndIsRegistered) {
    position(1, "40", 2, 5.50, "Tomatensuppe");
    position(2, "11", 1, 4.80, "Pils 0,5l");
    // One send routes the soup to the kitchen and the beer to the bar, marks both positions,
    // records the round and advances the till's order number.
    order_round->send();
    // The kitchen ticket has a course heading between dash lines. The bar ticket below has none,
    // so its header leads straight to the article.
    EXPECT_EQ(printed("kueche.txt"), cp437({"09.12.2026 14:05     Jörg", "Tisch: 12", "", kDash32, "          Vorspeise", kDash32,
                                            "2 X 40 Tomatensuppe            "}));
    EXPECT_EQ(printed("bar.txt"), cp437({"09.12.2026 14:05     Jörg", "Tisch: 12", "", "1 X 11 Pils 0,5l               "}));
    EXPECT_EQ(menged(1), 2);
    EXPECT_EQ(menged(2), 1);
    EXPECT_EQ(count("select count(*) anzahl from bestellung where belegnr = 100 and bestellnr = 1 and statusb = '0'"), 1);
    // The table row is flagged with statust '1' and keeps bestellnr 1, while the till's own
    // counter has moved on to 2.
    EXPECT_EQ(count("select count(*) anzahl from tisch where tischnr = 12 and statust = '1' and bestellnr = 1"), 1);
    EXPECT_EQ(till.order_no, 2);
    // settings.tse_active is off by default here. The signing test switches it on to get a job
    // row.
    EXPECT_EQ(count("select count(*) anzahl from job"), 0) << "no signing request while signing is off";
}

TEST_F(Kitchen, SecondRoundPrintsOnlyWhatWasAdded) {
    position(1, "40", 2, 5.50, "Tomatensuppe");
    order_round->send();
    printed("kueche.txt");
    // Sets up a second round: the new position carries bestellnr 2, and the table row is reset to
    // statust '0' with bestellnr 2, as for a fresh round.
    position(2, "40", 1, 5.50, "Tomatensuppe", "", 2);
    db.execute("update tisch set statust = '0', bestellnr = 2 where tischnr = 12");
    db.commit();
    order_round->send();
    auto lines = printed("kueche.txt");
    // The seven lines are three header lines, three course-heading lines and the new position
    // only. Position 1 already has menged 2 and is left out.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[6], "1 X 40 Tomatensuppe            ");
    // With every position fully sent, a further send writes nothing at all, not even a header.
    order_round->send();
    EXPECT_TRUE(printed("kueche.txt").empty()) << "nothing new, nothing printed";
}

TEST_F(Kitchen, SigningRequestForTheRoundWhenSigningIsActive) {
    settings.tse_active = true;
    position(1, "11", 1, 4.80, "Pils 0,5l");
    order_round->send();
    auto job = db.query_first("select * from job");
    ASSERT_TRUE(job);
    // The job row ties the signing request to receipt 100, split 0, round 1 and station 1.
    EXPECT_EQ(job->integer("tasknr"), 5);
    EXPECT_EQ(job->integer("belegnr"), 100);
    EXPECT_EQ(job->integer("splittnr"), 0);
    EXPECT_EQ(job->integer("bestellnr"), 1);
    EXPECT_EQ(job->integer("pcnr"), 1);
}

TEST_F(Kitchen, GroupWithoutTicketsAndArticleWithoutGroup) {
    position(1, "T0", 1, 1, "Tischdeko");
    position(2, "NG", 1, 9.5, "Tagesgericht");
    order_round->send();
    // T0 is missing from the ticket. NG prints without a course heading because it belongs to no
    // group.
    EXPECT_EQ(printed("kueche.txt"), cp437({"09.12.2026 14:05     Jörg", "Tisch: 12", "", "1 X NG Tagesgericht            "}));
    EXPECT_EQ(menged(1), 1) << "a group with shop '0' prints nothing and is still marked sent";
}

TEST_F(Kitchen, QuantitiesCoursesRemarksAndIngredients) {
    settings.ticket_hide_date = true;
    // Half a portion prints as 0,50 with a decimal comma. The CRLF-separated ktext becomes one
    // remark line per part under the article.
    position(1, "51", 0.5, 15.90, "Schweinebraten", "ohne Kraut\r\nextra Soße");
    position(2, "50", 2, 18.90, "Wiener Schnitzel");
    position(3, "60", 1, 6.90, "Apfelstrudel");
    position(4, "56", 1, 16.50, "Burger");
    order_round->send();
    // Courses are grouped with the main course before dessert, so the Apfelstrudel at position 3
    // follows the Burger at position 4. The Burger's ingredient list sits between a titled dash
    // line and 31 dashes. With the date hidden, only the spaces before the waiter remain on the
    // first line.
    EXPECT_EQ(printed("kueche.txt"),
              cp437({"     Jörg", "Tisch: 12", "", kDash32, "          Hauptspeise", kDash32,
                     "0,50 X 51 Schweinebraten          ", "ohne Kraut", "extra Soße",
                     "2 X 50 Wiener Schnitzel        ", "1 X 56 Burger                  ",
                     "-------- Zutatenliste: --------", "1 St Rinderpatty 180g", "1 St Brioche-Bun", "2 Sch Cheddar",
                     std::string(31, '-'), "", kDash32, "          Nachspeise", kDash32, "1 X 60 Apfelstrudel            "}));
}

TEST_F(Kitchen, SortOrders) {
    // Course 2 before course 1 by position; VAT 7 % on the salad.
    position(1, "50", 1, 18.90, "Wiener Schnitzel");
    position(2, "42", 1, 6.50, "Gemischter Salat");
    position(3, "40", 1, 5.50, "Tomatensuppe");
    // The salad is the only position at 7 %, so sorting by VAT sets it apart from the other two.
    db.execute("update kasseb set mwst = 7 where posi = 2");
    db.commit();
    // With no headings and no date, waiter or table lines, the only lines beginning with '1 X '
    // are the three articles.
    settings.no_course_headings = true;
    settings.ticket_hide_date = settings.ticket_hide_waiter_table = true;
    struct Case {
        bool vat, article, position;
        Lines order;
    } cases[] = {
        {true, true, false, {"40", "50", "42"}},  {true, false, true, {"50", "40", "42"}},
        {true, false, false, {"40", "50", "42"}}, {false, true, false, {"40", "42", "50"}},
        {false, true, true, {"40", "42", "50"}},  {false, false, true, {"50", "42", "40"}},
        {false, false, false, {"42", "40", "50"}},
    };
    // Examples from the cases: VAT and article sort give 40, 50, 42, meaning the two 19 % articles
    // by number and then the 7 % salad. Position alone gives 50, 42, 40, the order of posi 1 to 3.
    // Article alone gives 40, 42, 50.
    for (const auto& c : cases) {
        settings.ticket_sort_by_vat = c.vat;
        settings.ticket_sort_by_article = c.article;
        settings.ticket_sort_by_position = c.position;
        // Resets every position to unsent so that each case prints all three again.
        db.execute("update kasseb set menged = 0");
        db.commit();
        order_round->send();
        Lines articles;
        for (const auto& l : printed("kueche.txt"))
            if (l.size() > 4 && l.substr(0, 4) == "1 X ") articles.push_back(l.substr(4, 2));
        EXPECT_EQ(articles, c.order) << c.vat << c.article << c.position;
    }
}

TEST_F(Kitchen, HeaderSwitchesAndTailFeed) {
    settings.ticket_number_on_table_line = true;
    settings.ticket_table_text = true;
    settings.ticket_receipt_number = true;
    settings.ticket_extra_line_1 = "Bitte zügig";
    settings.ticket_head_feed = 1;
    settings.ticket_tail_feed = 3;
    settings.head_feed = 1;
    position(1, "11", 1, 4.80, "Pils 0,5l");
    order_round->send();
    // The expected ticket opens with two feed lines before the header and shows the round number
    // on the table line. The table text, receipt number and extra line follow, and three lines
    // close the ticket after the article.
    EXPECT_EQ(printed("bar.txt"), cp437({"", " ", "09.12.2026 14:05     Jörg", "Tisch: 12  #1", "", "Terrasse 2",
                                         "Beleg: 100", "", "Bitte zügig", "", "1 X 11 Pils 0,5l               ", " ", " ",
                                         "."}));
    settings.ticket_number_on_table_line = false;
    settings.ticket_round_line = true;
    settings.ticket_table_text = settings.ticket_receipt_number = false;
    settings.ticket_extra_line_1.clear();
    settings.ticket_head_feed = settings.ticket_tail_feed = settings.head_feed = 0;
    position(2, "11", 1, 4.80, "Pils 0,5l");
    order_round->send();
    // The round line replaces the number on the table line and shows # 2, the order number left by
    // the first send. Position 1 is already sent, so only position 2 prints.
    EXPECT_EQ(printed("bar.txt"), cp437({"09.12.2026 14:05     Jörg", "Tisch: 12", "Bestellung # 2", "",
                                         "1 X 11 Pils 0,5l               "}));
}

TEST_F(Kitchen, SingleTicketsPerUnit) {
    // With single tickets per unit, a quantity of 3 prints three identical tickets of quantity 1
    // each, and menged still records all 3.
    settings.single_tickets = true;
    settings.ticket_per_unit = true;
    settings.ticket_hide_date = true;
    position(1, "11", 3, 4.80, "Pils 0,5l");
    order_round->send();
    const Lines one = cp437({"     Jörg", "Tisch: 12", "", "1 X 11 Pils 0,5l               "});
    Lines three;
    for (int i = 0; i < 3; ++i) three.insert(three.end(), one.begin(), one.end());
    EXPECT_EQ(printed("bar.txt"), three);
    EXPECT_EQ(menged(1), 3);
    // The run leaves print_logo switched on.
    EXPECT_TRUE(printer->print_logo);
}

// Which runs mark the receipt as sent, checked on `menged` after the runs.
TEST_F(Kitchen, MarkingRuleOfEachRunKind) {
    struct Case {
        const char* name;
        void (*setup)(tl::StationSettings&);
        void (tl::OrderRound::*run)(int);
        int set;
        bool marked;
    } cases[] = {
        {"collective 1", [](tl::StationSettings&) {}, &tl::OrderRound::drucke_arbeitsbon, 1, true},
        {"collective 1, also_route_second", [](tl::StationSettings& s) { s.also_route_second = true; }, &tl::OrderRound::drucke_arbeitsbon, 1, false},
        {"collective 1, also_route_second_2", [](tl::StationSettings& s) { s.also_route_second_2 = true; }, &tl::OrderRound::drucke_arbeitsbon, 1, false},
        {"collective 1, both_ticket_kinds", [](tl::StationSettings& s) { s.both_ticket_kinds = true; }, &tl::OrderRound::drucke_arbeitsbon, 1, false},
        {"collective 2", [](tl::StationSettings&) {}, &tl::OrderRound::drucke_arbeitsbon, 2, true},
        {"collective 2, also_route_second", [](tl::StationSettings& s) { s.also_route_second = true; }, &tl::OrderRound::drucke_arbeitsbon, 2, true},
        {"collective 2, also_route_second_2", [](tl::StationSettings& s) { s.also_route_second_2 = true; }, &tl::OrderRound::drucke_arbeitsbon, 2, false},
        {"collective 2, both_ticket_kinds", [](tl::StationSettings& s) { s.both_ticket_kinds = true; }, &tl::OrderRound::drucke_arbeitsbon, 2, false},
        {"single 1", [](tl::StationSettings&) {}, &tl::OrderRound::drucke_einzelarbeitsbon, 1, true},
        {"single 1, also_route_second_2", [](tl::StationSettings& s) { s.also_route_second_2 = true; }, &tl::OrderRound::drucke_einzelarbeitsbon, 1, false},
        {"single 2, also_route_second_2", [](tl::StationSettings& s) { s.also_route_second_2 = true; }, &tl::OrderRound::drucke_einzelarbeitsbon, 2, true},
    };
    // The table shows which runs mark the position. Collective set 1 marks only with no extra
    // switch. Set 2 still marks with also_route_second, but not with also_route_second_2 or
    // both_ticket_kinds. Single runs mark for set 1 without also_route_second_2 and for set 2 with
    // it.
    position(1, "11", 1, 4.80, "Pils 0,5l");
    for (const auto& c : cases) {
        // Copy of the settings, restored after the case so that one case's switch does not carry
        // into the next.
        tl::StationSettings fresh = settings;
        c.setup(settings);
        // Every case starts from an unsent position.
        db.execute("update kasseb set menged = 0");
        db.commit();
        (order_round.get()->*c.run)(c.set);
        EXPECT_EQ(menged(1), c.marked ? 1 : 0) << c.name;
        settings = fresh;
        // Clears the bar file so that one case's lines do not pile up under the next.
        printed("bar.txt");
    }
}

TEST_F(Kitchen, BadPrinterNumbersStopTheRunAndKeepPositionsUnsent) {
    position(1, "NG", 1, 9.5, "Tagesgericht");
    // An article without a group and with no default kitchen printer makes send throw, and the
    // position stays unsent.
    settings.default_kitchen_printer = "";
    EXPECT_THROW(order_round->send(), std::exception);
    EXPECT_EQ(menged(1), 0);
    // A shop text that is no number also throws before anything is marked.
    db.execute("update warengrp set shop = 'x' where warengrp = 2");
    db.execute("update material set warengrp = 2 where artikelnummer = 'NG'");
    db.commit();
    EXPECT_THROW(order_round->drucke_arbeitsbon(1), std::exception);
    EXPECT_EQ(menged(1), 0);
    // A printer number without a profile prints with the settings in force.
    db.execute("update warengrp set shop = '7' where warengrp = 2");
    db.commit();
    // Printer 7 has no profile, so the ticket goes wherever the last loaded profile, printer 3 of
    // station 1, points. The four lines are the three header lines and the article, found in
    // bar.txt.
    printer->lade_drucker(1, 3);
    order_round->drucke_arbeitsbon(1);
    EXPECT_EQ(printed("bar.txt").size(), 4u);
    EXPECT_EQ(menged(1), 1);
}

}  // namespace
