// The tablet's position lists through the job queue: rows of `splitt` under
// a key, as the relay stores them, and the command Z naming the key. Split
// moves are also driven one list row at a time, to read the rows back before
// the split part is settled.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "core/format.h"
#include "tests/support/queue_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// A list row as the relay stores it.
using Item = tl::ListRow;
Item item(std::string artikelnummer, std::string text, double epreis, double menge, std::string ktext = "",
          long long pvariante = 0) {
    return {std::move(artikelnummer), std::move(text), epreis, menge, std::move(ktext), 0, pvariante};
}

const Item kPils = item("11", "Pils 0,5l", 4.80, 1);
const Item kSuppe = item("40", "Tomatensuppe", 5.50, 1);

Item times(Item item, double menge) {
    item.menge = menge;
    return item;
}

class ListCommands : public tltest::QueueTest {
protected:
    void run(const std::vector<std::string>& messages) {
        post(messages);
        queue->poll();
    }
    void list(long long jobid, const std::vector<Item>& items) {
        for (const auto& i : items)
            relay.execute("insert into splitt (jobid, artikelnummer, text, epreis, menge, ktext, aufpreis, pvariante) "
                          "values (:jobid, :artikelnummer, :text, :epreis, :menge, :ktext, :aufpreis, :pvariante)",
                          {{"jobid", jobid},
                           {"artikelnummer", i.artikelnummer},
                           {"text", i.text},
                           {"epreis", i.epreis},
                           {"menge", i.menge},
                           {"ktext", i.ktext},
                           {"aufpreis", i.aufpreis},
                           {"pvariante", i.pvariante}});
        relay.commit();
    }
    double listed(long long jobid) {
        relay.commit();
        return relay.scalar("select count(*) anzahl from splitt where jobid = :j", {{"j", jobid}}, "anzahl");
    }
    long long receipt_of(int table) {
        relay.commit();
        return relay.query_first("select belegnr from tisch where tischnr = :t", {{"t", table}})->integer("belegnr");
    }
    // The receipt's rows, one line each: the columns' texts joined by "|".
    Lines rows(long long beleg, const std::string& columns, const std::string& where = "") {
        relay.commit();
        Lines out;
        for (const auto& r : relay.query("select " + columns + " from kasseb where belegnr = :b " + where + " order by posi",
                                         {{"b", beleg}})) {
            std::string line;
            for (const auto& c : r.columns()) {
                if (!line.empty()) line += "|";
                line += r.is_null(c) ? "NULL" : r.text(c);
            }
            out.push_back(line);
        }
        return out;
    }
    double sum(long long beleg) {
        relay.commit();
        return relay.scalar("select sum(preis) summe from kasseb where belegnr = :b and (status <> 'S' or status is null)",
                            {{"b", beleg}}, "summe");
    }
    // The console's view of `table` as the split moves expect it: its receipt
    // selected, split part `part` being filled, waiter 3 at work.
    void split_target(int table, long long part) {
        till.table_no = table;
        till.receipt_no = receipt_of(table);
        till.split_no = part;
        till.waiter_no = 3;
    }
};

// The demo's free tables of group 1, one per case.
const int kTables[] = {1, 2, 3, 4, 5, 10, 11, 30, 40, 101};

constexpr const char* kMoveColumns = "posi, splittnr, menge, menged, preis, status";

// Quantities move between positions; money and the kitchen's unsent
// quantity stay where they were.
TEST_F(ListCommands, SplitMovesQuantitiesIntoTheSplitPart) {
    struct Case {
        const char* name;
        std::vector<std::string> bookings;
        bool sent;
        double quantity;
        Lines rows;
        Lines trace;
    };
    const std::vector<Case> cases = {
        {"2 of 5 sent", {"D;#;5;11;3"}, true, 2, {"1|0|3|3|14.4|1", "2|1|2|2|9.6|1"}, {}},
        {"2 of 5 unsent", {"D;#;5;11;3"}, false, 2, {"1|0|3|-2|14.4|1", "2|1|2|2|9.6|1"}, {}},
        {"5 over 2 and 4", {"D;#;2;11;3", "D;#;4;11;3"}, true, 5, {"1|1|2|2|9.6|1", "2|0|1|1|4.8|1", "3|1|3|3|14.4|1"}, {}},
        {"7 over 2 and 4",
         {"D;#;2;11;3", "D;#;4;11;3"},
         true,
         7,
         {"1|1|2|2|9.6|1", "2|1|4|4|19.2|1"},
         {"Tisch # Splitt 11 Menge 1 nicht gefunden, nicht verschoben"}},
        {"half of 3", {"D;#;3;11;3"}, true, 0.5, {"1|0|2.5|2.5|12|1", "2|1|0.5|0.5|2.4|1"}, {}},
        {"0", {"D;#;3;11;3"}, true, 0, {"1|0|3|3|14.4|1"}, {"Tisch # Splitt 11 Menge 0 unzulässig, nichts verschoben"}},
        {"-2", {"D;#;3;11;3"}, true, -2, {"1|0|3|3|14.4|1"}, {"Tisch # Splitt 11 Menge -2 unzulässig, nichts verschoben"}},
    };
    const int* next_table = kTables;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int table = *next_table++;
        const std::string t = std::to_string(table);
        std::vector<std::string> messages;
        for (auto m : c.bookings) messages.push_back(m.replace(m.find('#'), 1, t));
        if (c.sent) messages.push_back("B;" + t + ";;;3");
        run(messages);
        take_trace();
        const long long beleg = receipt_of(table);
        const double before = sum(beleg);
        split_target(table, 1);
        splitting->move_into_split(times(kPils, c.quantity));
        EXPECT_EQ(rows(beleg, kMoveColumns), c.rows);
        Lines trace;
        for (auto line : c.trace) trace.push_back(line.replace(line.find('#'), 1, t));
        EXPECT_EQ(take_trace(), trace);
        EXPECT_DOUBLE_EQ(sum(beleg), before);
    }
}

// The new split position copies the article, price and order of its source
// and is written by the waiter at work, fully sent.
TEST_F(ListCommands, NewSplitPositionCopiesItsSource) {
    run({"D;12;5;11;3", "L;12;;ohne Schaum;3"});
    const long long beleg = receipt_of(12);
    split_target(12, 1);
    tl::ListRow row = times(kPils, 2);
    row.ktext = "ohne Schaum\r\n";
    splitting->move_into_split(row);
    const std::string copied = "kassenr, tischnr, artikelnummer, mwst, epreis, text, ktext, buart, bestellnr, zahlart, kassierer";
    const Lines r = rows(beleg, copied);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1], r[0]);
    EXPECT_EQ(rows(beleg, "rechdru, inhaus, bondru, anzeige, uhrzeit", "and posi = 2"), Lines{"0|1|||14:05:00"});
}

// A later kitchen ticket prints what the kitchen has not seen, all of it with
// the position that stayed; the split position prints nothing.
TEST_F(ListCommands, UnsentQuantityStaysWithTheSourceForTheKitchen) {
    run({"D;12;5;11;3"});
    split_target(12, 1);
    splitting->move_into_split(times(kPils, 2));
    run({"B;12;;;3"});
    const Lines ticket = tltest::take_printed_lines(dir / "bar.txt");
    Lines articles;
    for (const auto& line : ticket)
        if (line.find("Pils") != std::string::npos) articles.push_back(line);
    ASSERT_EQ(articles.size(), 1u) << ::testing::PrintToString(ticket);
    EXPECT_EQ(articles[0].rfind("5 X 11 Pils 0,5l", 0), 0u) << articles[0];
}

// Split parts are numbered in the order they are made, settled ones too;
// by card every position of the new part is paid by card.
TEST_F(ListCommands, SplitListsAreSettledAsPartsOfTheirOwn) {
    run({"D;12;5;11;3", "D;12;2;40;3", "B;12;;;3"});
    const long long beleg = receipt_of(12);
    take_trace();
    list(101, {times(kPils, 2)});
    run({"Z;12;101;B;3;0;0;0,00"});
    EXPECT_EQ(take_trace(), (Lines{"Trinkgeld: 0,00", "Tisch 12 Tischsplitt buchen"}));
    list(102, {kSuppe});
    run({"Z;12;102;K;3;0;0;1,50"});
    list(103, {kPils});
    run({"Z;12;103;B;3;0;0;0,00"});
    EXPECT_EQ(listed(101) + listed(102) + listed(103), 0);
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(rows(beleg, "posi, splittnr, menge, zahlart, abgerechnet", "and (buart <> 'D' or buart is null)"),
              (Lines{"1|0|2|B|NULL", "2|0|1|B|NULL", "3|1|2|B|X", "4|2|1|K|X", "7|3|1|B|X"}));
    EXPECT_EQ(rows(beleg, "splittnr, text, preis, zahlart", "and buart = 'D'"),
              (Lines{"2|TrinkgeldAN|1.5|K", "2|Entnahme TrinkgeldAN|-1.5|B"}));
    relay.commit();
    EXPECT_EQ(relay.scalar("select count(*) anzahl from beleg where belegnr = :b and splittnr between 1 and 3", {{"b", beleg}},
                           "anzahl"),
              3);
    EXPECT_EQ(relay.query_first("select status from tisch where tischnr = 12")->text("status"), "B") << "the rest is open";
    EXPECT_EQ(dispatch.last_settled_receipt_no, beleg);
    EXPECT_EQ(dispatch.last_settled_split_no, 3);

    // Back on the whole receipt: a cancellation's counter-row stays out of
    // the settled parts.
    run({"S;12;1;11;3"});
    EXPECT_EQ(rows(beleg, "splittnr, menge", "and status = 'S'"), Lines{"0|1"});

    // The rest is the undivided part; paying it frees the table.
    run({"R;12;0;0;3;0"});
    EXPECT_EQ(relay.query_first("select status from tisch where tischnr = 12")->text("status"), "F");
    EXPECT_EQ(sum(beleg), 4 * 4.80 + 2 * 5.50);
}

TEST_F(ListCommands, PlusListBooksFreePositionsVariantsAndKitchenTexts) {
    settings.merge_positions = true;
    run({"D;12;1;11;3"});
    take_trace();
    list(201, {item("FF02", "Kuchen", 4.2, 1), item("11", "Pils 0,5l", 4.80, 2, "mit Zitrone"),
               item("12", "Weißbier 0,5l", 4.90, 1, "", 5), item("11", "Pils 0,5l", 4.80, 1, "ohne Schaum"),
               item("11", "Pils 0,5l", 4.80, 1)});
    run({"Z;12;201;P;3;0;0;"});
    EXPECT_EQ(take_trace(), (Lines{"Artikel 11 gebucht", "Artikel 11 gebucht", "Artikel 11 gebucht", "Variante  12 gebucht",
                                   "Artikel 12 gebucht", "Freie Pos FF02 gebucht", "Artikel FF02 gebucht",
                                   "Tisch 12 Positionen buchen"}));
    const long long beleg = receipt_of(12);
    // The plain Pils joins the open one; the ones with a kitchen text stay apart.
    EXPECT_EQ(rows(beleg, "posi, artikelnummer, menge, menged, epreis, mwst, ktext"),
              (Lines{"1|11|2|2|4.8|19|", "2|11|1|1|4.8|19|ohne Schaum", "3|11|2|2|4.8|19|mit Zitrone",
                     "4|12|1|1|4.9|19|", "5|FF02|1|1|4.2|7|"}));
    EXPECT_EQ(listed(201), 0);
    EXPECT_FALSE(tltest::take_printed_lines(dir / "bar.txt").empty()) << "the round went to the bar";
}

TEST_F(ListCommands, MinusListCancelsTheFirstMatchingOpenPosition) {
    run({"D;12;2;11;3", "D;12;1;40;3", "D;12;1;11;3"});
    const long long beleg = receipt_of(12);
    take_trace();
    list(301, {kSuppe, item("99", "Unbekannt", 1, 1), kPils});
    run({"Z;12;301;M;3;0;0;"});
    const Lines trace = take_trace();
    const Lines ours = {"Tisch 12 Storno 40 Menge: 1", "Tisch 12 Storno Fehler 99 Menge: 1", "Tisch 12 Storno 11 Menge: 1",
                        "Tisch 12 Positionen Stornieren"};
    Lines found;
    for (const auto& line : trace)
        if (line.rfind("Tisch 12 ", 0) == 0) found.push_back(line);
    EXPECT_EQ(found, ours);
    // The cancellation takes the Pils from the equal positions as it always does.
    EXPECT_EQ(rows(beleg, "artikelnummer, menge", "and (status <> 'S' or status is null)"), (Lines{"11|2"}));
    // The soup's only position is cancelled: nothing is found the second time.
    list(302, {kSuppe});
    run({"Z;12;302;M;3;0;0;"});
    EXPECT_EQ(take_trace(), (Lines{"Tisch 12 Storno Fehler 40 Menge: 1", "Tisch 12 Positionen Stornieren"}));
    EXPECT_EQ(listed(301) + listed(302), 0);
}

// With the fiscal unit active a cancellation asks for its signature on the
// way; the list deleted after is still the one that was worked, and a list
// another tablet left waiting stays.
TEST_F(ListCommands, MinusListUnderSigningDeletesItsOwnList) {
    settings.tse_active = true;
    run({"D;12;3;11;3", "D;12;2;11;3", "L;12;;ohne Schaum;3", "B;12;;;3"});
    const long long beleg = receipt_of(12);
    take_trace();
    relay.commit();
    const long long next_signing_key = relay.query_first("select gen_id(jobid, 0) nr from rdb$database")->integer("nr") + 1;
    list(next_signing_key, {kSuppe});
    Item with_text = times(kPils, 2);
    with_text.ktext = "ohne Schaum\r\n";
    list(601, {with_text});
    run({"Z;12;601;M;3;0;0;"});
    const Lines trace = take_trace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "Tisch 12 Storno 11 Menge: 2"), trace.end());
    EXPECT_EQ(rows(beleg, "posi, menge, status"), (Lines{"1|3|1", "2|2|S"}));
    EXPECT_EQ(listed(601), 0);
    EXPECT_EQ(listed(next_signing_key), 1);
    EXPECT_EQ(count("select count(*) anzahl from job where tasknr = 4"), 1);
}

// Under signing the split part's bill waits for its signature: the request
// names the part, and nothing is printed before the answer.
TEST_F(ListCommands, SplitUnderSigningAsksForThePartsSignature) {
    settings.tse_active = true;
    run({"D;12;3;11;3", "B;12;;;3"});
    const long long beleg = receipt_of(12);
    list(701, {times(kPils, 2)});
    run({"Z;12;701;B;3;0;0;0,00"});
    relay.commit();
    const auto job = relay.query_first("select tasknr, belegnr, splittnr, bestellnr from job where tasknr = 1");
    ASSERT_TRUE(job);
    EXPECT_EQ(job->integer("belegnr"), beleg);
    EXPECT_EQ(job->integer("splittnr"), 1);
    EXPECT_EQ(job->integer("bestellnr"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "bon.txt")) << "the bill prints when its signature is back";
    EXPECT_EQ(rows(beleg, "splittnr, menge, abgerechnet"), (Lines{"0|1|NULL", "1|2|X"}));
}

// Lists that cannot or need not be worked: nothing booked, nothing lost.
TEST_F(ListCommands, ListsThatDoNothing) {
    // Another regular waiter's table: refused before the list is read.
    list(401, {kPils});
    run({"Z;20;401;P;3;0;0;"});
    EXPECT_EQ(take_trace(), Lines{"Tisch gehört anderem Stammkellner !"});
    EXPECT_EQ(listed(401), 1) << "the list stays for its waiter";
    EXPECT_EQ(count("select count(*) anzahl from kasseb"), 0);
    // A key without rows: the message is done, nothing else happens.
    for (const char* m : {"Z;12;402;P;3;0;0;", "Z;12;402;M;3;0;0;", "Z;12;402;B;3;0;0;0,00", "Z;12;402;X;3;0;0;"}) {
        SCOPED_TRACE(m);
        run({m});
        EXPECT_EQ(queued(), 0);
        EXPECT_EQ(count("select count(*) anzahl from kasseb"), 0);
    }
    take_trace();
    // A split for a table without an open receipt moves and bills nothing.
    list(403, {kPils});
    run({"Z;12;403;B;3;0;0;0,00"});
    EXPECT_EQ(take_trace(), (Lines{"Trinkgeld: 0,00", "Tisch 12 hat keinen offenen Beleg, nichts gesplittet",
                                   "Tisch 12 Tischsplitt buchen"}));
    EXPECT_EQ(listed(403), 0);
    EXPECT_EQ(count("select count(*) anzahl from kasseb"), 0);
    EXPECT_EQ(count("select count(*) anzahl from beleg"), 0);
    // Key or e-receipt key that is no number: the job fails as a whole and the
    // list stays.
    list(404, {kPils});
    run({"Z;12;4x4;P;3;0;0;", "Z;12;404;P;3;0;x;"});
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(listed(404), 1);
    EXPECT_EQ(count("select count(*) anzahl from kasseb"), 0);
}

// What a relay or a tablet may get wrong in a list: every row is booked or
// refused with a trace line, nothing is doubled, the list is gone after.
TEST_F(ListCommands, BadListRowsAreRefusedOneByOne) {
    relay.execute("insert into splitt (jobid) values (501)");
    relay.execute("insert into splitt (jobid, artikelnummer, menge) values (501, '11', null)");
    relay.execute("insert into splitt (jobid, artikelnummer, text, menge) values (501, '12', null, 1)");
    list(501, {times(kPils, 0), times(kPils, -3), times(kPils, 1.5), item("FF01", "Torte", 3.456789, 1), times(kPils, 1e300)});
    run({"Z;12;501;P;3;0;0;"});
    const Lines trace = take_trace();
    const Lines refused = {"Artikel  nicht gebucht: Preis/Mengen-Eingabe ungültig !",
                           "Artikel 11 nicht gebucht: Preis/Mengen-Eingabe ungültig !"};
    for (const auto& r : refused) EXPECT_NE(std::find(trace.begin(), trace.end(), r), trace.end()) << r;
    const long long beleg = receipt_of(12);
    EXPECT_EQ(rows(beleg, "artikelnummer, menge, epreis"), (Lines{"11|1.5|4.8", "12|1|4.9", "FF01|1|3.46"}));
    EXPECT_EQ(listed(501), 0);

    // Five hundred rows in one list: every one booked once.
    std::vector<Item> many(500, kPils);
    list(502, many);
    run({"Z;12;502;P;3;0;0;"});
    relay.commit();
    EXPECT_EQ(relay.scalar("select sum(menge) anzahl from kasseb where belegnr = :b and artikelnummer = '11'", {{"b", beleg}},
                           "anzahl"),
              501.5);
    EXPECT_EQ(listed(502), 0);
}

// The console's split groups: the highlighted position whole, or Edit23
// pieces of it split off into the group; what cannot be split is refused.
TEST_F(ListCommands, ConsoleGroupsTakeWholePositionsOrPieces) {
    run({"D;12;5;11;3", "D;12;1;40;3", "B;12;;;3"});
    const long long beleg = receipt_of(12);
    split_target(12, 0);
    take_trace();
    struct Case {
        const char* edit23;
        long long posi;
        int group;
        Lines rows;
        Lines trace;
    };
    const std::vector<Case> cases = {
        {"2", 1, 3, {"1|3|3|1", "2|1|1|1", "3|2|2|3"}, {}},
        {"", 2, 4, {"1|3|3|1", "2|1|1|4", "3|2|2|3"}, {}},
        {"1", 2, 5, {"1|3|3|1", "2|1|1|5", "3|2|2|3"}, {}},
        {"abc", 1, 2, {"1|3|3|1", "2|1|1|5", "3|2|2|3"}, {"Menge abc unzulässig, Position 1 nicht in Beleg2 gelegt"}},
        {"0", 1, 2, {"1|3|3|1", "2|1|1|5", "3|2|2|3"}, {"Menge 0 unzulässig, Position 1 nicht in Beleg2 gelegt"}},
        {"4", 1, 2, {"1|3|3|1", "2|1|1|5", "3|2|2|3"}, {"Menge 4 unzulässig, Position 1 nicht in Beleg2 gelegt"}},
        {"1", 9, 2, {"1|3|3|1", "2|1|1|5", "3|2|2|3"}, {"Keine Position gewählt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edit23) + " of " + std::to_string(c.posi));
        fields.Edit23 = c.edit23;
        splitting->put_into_group(c.posi, c.group);
        EXPECT_EQ(rows(beleg, "posi, menge, menged, status"), c.rows);
        EXPECT_EQ(take_trace(), c.trace);
    }
    EXPECT_DOUBLE_EQ(sum(beleg), 5 * 4.80 + 5.50);
    // Printing group 3 marks it done; the other groups keep their marks.
    splitting->print_group(3);
    EXPECT_EQ(rows(beleg, "posi, status"), (Lines{"1|1", "2|5", "3|X"}));
}

// Money is conserved by every split, whatever the positions and quantities.
TEST_F(ListCommands, EverySplitKeepsTheReceiptsSum) {
    std::mt19937 random(20261212);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const int table = kTables[round];
        const std::string t = std::to_string(table);
        std::vector<std::string> bookings;
        const int positions = 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < positions; ++i)
            bookings.push_back("D;" + t + ";" + std::to_string(1 + random() % 6) + ";" + (random() % 2 ? "11" : "40") + ";3");
        if (random() % 2) bookings.push_back("B;" + t + ";;;3");
        run(bookings);
        const long long beleg = receipt_of(table);
        const double total = sum(beleg);
        for (int part = 0; part < 3; ++part) {
            split_target(table, splitting->new_split_number(beleg));
            for (int moves = 0; moves < 3; ++moves) {
                const Item& item = random() % 2 ? kPils : kSuppe;
                splitting->move_into_split(times(item, static_cast<double>(random() % 8)));
                EXPECT_NEAR(sum(beleg), total, 1e-9);
                relay.commit();
                EXPECT_EQ(relay.scalar("select count(*) anzahl from kasseb where belegnr = :b and menge <= 0", {{"b", beleg}},
                                       "anzahl"),
                          0);
            }
        }
    }
}

}  // namespace
