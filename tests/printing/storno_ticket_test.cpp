// Cancellation tickets against the embedded engine with the demo printers
// mapped to files (receipt bon.txt, kitchen kueche.txt, bar bar.txt): every
// ticket is compared whole, line by line, as the printer receives it.
#include <gtest/gtest.h>

#include "db/database.h"
#include "ledger/order_round.h"
#include "ledger/tables.h"
#include "printing/kitchen_tickets.h"
#include "printing/printer.h"
#include "printing/storno_ticket.h"
#include "tests/support/till_fixture.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kTime = "Uhrzeit:    09.12.2026 14:05:00";
const std::string kBanner30 = "!!!!!!!!! Storno !!!!!!!!!!!!!";
const std::string kBanner40 = "!!!!!!!!! Storno !!!!!!!!!!!!!!!!!!!!!!!";

class StornoTicket : public tltest::TillTest {
protected:
    void SetUp() override {
        TillTest::SetUp();
        map_demo_printers();
        settings.second_printer_number = 1;
        till.waiter_no = 3;
        till.waiter_name = "Jörg";
        till.table_no = 12;
        till.receipt_no = 100;
        // A group printing by drucker3 on printer 5, one without printer
        // numbers, an article of each and one without a group.
        db.execute("insert into warengrp (warengrp, text, shop, drucker3) values (20, 'Theke', '0', '5')");
        db.execute("insert into warengrp (warengrp, text) values (21, 'Ohne Drucker')");
        db.execute("insert into material (artikelnummer, text, verkaufspreis, warengrp, mwst) values ('T5', 'Torte', 4, 20, '1')");
        db.execute("insert into material (artikelnummer, text, verkaufspreis, warengrp, mwst) values ('ND', 'Nudeln', 8, 21, '1')");
        db.execute("insert into material (artikelnummer, text, verkaufspreis, mwst) values ('NG', 'Tagesgericht', 9.5, '1')");
        db.execute(
            "insert into drucker (pcnummer, druckernr, anschluss, sart4, sgro4, shoe4) values (1, 5, 'lpt5', 'Courier', 10, 4)");
        db.commit();
        config.values["port.lpt5"] = "theke.txt";
    }

    tl::StornoPosition soup(double menge = 2, double menged = 2, const std::string& ktext = "") {
        return {"40", "Tomatensuppe", 5.50, ktext, 12, 100, menge, menged};
    }
    Lines printed(const std::string& file) { return tltest::take_printed_lines(dir / file); }
    static Lines cp437(Lines lines) {
        for (auto& l : lines) l = tl::umlaut(l);
        return lines;
    }
    bool nothing_printed() {
        for (const char* f : {"bon.txt", "kueche.txt", "bar.txt", "theke.txt"})
            if (std::filesystem::exists(dir / f)) return false;
        return true;
    }

    tl::Printer printer{ctx};
    tl::KitchenTickets kitchen{ctx, printer};
    tl::Tables tables{ctx};
    tl::OrderRound order_round{ctx, tables.view, kitchen};
    tl::StornoTickets tickets{ctx, printer, kitchen};
};

TEST(StornoBanner, WordAtTenToSeventeenOrWhereItFits) {
    const std::vector<std::pair<int, std::string>> cases = {
        {40, kBanner40},
        {30, kBanner30},
        {17, "!!!!!!!!! Storno "},
        {16, "!!!!!!!! Storno "},
        {13, "!!!!! Storno "},
        {8, " Storno "},
        {3, " Storno "},
        {0, " Storno "},
    };
    for (const auto& [length, banner] : cases) EXPECT_EQ(tl::storno_banner(length), banner) << length;
}

// The standard form: a position line of 30 characters makes both banners 30
// long; the ticket goes to the printer of the article's group (shop 2).
TEST_F(StornoTicket, StandardFormOnTheGroupsPrinter) {
    settings.tail_feed = 2;
    tickets.drucke_stornobon(soup(2, 2, "ohne Sahne\r\nheiß"), 1);
    EXPECT_EQ(printed("kueche.txt"), cp437({kTime, "Tisch: 12  Kellner:  Jörg", "", kBanner30, "1X 40 Tomatensuppe            ",
                                            kBanner30, "ohne Sahne", "heiß", " ", "."}));
    EXPECT_TRUE(nothing_printed());
}

TEST_F(StornoTicket, StandardFormWithTableTextReceiptNumberAndUnitPrice) {
    settings.ticket_table_text = true;
    settings.ticket_receipt_number = true;
    settings.ticket_unit_price = true;
    settings.ticket_hide_article_number = true;
    settings.ticket_article_width = 10;
    db.execute("update tisch set text = 'Fenster' where tischnr = 12");
    db.commit();
    tickets.drucke_stornobon(soup(), 3);
    EXPECT_EQ(printed("kueche.txt"), cp437({kTime, "Tisch: 12  Kellner:  Jörg", "Fenster", "Beleg: 100", "",
                                            "!!!!!!!!! Storno !!", "3X Tomatensup  5,50", "!!!!!!!!! Storno !!"}));
}

// With shop 0 the group's drucker3 names the printer.
TEST_F(StornoTicket, ShopZeroGoesToDrucker3) {
    tickets.drucke_stornobon({"T5", "Torte", 4, "", 12, 100, 1, 1}, 1);
    EXPECT_EQ(printed("theke.txt"), cp437({kTime, "Tisch: 12  Kellner:  Jörg", "", kBanner30, "1X T5 Torte                   ",
                                           kBanner30}));
    EXPECT_TRUE(nothing_printed());
}

// An article text of several lines gives its first line: a ticket line
// never carries a line break.
TEST_F(StornoTicket, FirstLineOfAMultiLineArticleText) {
    tickets.drucke_stornobon({"50", "Wiener Schnitzel", 18.9, "", 12, 100, 1, 1}, 1);
    EXPECT_EQ(printed("kueche.txt"), cp437({kTime, "Tisch: 12  Kellner:  Jörg", "", kBanner30, "1X 50 Wiener Schnitzel        ",
                                            kBanner30}));
}

// A group without printer numbers (NULL) still reaches a printer: the one
// for cancellation tickets.
TEST_F(StornoTicket, GroupWithoutPrinterNumbersGoesToTheSecondPrinter) {
    settings.second_printer_number = 3;
    tickets.drucke_stornobon({"ND", "Nudeln", 8, "", 12, 100, 1, 1}, 1);
    EXPECT_EQ(printed("bar.txt"), cp437({kTime, "Tisch: 12  Kellner:  Jörg", "", kBanner30, "1X ND Nudeln                  ",
                                         kBanner30}));
}

// An article without a group goes to the second printer; the kitchen reads
// the article from the position. The copy on the receipt printer carries
// the cancelled amount in its last column.
TEST_F(StornoTicket, ArticleWithoutGroupAndTheCopyOnTheReceiptPrinter) {
    settings.second_printer_number = 2;
    settings.storno_ticket_receipt_profile = true;
    tickets.drucke_stornobon({"NG", "Tagesgericht\r\nmit Salat", 9.5, "", 12, 100, 2, 2}, 2);
    EXPECT_EQ(printed("kueche.txt"), cp437({kTime, "Tisch: 12  Kellner:  Jörg", "", kBanner30, "2X NG Tagesgericht            ",
                                            kBanner30}));
    const std::string banner36 = "!!!!!!!!! Storno !!!!!!!!!!!!!!!!!!!";
    EXPECT_EQ(printed("bon.txt"), cp437({kTime, "Tisch: 12  Kellner:  Jörg", "", banner36,
                                         "2X NG Tagesgericht             19,00", banner36}));
    EXPECT_TRUE(nothing_printed());
}

TEST_F(StornoTicket, OnlyFullySentPositionsWithSwitch1) {
    settings.storno_ticket_switch_1 = true;
    settings.storno_ticket_receipt_profile = true;
    tickets.drucke_stornobon(soup(2, 1), 1);
    EXPECT_TRUE(nothing_printed()) << "quantity 2 of which 1 was sent: no ticket, no copy";
    tickets.drucke_stornobon(soup(2, 2), 1);
    EXPECT_EQ(printed("kueche.txt").size(), 6u);
    EXPECT_EQ(printed("bon.txt").size(), 6u);
}

// Kitchen tickets and cancellation tickets count the same rounds; the copy
// is a round of its own.
TEST_F(StornoTicket, CounterSharedWithKitchenTickets) {
    settings.ticket_round_line = true;
    settings.storno_ticket_receipt_profile = true;
    db.execute("update tisch set status = 'B', belegnr = 100, kellnernr = 3, bestellnr = 1, statust = '0' where tischnr = 12");
    db.execute(
        "insert into kasseb (kassenr, datum, belegnr, splittnr, bestellnr, posi, artikelnummer, preis, mwst, kassierer, menge, "
        "epreis, text, tischnr, status, zahlart, menged, ktext, buart, inhaus) values (1, :datum, 100, 0, 1, 1, '40', 11, 19, "
        "'3', 2, 5.5, 'Tomatensuppe', 12, '1', 'B', 0, '', 'U', '1')",
        {{"datum", settings.business_date}});
    db.commit();
    order_round.send();
    ASSERT_EQ(printed("kueche.txt")[2], "Bestellung # 1");
    tickets.drucke_stornobon(soup(), 1);
    EXPECT_EQ(printed("kueche.txt"), cp437({kTime, "Tisch: 12  Kellner:  Jörg", "Bestellung # 2", "", kBanner30,
                                            "1X 40 Tomatensuppe            ", kBanner30}));
    EXPECT_EQ(printed("bon.txt")[2], "Bestellung # 3");
    EXPECT_EQ(kitchen.ticket_counter, 3);
}

TEST_F(StornoTicket, SingleTicketForm) {
    settings.single_tickets = true;
    settings.ticket_receipt_number = true;
    settings.ticket_unit_price = true;
    settings.head_feed = 1;
    tickets.drucke_stornobon(soup(2, 2, "ohne Sahne\r\n"), 2);
    EXPECT_EQ(printed("kueche.txt"), cp437({"", kTime, "Tisch:   12", "Kellner:    Jörg", "Belege:     100", "", kBanner40,
                                            "2X 40 Tomatensuppe 5,50", "ohne Sahne", kBanner40}));
    settings.ticket_unit_price = false;
    settings.ticket_hide_article_number = true;
    tickets.drucke_stornobon({"NG", "Tagesgericht", 9.5, "", 12, 100, 1, 1}, 1);
    EXPECT_EQ(printed("bon.txt"), cp437({"", kTime, "Tisch:   12", "Kellner:    Jörg", "Belege:     100", "", kBanner40,
                                         "1X Tagesgericht", kBanner40}))
        << "without a group: the profile for cancellation tickets";
}

// E-receipt mode never takes a ticket: it goes to paper and the mode is
// back afterwards. A profile without a font size loses its ticket
// with a trace line instead of stopping the cancellation.
TEST_F(StornoTicket, PaperOnlyAndBrokenFontSettings) {
    dispatch.ebon_mode = true;
    tickets.drucke_stornobon(soup(), 1);
    EXPECT_TRUE(dispatch.ebon_mode);
    EXPECT_EQ(printed("kueche.txt").size(), 6u);
    db.execute("update drucker set sgro4 = null where druckernr = 2");
    db.commit();
    take_trace();
    tickets.drucke_stornobon(soup(), 1);
    EXPECT_TRUE(nothing_printed());
    EXPECT_EQ(take_trace(), Lines{"Stornobon nicht gedruckt: '' ist kein gültiger Integerwert"});
    settings.single_tickets = true;
    tickets.drucke_stornobon(soup(), 1);
    EXPECT_EQ(printed("kueche.txt").size(), 7u) << "the single ticket falls back to 8 points";
    EXPECT_EQ(printer.current_font_size, 8);
}

}  // namespace
