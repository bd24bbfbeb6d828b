// The back office on the demo data: table and position transfers, the guest
// register with room accounts and the guest statement, and the waiter's cash
// report. Printouts go to the receipt printer (lpt1 mapped to bon.txt) and
// are compared whole.
#include <gtest/gtest.h>

#include "backoffice/cash_report.h"
#include "backoffice/guest_accounts.h"
#include "backoffice/guests.h"
#include "backoffice/transfers.h"
#include "db/database.h"
#include "printing/printer.h"
#include "tests/ledger/ledger_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Each test starts from the ledger fixture's demo data, and SetUp runs the base SetUp before
// mapping the demo printers so that the mapping applies to the database and settings the base has
// just prepared.
class BackOffice : public tltest::LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        map_demo_printers();
    }
    // The columns of one tisch row that the transfer tests check; the defaulted == lets one
    // EXPECT_EQ compare all four at once.
    struct Table {
        std::string status;
        long long kellnernr, belegnr;
        double summe;
        bool operator==(const Table&) const = default;
    };
    // Reads the tisch row of table nr through the fixture and keeps only status, waiter, receipt
    // and sum.
    Table table(long long nr) {
        auto r = table_row(nr);
        return {r.text("status"), r.integer("kellnernr"), r.integer("belegnr"), r.number("summe")};
    }
    // Waiter 2 holds table 11 with one Pils 0,5l; waiter 1 is at table 12
    // with two Pils 0,5l and one Cola.
    long long occupy_11_and_12() {
        // Waiter 2 books one Pils on table 11 first, and its receipt number is saved before the
        // logout, because till.receipt_no is then taken over by table 12's receipt.
        login(2);
        select(11);
        book("1", "11");
        const long long other = till.receipt_no;
        tables.waiter.console_logout();
        start(12);
        book("2", "11");
        book("1", "4");
        // Draining the trace here leaves each test with only the messages of its own steps.
        messages();
        return other;
    }
    // Counts kasseb rows matching the given where clause, with p supplying its named parameters.
    double kasseb_count(const std::string& where, const db::Params& p = {}) {
        return count("select count(*) anzahl from kasseb where " + where, p);
    }
    // Each call returns only what was printed since the previous call, which the statement test
    // relies on when it prints twice in a row.
    Lines printed() { return tltest::take_printed_lines(dir / "bon.txt"); }

    // Members are built in declaration order, so printer must stay above guests and report, which
    // receive it in their constructors.
    tl::Transfers transfers{ctx, tables};
    tl::Printer printer{ctx};
    tl::GuestAccounts guests{ctx, printer};
    tl::CashReport report{ctx, printer};
};

TEST_F(BackOffice, WechselnMovesTheReceiptToAFreeTableAndSelectsIt) {
    occupy_11_and_12();
    const long long receipt = till.receipt_no;
    transfers.prefill();
    // prefill puts the current table 12 into Edit6 as the source; Edit7 names the target.
    EXPECT_EQ(fields.Edit6, "12");
    fields.Edit7 = "10";
    transfers.wechseln();
    // The target takes over status, waiter, receipt and the 13.1 sum (2 × 4,80 Pils + 3,50 Cola),
    // while table 12 is reset to free with zeros.
    EXPECT_EQ(table(10), (Table{"B", 1, receipt, 13.1}));
    EXPECT_EQ(table(12), (Table{"F", 0, 0, 0}));
    // Both positions of the receipt, Pils and Cola, now carry tischnr 10.
    EXPECT_EQ(kasseb_count("belegnr = :b and tischnr = 10", {{"b", receipt}}), 2);
    EXPECT_EQ(till.table_no, 10);
    EXPECT_EQ(till.receipt_no, receipt);
}

TEST_F(BackOffice, TauschenSwapsWithAnOccupiedOrAFreeTable) {
    // own is the receipt of table 12 (waiter 1); other is waiter 2's receipt on table 11.
    const long long other = occupy_11_and_12();
    const long long own = till.receipt_no;
    transfers.prefill();
    fields.Edit20 = "11";
    transfers.tauschen();
    // After the swap the receipts, waiters and sums trade places, and the till follows the receipt
    // now standing on table 12.
    EXPECT_EQ(table(11), (Table{"B", 1, own, 13.1}));
    EXPECT_EQ(table(12), (Table{"B", 2, other, 4.8}));
    EXPECT_EQ(kasseb_count("belegnr = :b and tischnr = 12", {{"b", other}}), 1);
    EXPECT_EQ(kasseb_count("belegnr = :b and tischnr = 11", {{"b", own}}), 2);
    EXPECT_EQ(till.receipt_no, other);

    // With a free table it is a move without the free-table check.
    fields.Edit16 = "11";
    // Table 11, which now holds the own receipt, is selected as the source for the second swap.
    tables.selection.select_table();
    fields.Edit8 = "11";
    // Table 20 is free, so tauschen moves the receipt there and frees table 11.
    fields.Edit20 = "20";
    transfers.tauschen();
    EXPECT_EQ(table(20), (Table{"B", 1, own, 13.1}));
    EXPECT_EQ(table(11), (Table{"F", 0, 0, 0}));
}

TEST_F(BackOffice, RefusedTransfersChangeNothing) {
    occupy_11_and_12();
    struct Case {
        std::string name;
        std::function<void()> act;
        Lines trace;
        Lines boxes;
    };
    const std::vector<Case> cases = {
        {"wechseln to an occupied table", [&] { fields.Edit7 = "11"; transfers.wechseln(); }, {"Tisch 11 ist nicht frei!"}, {}},
        {"wechseln to no table", [&] { fields.Edit7 = "99"; transfers.wechseln(); }, {"Tisch 99 existiert nicht !"}, {}},
        {"wechseln to another group", [&] { fields.Edit7 = "101"; transfers.wechseln(); },
         {"Tisch 101 gehört zu einer anderen Tischgruppe !"}, {}},
        {"wechseln to a text", [&] { fields.Edit7 = "elf"; transfers.wechseln(); }, {}, {"'elf' ist kein gültiger Integerwert"}},
        {"tauschen with no table", [&] { fields.Edit20 = "77"; transfers.tauschen(); }, {"Tisch 77 existiert nicht !"}, {}},
        {"geben to no waiter", [&] { fields.Edit21 = "9"; transfers.geben_tisch(); }, {"Kellner 9 existiert nicht !"}, {}},
        {"geben to a blocked waiter", [&] { fields.Edit21 = "4"; transfers.geben_tisch(); }, {"Kellner 4 ist gesperrt!"}, {}},
        {"geben alle to a text", [&] { fields.Edit22 = "x"; transfers.geben_alle(); }, {}, {"'x' ist kein gültiger Integerwert"}},
        {"umbuchen to the own table", [&] { fields.Edit24 = "12"; transfers.umbuchen_an_tisch(1); },
         {"Position kann nicht an eigenen Tisch übergeben werden! "}, {}},
        {"umbuchen to no table", [&] { fields.Edit24 = "98"; transfers.umbuchen_an_tisch(1); }, {"Tischnummer falsch !"}, {}},
        {"umbuchen to a free table", [&] { fields.Edit24 = "10"; transfers.umbuchen_an_tisch(1); }, {"Tisch nicht geöffnet!"}, {}},
        {"umbuchen more than the position has", [&] { fields.Edit24 = "11"; fields.Edit23 = "3"; transfers.umbuchen_an_tisch(1); },
         {"Menge 3 nicht möglich, Position hat 2 !"}, {}},
        {"umbuchen no piece", [&] { fields.Edit24 = "11"; fields.Edit23 = "0"; transfers.umbuchen_an_tisch(1); },
         {"Menge 0 nicht möglich, Position hat 2 !"}, {}},
        {"umbuchen a text quantity", [&] { fields.Edit24 = "11"; fields.Edit23 = "zwei"; transfers.umbuchen_an_tisch(1); }, {},
         {"'zwei' ist kein gültiger Integerwert"}},
    };
    // The snapshot covers tables 10 to 12, their position counts and the total quantity, so any
    // partial write by a refused transfer would show.
    const auto snapshot = [&] {
        return std::make_tuple(table(10), table(11), table(12), kasseb_count("tischnr = 11"), kasseb_count("tischnr = 12"),
                               db.scalar("select sum(menge) s from kasseb", {}, "s"));
    };
    const auto before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Source fields and quantity are reset before every case, but Edit24, Edit21 and Edit22
        // keep the previous case's value, so each case sets the field it relies on.
        fields.Edit6 = fields.Edit8 = "12";
        fields.Edit23 = "1";
        dialogs.messages.clear();
        c.act();
        // Business refusals go to the message trace, while input that does not parse goes to a
        // dialog box, so each case expects exactly one of the two.
        EXPECT_EQ(messages(), c.trace);
        EXPECT_EQ(dialogs.messages, c.boxes);
        EXPECT_EQ(snapshot(), before);
        // Refused geben cases must not log waiter 1 out.
        EXPECT_EQ(till.waiter_no, 1);
    }
}

TEST_F(BackOffice, GebenHandsTablesToAnotherWaiterAndLogsOut) {
    occupy_11_and_12();
    fields.Edit21 = "3";
    transfers.geben_tisch();
    // geben_tisch hands over only the selected table 12 and then clears the selection.
    EXPECT_EQ(table(12).kellnernr, 3);
    EXPECT_FALSE(till.table_selected);

    login(2);
    fields.Edit22 = "1";
    // geben_alle moves waiter 2's table 11 to waiter 1 but leaves table 12, which belongs to
    // waiter 3.
    transfers.geben_alle();
    EXPECT_EQ(table(11).kellnernr, 1);
    EXPECT_EQ(table(12).kellnernr, 3);
}

TEST_F(BackOffice, UmbuchenMovesPiecesWithTheSums) {
    const long long other = occupy_11_and_12();
    // Pils: 2 pieces, both already on a kitchen ticket; Cola: 1 piece.
    db.execute("update kasseb set menged = 2 where belegnr = :b and posi = 1", {{"b", till.receipt_no}});
    fields.Edit24 = "11";
    fields.Edit23 = "1";
    // One of the two Pils moves: the source keeps menge 1 at 4,80 and menged 1, and the moved
    // piece becomes position 2 behind the Pils already on table 11's receipt.
    transfers.umbuchen_an_tisch(1);
    auto pils = position(1);
    EXPECT_EQ(pils.number("menge"), 1);
    EXPECT_DOUBLE_EQ(pils.number("preis"), 4.8);
    EXPECT_EQ(pils.number("menged"), 1);
    auto moved = *db.query_first("select * from kasseb where belegnr = :b and posi = 2", {{"b", other}});
    EXPECT_EQ(moved.text("artikelnummer"), "11");
    EXPECT_EQ(moved.number("menge"), 1);
    EXPECT_EQ(moved.number("menged"), 1);  // the kitchen has it already
    EXPECT_EQ(moved.integer("tischnr"), 11);
    EXPECT_EQ(moved.text("status"), "1");
    // Table 12 drops from 13,10 to 8,30 and table 11 rises from 4,80 to 9,60.
    EXPECT_DOUBLE_EQ(table(12).summe, 8.3);
    EXPECT_DOUBLE_EQ(table(11).summe, 9.6);

    // 1 of 1: the position goes.
    transfers.umbuchen_an_tisch(2);
    EXPECT_EQ(kasseb_count("belegnr = :b and posi = 2", {{"b", till.receipt_no}}), 0);
    EXPECT_EQ(kasseb_count("belegnr = :b", {{"b", other}}), 3);
    EXPECT_DOUBLE_EQ(table(12).summe, 4.8);
    EXPECT_DOUBLE_EQ(table(11).summe, 13.1);
}

TEST_F(BackOffice, UmbuchenWhoseInsertFailsChangesNothing) {
    occupy_11_and_12();
    db.execute("create exception kein_platz 'kein Platz'");
    db.commit();
    // The trigger makes every insert for table 11 fail, so umbuchen fails only after its checks
    // have passed, at the write.
    db.execute("create trigger kasseb_voll for kasseb before insert as begin if (new.tischnr = 11) then exception kein_platz; end");
    db.commit();
    fields.Edit24 = "11";
    transfers.umbuchen_an_tisch(1);
    EXPECT_EQ(messages(), Lines{"Fehler beim Schreiben in Tabelle kasseb"});
    // Quantity and both sums are unchanged, so the reduction of the source did not survive the
    // failed insert.
    EXPECT_EQ(position(1).number("menge"), 2);
    EXPECT_DOUBLE_EQ(table(12).summe, 13.1);
    EXPECT_DOUBLE_EQ(table(11).summe, 4.8);
}

TEST_F(BackOffice, GuestSearchByRoomAndByName) {
    // The names contain %, ' and digits so that the searches below can show that these characters
    // are matched literally.
    db.execute("insert into gast (gastnr, gastname, zimmernr) values (2, '100% Müller''s', 7)");
    db.execute("insert into gast (gastnr, gastname, zimmernr) values (3, '1000 Meier', 7)");
    const auto names = [&] {
        std::vector<std::string> n;
        for (const auto& g : guests.list()) n.push_back(g.gastname);
        return n;
    };
    fields.Edit25 = "7";
    guests.search_room();
    EXPECT_EQ(names(), (Lines{"100% Müller's", "1000 Meier"}));
    fields.Edit25 = "";
    guests.search_room();
    // An empty room field lists every guest, here the demo guest Familie Huber first.
    EXPECT_EQ(names(), (Lines{"Familie Huber", "100% Müller's", "1000 Meier"}));

    // "0%" would also match "1000 Meier" if % acted as a wildcard, and "10_0" would match it if _
    // did; a 60-character name finds nothing and raises no error.
    const std::vector<std::pair<std::string, Lines>> by_name = {
        {"Hub", {"Familie Huber"}},     {"0%", {"100% Müller's"}}, {"'s", {"100% Müller's"}},
        {"10_0", {}},                   {"", {"100% Müller's", "1000 Meier", "Familie Huber"}},
        {std::string(60, 'N'), {}},
    };
    for (const auto& [typed, expected] : by_name) {
        fields.Edit32 = typed;
        guests.search_name();
        EXPECT_EQ(names(), expected) << typed;
    }

    dialogs.messages.clear();
    fields.Edit25 = "sieben";
    guests.search_room();
    EXPECT_EQ(dialogs.messages, Lines{"'sieben' ist kein gültiger Integerwert"});
}

TEST_F(BackOffice, RegisterEditing) {
    fields.Edit25 = "14";
    fields.Edit32 = "Gast Neu";
    // new_row takes the room from Edit25 and the name from Edit32, and numbers the guest 2, one
    // past the demo guest.
    auto row = guests.new_row();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->gastnr, 2);
    EXPECT_EQ(row->zimmernr, 14);
    ASSERT_TRUE(guests.insert(*row));
    auto changed = *row;
    changed.gastname = "Gast Alt";
    changed.gastnr = 5;
    // save is given the old key 2 and may change gastnr itself, here to 5.
    ASSERT_TRUE(guests.save(2, changed));
    EXPECT_EQ(count("select count(*) anzahl from gast where gastnr = 5 and gastname = 'Gast Alt' and zimmernr = 14"), 1);
    changed.gastname = std::string(51, 'x');
    // A 51-character name is refused with a message box; 50 is the limit.
    EXPECT_FALSE(guests.save(5, changed));
    EXPECT_EQ(dialogs.messages.back(), "Der Gastname ist zu lang (höchstens 50 Zeichen).");
    ASSERT_TRUE(guests.remove(5));
    // Only the demo guest is left.
    EXPECT_EQ(count("select count(*) anzahl from gast"), 1);
}

TEST_F(BackOffice, KontoBooksEveryRowOfTheReceiptOntoTheGuest) {
    start(12);
    book("1", "11");
    book("1", "4");
    // Position 2 is marked cancelled ('S') to show that konto still books it.
    db.execute("update kasseb set status = 'S' where belegnr = :b and posi = 2", {{"b", till.receipt_no}});
    messages();

    guests.konto("Z");
    EXPECT_EQ(messages(), Lines{"Bitte zuerst Gast anwählen"});
    fields.Edit25 = "99";
    // The search opens the guest list but finds nobody in room 99, and konto refuses an empty list
    // just as it refuses a missing one.
    guests.search_room();  // open but empty
    guests.konto("Z");
    EXPECT_EQ(messages(), Lines{"Bitte zuerst Gast anwählen"});
    EXPECT_EQ(kasseb_count("zahlart = 'Z'"), 0);

    fields.Edit25 = "12";
    guests.search_room();
    guests.konto("Z");
    EXPECT_EQ(messages(), Lines{"Beleg wurde auf Gast/Zimmer gebucht !"});
    // Both positions of the receipt get the payment kind, guest number, room and name of the
    // chosen guest.
    EXPECT_EQ(kasseb_count("belegnr = :b and zahlart = 'Z' and gastnr = 1 and zimmernr = 12 and gastname = 'Familie Huber'",
                           {{"b", till.receipt_no}}),
              2);
}

class Statement : public BackOffice {
protected:
    void SetUp() override {
        BackOffice::SetUp();
        // The head lines include blank entries, and head() below lists the lines expected on the
        // printout.
        settings.head_lines = {"Gasthof Demo", "", "Hauptstr. 1", "", ""};
        // Two days of positions of the guest in room 12; one closed, one of
        // another room.
        const auto add = [&](int posi, int day, double menge, const std::string& text, double preis,
                             const std::string& status = "1", int room = 12) {
            // All rows go to receipt 50 as room payments for guest 1; epreis is derived as preis /
            // menge, e.g. 100 / 2 = 50 for the night.
            db.execute(
                "insert into kasseb (kassenr, datum, belegnr, posi, artikelnummer, menge, epreis, preis, text, status, gastnr, "
                " zimmernr, zahlart) values (1, :datum, 50, :posi, '1', :menge, :epreis, :preis, :text, :status, 1, :room, 'Z')",
                {{"datum", tl::Date{2026, 12, day}}, {"posi", posi}, {"menge", menge}, {"epreis", preis / menge},
                 {"preis", preis}, {"text", text}, {"status", status}, {"room", room}});
        };
        add(1, 7, 2, "Übernachtung mit Frühstück", 100);
        add(2, 8, 1, "Abendessen", 19);
        // Minibar is already closed ('X') and Sauna belongs to room 14, so neither may appear on
        // room 12's statement.
        add(3, 8, 1, "Minibar", 5, "X");
        add(4, 8, 1, "Sauna", 7, "1", 14);
        fields.Edit25 = "12";
        guests.search_room();
    }
    static Lines head() {
        return {"Gasthof Demo", "Hauptstr. 1", "", "A b r e c h n u n g", "", "Datum:    09.12.2026", "Gast:     Familie Huber",
                "Zimmer:   12", "Waehrung: EUR", "", "Leistungen:"};
    }
};

TEST_F(Statement, WithAndWithoutEinzelposThenAbschliessen) {
    // With positions, each row shows day, quantity and a name cut to fit, and the total 119,00 is
    // 100,00 + 19,00.
    guests.endabrechnung(true);
    Lines expected = head();
    for (const auto& l : Lines{tl::umlaut("07.12   2 X Übernachtung mi   100,00"), "08.12   1 X Abendessen         19,00",
                               std::string(36, '-'), "Summe:        119,00", std::string(36, '-'), "MWSt:          19,00"})
        expected.push_back(l);
    EXPECT_EQ(printed(), expected);

    // Without positions, the statement shows one total per day on a shorter, 26-character rule.
    guests.endabrechnung(false);
    expected = head();
    for (const auto& l : Lines{"07.12.2026    100,00", "08.12.2026     19,00", std::string(26, '-'), "Summe:        119,00",
                               std::string(26, '-'), "MWSt:          19,00"})
        expected.push_back(l);
    EXPECT_EQ(printed(), expected);

    guests.abschliessen();
    EXPECT_EQ(messages(), Lines{"Endabrechnung abgeschlossen, Status = X "});
    // The two open room-12 rows become 'X', which makes three together with the Minibar, while
    // room 14's Sauna stays open.
    EXPECT_EQ(kasseb_count("status = 'X'"), 3);
    EXPECT_EQ(kasseb_count("zimmernr = 14 and status = '1'"), 1);
    guests.endabrechnung(true);
    // Closed rows no longer appear, so a new statement prints nothing.
    EXPECT_EQ(printed(), Lines{});
}

TEST_F(BackOffice, StoreGastInsertsOnceThenUpdatesInfoAndAddition) {
    start(12);
    book("1", "11");
    till.guest_name = "Schmidt";
    dispatch.guest_city = "Ort";
    dispatch.guest_postcode = "12345";
    dispatch.guest_street = "Hauptstr. 1";
    dispatch.guest_phone = "0123";
    dispatch.guest_info = "erste";
    // The first call inserts Schmidt as guest 2 and marks the booked position with that guest.
    tl::store_gast(ctx);
    dispatch.guest_info = "zweite";
    dispatch.guest_addition = "Zusatz";
    dispatch.guest_phone = "999";
    // Same name and street: the existing row is updated, infotext and adresse take the new values
    // and telefon keeps 0123.
    tl::store_gast(ctx);
    auto g = db.query("select * from gast where gastname = 'Schmidt'");
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].integer("gastnr"), 2);
    EXPECT_EQ(g[0].text("infotext"), "zweite");
    EXPECT_EQ(g[0].text("adresse"), "Zusatz");
    EXPECT_EQ(g[0].text("telefon"), "0123");
    EXPECT_EQ(kasseb_count("gastnr = 2 and gastname = 'Schmidt'"), 1);

    dispatch.guest_street = "Nebenstr. 2";
    // A different street counts as a different guest and adds a second row.
    tl::store_gast(ctx);
    EXPECT_EQ(count("select count(*) anzahl from gast where gastname = 'Schmidt'"), 2);
}

TEST_F(BackOffice, CashReportCountsTheWaitersCashOfTheDay) {
    start(12);
    book("1", "4");        // 3,50 cash
    book("2", "1");        // 5,20 cash
    book("1", "11");       // 4,80, then paid by card: does not count
    db.execute("update kasseb set zahlart = 'K' where artikelnummer = '11'");
    db.execute("update kasseb set status = 'S', preis = preis where artikelnummer = '1'");  // cancelled cash counts
    int posi = 0;
    // Each added row is a cash row of receipt 77 with its own position number; only the fourth
    // matches waiter, till and day.
    const auto other = [&](const std::string& kassierer, int kassenr, int day, double preis) {
        db.execute("insert into kasseb (kassenr, datum, belegnr, posi, preis, kassierer, zahlart) values (:k, :d, 77, :p, :preis, "
                   ":w, 'B')",
                   {{"k", kassenr}, {"d", tl::Date{2026, 12, day}}, {"p", ++posi}, {"preis", preis}, {"w", kassierer}});
    };
    other("2", 1, 9, 10);   // another waiter
    other("1", 2, 9, 20);   // another till
    other("1", 1, 8, 30);   // another day
    other("1", 1, 9, 36.8);  // a row of this waiter on the business day counts

    // The three inputs answer the opening-balance prompt of three calls: cancel, unparsable text,
    // then 100,00.
    dialogs.inputs = {std::nullopt, std::string("abc"), std::string("100,00")};
    report.umsatzausgabe();  // cancelled: quiet
    report.umsatzausgabe();
    EXPECT_EQ(dialogs.messages, Lines{"'abc' ist kein gültiger Gleitkommawert"});
    EXPECT_EQ(printed(), Lines{});
    report.umsatzausgabe();
    const std::string stars = "*************************** ";
    // Cash is 3,50 + 5,20 + 36,80 = 45,50; the card payment of 4,80 and the other waiter's, till's
    // and day's rows are left out, so 100,00 + 45,50 = 145,50.
    EXPECT_EQ(printed(), (Lines{stars, "****** Umsatzausgabe ****** ", stars, "Datum:          09.12.2026", "Kellner:        Anna",
                               "Anfangsbestand: 100,00", "Barumsatz:      45,50", "Endbestand:     145,50", stars}));

    EXPECT_EQ(tl::cash_report_lines(tl::Date{2026, 12, 9}, "Ben", 50, 0)[7], "Endbestand:     50,00");
}

}  // namespace
