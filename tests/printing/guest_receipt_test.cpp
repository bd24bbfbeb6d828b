// The guest receipt, printed to the receipt printer (lpt1 mapped to a file)
// and compared line by line at width 42.
#include <gtest/gtest.h>

#include <algorithm>

#include "db/database.h"
#include "printing/guest_receipt.h"
#include "printing/printer.h"
#include "tests/support/till_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// A separator line of the receipt width, 42 characters.
const std::string W(42, '-');

class Receipt : public tltest::TillTest {
protected:
    // Every test prints receipt 17, split 0, of table 12 served by waiter 3 "Jörg", with the demo
    // printers mapped to files under dir.
    void SetUp() override {
        TillTest::SetUp();
        map_demo_printers();
        till.waiter_no = 3;
        till.waiter_name = "Jörg";
        till.table_no = 12;
        till.bill_receipt_no = 17;
        till.bill_split_no = 0;
        printer = std::make_unique<tl::Printer>(ctx);
        receipt = std::make_unique<tl::GuestReceipt>(ctx, *printer);
        printer->lade_drucker(1, 1);
    }
    // Inserts a position of receipt 17 at table 12, paid cash ('B'), with preis = menge × epreis;
    // e.g. 0.5 × 5.50 gives 2.75.
    void position(int posi, const std::string& art, double menge, double epreis, const std::string& text, double mwst = 19,
                  int split = 0, const std::string& anzeige = "", const std::string& buart = "U") {
        db.execute(
            "insert into kasseb (kassenr, datum, belegnr, splittnr, bestellnr, posi, artikelnummer, preis, mwst, kassierer, "
            "menge, epreis, text, tischnr, status, zahlart, menged, ktext, buart, anzeige, inhaus, gastname) values (1, :datum, 17, "
            ":split, 1, :posi, :art, :preis, :mwst, '3', :menge, :epreis, :text, 12, '1', 'B', 0, '', :buart, :anzeige, '1', '')",
            {{"datum", settings.business_date}, {"split", split}, {"posi", posi}, {"art", art}, {"preis", menge * epreis},
             {"mwst", mwst}, {"menge", menge}, {"epreis", epreis}, {"text", text}, {"buart", buart}, {"anzeige", anzeige}});
        db.commit();
    }
    Lines printed() { return tltest::take_printed_lines(dir / "bon.txt"); }
    // Expected lines go through the same tl::umlaut conversion as the printed output, so lines
    // with umlauts compare equal.
    static Lines cp437(Lines lines) {
        for (auto& l : lines) l = tl::umlaut(l);
        return lines;
    }
    // Header of receipt 17 at table 12 without header lines.
    static Lines head(const std::string& receipt_no = "17") {
        // Five lines: a blank line, date with the fixed clock time, currency and receipt number,
        // table, separator.
        return {" ", "Datum:    09.12.2026 14:05", "Waehrung: EUR  Beleg: " + receipt_no, "Tisch:    12", W};
    }
    // Everything after the VAT lines with the default switches.
    static Lines tail() { return {W, "TSE wurde deaktiviert", W, "Es bediente Sie Jörg", "", "."}; }
    static Lines join(std::initializer_list<Lines> parts) {
        Lines all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }

    std::unique_ptr<tl::Printer> printer;
    std::unique_ptr<tl::GuestReceipt> receipt;
};

// Positions 1 and 2 share article and price, so they print as one line of quantity 3 (14,40). The
// half soup prints with two decimals as 0,50 → 2,75. At 19 %: sum 17,15, net 17,15 / 1,19 = 14,41
// and VAT 17,15 − 14,41 = 2,74.
TEST_F(Receipt, EqualArticlesAreOneLineAndTheVatAddsUp) {
    position(1, "11", 1, 4.80, "Pils 0,5l");
    position(2, "11", 2, 4.80, "Pils 0,5l");
    position(3, "40", 0.5, 5.50, "Tomatensuppe");
    receipt->drucke_bon();
    EXPECT_EQ(printed(), cp437(join({head(),
                                      {"  3 Pils 0,5l                 4,80   14,40",
                                       "0,50 Tomatensuppe              5,50    2,75",
                                       W,
                                       "                        Summe EUR :  17,15",
                                       W,
                                       "Brutto 19,00%   17,15  ",
                                       "Netto  19,00%   14,41  ",
                                       "MWSt   19,00%    2,74  "},
                                      tail()})));
}

// 16 % is none of the station's rates, so the position is counted at rate A, 19 %: 11,60 / 1,19 =
// 9,75 net and 1,85 VAT. The 7 % position gives 10,00 and 0,70.
TEST_F(Receipt, RatesOutsideTheStationRatesCountAsRateA) {
    position(1, "11", 1, 11.60, "Altes Angebot", 16);
    position(2, "42", 1, 10.70, "Salat groß", 7);
    receipt->drucke_bon();
    auto lines = printed();
    // The six lines before the six lines of tail().
    const Lines vat(lines.end() - 12, lines.end() - 6);
    EXPECT_EQ(vat, cp437({"Brutto 19,00%   11,60  ", "Netto  19,00%    9,75  ", "MWSt   19,00%    1,85  ",
                          "Brutto  7,00%   10,70  ", "Netto   7,00%   10,00  ", "MWSt    7,00%    0,70  "}));
}

// A position at rate C (set to 10 %) prints only net 11,00 / 1,1 = 10,00 and VAT 1,00, with no
// gross line and one space less before the rate.
TEST_F(Receipt, OnlyRateCHasNoGrossLine) {
    settings.vat_rate_c = 10;
    position(1, "72", 1, 11.00, "Gutschein", 10);
    receipt->drucke_bon();
    auto lines = printed();
    const Lines vat(lines.end() - 8, lines.end() - 6);
    EXPECT_EQ(vat, (Lines{"Netto 10,00%   10,00  ", "MWSt  10,00%    1,00  "}));
}

// Bill split 2 prints "17/2". The zero-priced position is hidden, the Kartenzahlung position is
// neither printed nor summed, and split 0's soup is left out. The sum is 4,80, giving net 4,03 and
// VAT 0,77.
TEST_F(Receipt, ZeroPositionsKartenzahlungAndSplitNumber) {
    settings.hide_zero_positions = true;
    till.bill_split_no = 2;
    position(1, "11", 1, 4.80, "Pils 0,5l", 19, 2);
    position(2, "FF01", 1, 0, "Freie Position", 19, 2);
    position(3, "Kartenzahlung", 1, 4.80, "Kartenzahlung", 19, 2);
    position(4, "40", 1, 5.50, "Tomatensuppe", 19, 0);
    receipt->drucke_bon();
    EXPECT_EQ(printed(), cp437(join({head("17/2"),
                                      {"  1 Pils 0,5l                 4,80    4,80", W,
                                       "                        Summe EUR :   4,80", W, "Brutto 19,00%    4,80  ",
                                       "Netto  19,00%    4,03  ", "MWSt   19,00%    0,77  "},
                                      tail()})));
}

// As a unit receipt the three coffees print as three lines of one each. After the VAT block come
// the cash payment line and the hospitality form; the served-by line is left out. The form is
// followed by the tax number and two feed lines before the final ".".
TEST_F(Receipt, UnitReceiptTailFeedPaymentLineAndHospitalityForm) {
    receipt->unit_receipt = true;
    settings.tail_feed = 2;
    settings.print_payment_line = true;
    settings.print_served_by = false;
    settings.tax_number = "156/123/45678";
    dispatch.hospitality_form = true;
    dispatch.hospitality_lines = 2;
    position(1, "30", 3, 2.50, "Kaffee");
    receipt->drucke_bon();
    EXPECT_EQ(printed(), cp437(join({head(),
                                      {"  1 Kaffee                    2,50    2,50", "  1 Kaffee                    2,50    2,50",
                                       "  1 Kaffee                    2,50    2,50", W,
                                       "                        Summe EUR :   7,50", W, "Brutto 19,00%    7,50  ",
                                       "Netto  19,00%    6,30  ", "MWSt   19,00%    1,20  ", W, "Betrag in Bar erhalten", W,
                                       "TSE wurde deaktiviert", W, "", "Bewirtungsnachweis", W, "Anzahl bewirtete Personen:", "",
                                       W, "Anlass der Bewirtung:", "", W, "Bewirtete Personen:", "", W, "", W, "",
                                       "Leistungsdatum ist Rechnungsdatum.", "Steuernummer: 156/123/45678", "", "", "."}})));
    // The flag is cleared by printing.
    EXPECT_FALSE(dispatch.hospitality_form) << "the form is printed once";
}

// With a register guest on the positions and guest numbers on, the header opens with name and
// address, "Gast-Nr.", room and a signature line. The lines not set by the update come from guest
// 1 in the demo data. With signature and room hidden and numbers off, only name and address
// remain.
TEST_F(Receipt, GuestOfTheRegisterInTheHeader) {
    settings.print_guest_number = true;
    position(1, "11", 1, 4.80, "Pils 0,5l");
    db.execute("update kasseb set gastnr = 1, gastname = 'Familie Huber' where belegnr = 17");
    db.commit();
    receipt->drucke_bon();
    const Lines lines = printed();
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 13),
              (Lines{" ", "Familie Huber", "Lindenweg 4", "83022 Rosenheim", "Tel.: 08031 12345", "Halbpension", "Gast-Nr.: 1",
                     "Zimmer: 12", "", "Unterschrift:", "", W, ""}));
    EXPECT_EQ(lines[13], "Datum:    09.12.2026 14:05");
    settings.hide_signature_line = settings.hide_room_number = true;
    settings.print_guest_number = false;
    receipt->drucke_bon();
    const Lines short_block = printed();
    EXPECT_EQ(Lines(short_block.begin(), short_block.begin() + 8),
              (Lines{" ", "Familie Huber", "Lindenweg 4", "83022 Rosenheim", "Tel.: 08031 12345", "Halbpension", "",
                     "Datum:    09.12.2026 14:05"}));
}

// Without a register guest, the table's guest name is printed as "Gastname:".
TEST_F(Receipt, GuestNameOfTheTableWithoutRegister) {
    till.guest_name = "Meier";
    position(1, "11", 1, 4.80, "Pils 0,5l");
    receipt->drucke_bon();
    const Lines lines = printed();
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), (Lines{" ", "Gastname: Meier", "", "Datum:    09.12.2026 14:05"}));
}

// The only position belongs to split 1 while split 0 is billed, so nothing is printed and no file
// is created.
TEST_F(Receipt, EmptyReceiptPrintsNothing) {
    position(1, "11", 1, 4.80, "Pils 0,5l", 19, 1);
    receipt->drucke_bon();
    EXPECT_FALSE(std::filesystem::exists(dir / "bon.txt"));
}

// The fiscal block of receipt 17 with signing active: what the signing
// service left in `beleg`, `bestellung` and `tse` decides between the
// unit's lines, the QR code and "TSE nicht betriebsbereit".
class FiscalReceipt : public Receipt {
protected:
    // Signing is switched on, one 4,80 position is booked and log_book entries are captured. The
    // tse row and order 1's bestellung row supply the values that the unit's lines print.
    void SetUp() override {
        Receipt::SetUp();
        settings.tse_active = true;
        position(1, "11", 1, 4.80, "Pils 0,5l");
        receipt->log_book = [this](const std::string& text) { log_book.push_back(text); };
        db.execute("update tse set tse_aktiv = '1', tse_serialnumber = :serial, tse_hashalgorithmus = 'ecdsa-plain-SHA384', "
                   "tse_publickey = :key, tse_clientid = 'KASSE-1'",
                   {{"serial", serial}, {"key", key}});
        db.execute("insert into bestellung (belegnr, bestellnr, statusb, logtimes) values (17, 1, '0', '1765289101')");
        db.commit();
    }
    // Adds the beleg row of 17/0 with transaction 118 and signature counter 240; nullopt writes
    // NULL as the signature.
    void sign(const std::optional<std::string>& signature) {
        db.execute(
            "insert into beleg (belegnr, splittnr, statusb, signature, tnumber, logtimef, signaturect, process_data) "
            "values (17, 0, '0', :signature, 118, '1765289130', 240, 'Beleg^0.00_4.80_0.00_0.00_0.00^4.80:Bar')",
            {signature ? db::Param("signature", *signature) : db::Param("signature", db::Null{})});
        db.commit();
    }
    // The lines between the VAT breakdown and "Es bediente Sie".
    Lines fiscal_part() {
        receipt->drucke_bon();
        const Lines lines = printed();
        const auto end = std::find(lines.begin(), lines.end(), tl::umlaut("Es bediente Sie Jörg"));
        EXPECT_NE(end, lines.end());
        return Lines(lines.begin() + 13, end);
    }
    // 96 pairs give 192 hex digits, i.e. 96 bytes, whose base64 form is 128 characters.
    static std::string signature_hex() {
        std::string hex;
        for (int i = 0; i < 96; ++i) hex += std::string(1, "0123456789abcdef"[i % 16]) + "0123456789ABCDEF"[(i * 7) % 16];
        return hex;
    }

    const std::string serial = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    const std::string key = "BCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/abcdefghijklmnopqrstuvwxyzBCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/"
                            "abcdefghijklmnopqrstuvwxyzBCDEFG";
    std::vector<std::string> log_book;
};

TEST_F(FiscalReceipt, SignedBillCarriesTheUnitsLinesAtWidth42) {
    sign(signature_hex());
    const std::string b64 = *tl::signature_to_base64(signature_hex());
    ASSERT_EQ(key.size(), 132u);
    // At width 42 the 128 base64 characters print in chunks of 43, 43 and 42, the 64-character
    // serial in two halves, and the 132-character key in three chunks of 44.
    EXPECT_EQ(fiscal_part(), (Lines{"Signatur:240 ecdsa-plain-SHA384", b64.substr(0, 43), b64.substr(43, 43), b64.substr(86),
                                    "TSE-Transaktion: 118", "Start: 1765289101", "Stop:  1765289130", "TSE-Seriennummer:",
                                    serial.substr(0, 32), serial.substr(32), "TSE-Zeitformat: unixTime", "TSE-PublicKey:",
                                    key.substr(0, 44), key.substr(44, 44), key.substr(88), W}));
    EXPECT_TRUE(log_book.empty());
}

TEST_F(FiscalReceipt, NarrowReceiptCutsFourChunks) {
    settings.article_width = 14;  // W = 32
    sign(signature_hex());
    const std::string b64 = *tl::signature_to_base64(signature_hex());
    const Lines part = fiscal_part();
    // At width 32 the signature and key each take four chunks instead of three, two lines more
    // than the 16 at width 42: 32 × 4 for the 128 signature characters, 33 × 4 for the 132 key
    // characters.
    ASSERT_EQ(part.size(), 18u);
    EXPECT_EQ(Lines(part.begin() + 1, part.begin() + 5), (Lines{b64.substr(0, 32), b64.substr(32, 32), b64.substr(64, 32), b64.substr(96)}));
    EXPECT_EQ(Lines(part.end() - 5, part.end()),
              (Lines{key.substr(0, 33), key.substr(33, 33), key.substr(66, 33), key.substr(99), std::string(32, '-')}));
}

// Bills the unit has not signed, or whose signature cannot be the unit's,
// print as unsigned; a signature that is not hexadecimal is reported.
TEST_F(FiscalReceipt, UnsignedOrMalformedSignaturesPrintNotReady) {
    struct Case {
        const char* name;
        bool bill_row;
        std::optional<std::string> signature;
        bool reported;
    };
    // Each case prints "TSE nicht betriebsbereit". Only odd length "abc", letters g to z and an
    // inner blank are reported, both to log_book and to the trace; the single digit "4" is not.
    const Case cases[] = {
        {"no beleg row", false, "", false},
        {"NULL signature", true, std::nullopt, false},
        {"empty signature", true, "", false},
        {"one digit", true, "4", false},
        {"odd length", true, "abc", true},
        {"letters g-z", true, "00ff" + std::string(60, 'g') + "zz", true},
        {"blank inside", true, "00ff 11", true},
    };
    for (const auto& c : cases) {
        db.execute("delete from beleg");
        db.commit();
        if (c.bill_row) sign(c.signature);
        log_book.clear();
        // Drains the trace so that only lines from this print are searched.
        take_trace();
        EXPECT_EQ(fiscal_part(), (Lines{"TSE nicht betriebsbereit", W})) << c.name;
        EXPECT_EQ(log_book.size(), c.reported ? 1u : 0u) << c.name;
        const auto trace_lines = take_trace();
        const bool traced = std::any_of(trace_lines.begin(), trace_lines.end(), [](const std::string& l) {
            return l.starts_with("TSE-Signatur von Beleg 17/0 ist keine Hexadezimalzahl");
        });
        EXPECT_EQ(traced, c.reported) << c.name;
    }
}

// Without a tse row and bestellung, the algorithm, start time, serial and key print empty while
// beleg's values remain. The signature 00ff prints as "AP8=". A key of only "abc" then fills the
// first key chunk and leaves two empty ones.
TEST_F(FiscalReceipt, MissingUnitRowAndShortKeyLeaveFieldsEmpty) {
    db.execute("delete from tse");
    db.execute("delete from bestellung");
    db.commit();
    sign("00ff");
    EXPECT_EQ(fiscal_part(), (Lines{"Signatur:240 ", "AP8=", "", "", "TSE-Transaktion: 118", "Start: ", "Stop:  1765289130",
                                    "TSE-Seriennummer:", "", "", "TSE-Zeitformat: unixTime", "TSE-PublicKey:", "", "", "", W}));
    db.execute("insert into tse (tse_aktiv, tse_publickey) values ('1', 'abc')");
    db.commit();
    const Lines part = fiscal_part();
    EXPECT_EQ(Lines(part.end() - 4, part.end()), (Lines{"abc", "", "", W}));
}

// With QR printing on a port printer, a signed bill prints no fiscal lines at all. An unsigned
// bill still prints not-ready, and signing off prints deactivated.
TEST_F(FiscalReceipt, QrCodeOnAPortPrinterPrintsNoBlock) {
    settings.print_fiscal_qr = true;
    sign(signature_hex());
    EXPECT_EQ(fiscal_part(), Lines{});
    db.execute("delete from beleg");
    db.commit();
    EXPECT_EQ(fiscal_part(), (Lines{"TSE nicht betriebsbereit", W}));
    settings.tse_active = false;
    EXPECT_EQ(fiscal_part(), (Lines{"TSE wurde deaktiviert", W}));
}

}  // namespace
