// Cancellation against the embedded engine and the demo data: waiter 3
// (Jörg) books and sends orders through the booking and the kitchen
// tickets, then cancels the highlighted position. Every row of the receipt
// is compared column by column afterwards, with the table row, `abbild`
// and the signing requests of task 4.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/format.h"
#include "ledger/cancellation.h"
#include "ledger/order_round.h"
#include "printing/kitchen_tickets.h"
#include "printing/printer.h"
#include "printing/storno_ticket.h"
#include "tests/ledger/ledger_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// The columns a cancellation writes, in this order, "-" for NULL.
constexpr const char* kColumns[] = {"posi",        "menge",          "menged",       "preis",     "status",
                                    "stornoart",   "stornogrund",    "kellner_storno", "datum_storno", "kassierer",
                                    "bestellnr",   "splittnr",       "abgerechnet"};

// Renders one column as the expected strings spell it: NULL gives "-", a DateTime goes through
// format_datetime, a string comes back as-is, and anything else goes through format_number. An
// empty string therefore yields an empty cell, not "-", which is why stornoart and stornogrund
// show as "||" on rows never cancelled.
std::string cell(const db::Row& r, const char* column) {
    if (r.is_null(column)) return "-";
    const db::Value& v = r.value(column);
    if (std::holds_alternative<tl::DateTime>(v)) return tl::format_datetime(std::get<tl::DateTime>(v));
    if (std::holds_alternative<std::string>(v)) return r.text(column);
    return tl::format_number(r.number(column));
}

class Storno : public tltest::LedgerTest {
protected:
    // The base setup runs first so the printers, the TSE flag and the second printer number are
    // applied to an already prepared ledger; every test in this fixture runs with these settings.
    void SetUp() override {
        LedgerTest::SetUp();
        map_demo_printers();
        settings.tse_active = true;
        settings.second_printer_number = 2;
    }

    // The level is written to kellner and committed before login, so the login reads it. Waiter 3
    // is the default because the expected rows carry 3 as kellner_storno and kassierer.
    void login_as(int level, int waiter = 3) {
        db.execute("update kellner set stornostufe = :s where kellnernr = :k", {{"s", level}, {"k", waiter}});
        db.commit();
        login(waiter);
    }
    // Rebuilds the receipt view and selects the entry whose posi matches; with no match the
    // selection stays -1, and with duplicates the last match wins.
    void highlight(long long posi) {
        tables.view.show_receipt();
        fields.receipt_view_current = -1;
        for (size_t i = 0; i < fields.receipt_view.size(); ++i)
            if (fields.receipt_view[i].posi == posi) fields.receipt_view_current = static_cast<int>(i);
    }
    // The trace is drained before storno() so that only the messages of this cancellation remain
    // for the later comparison.
    void cancel(long long posi, const std::string& quantity) {
        highlight(posi);
        fields.Edit9 = quantity;
        take_trace();
        cancellation.storno();
    }
    // Every row of `receipt`, ordered by posi.
    Lines rows(long long receipt) {
        Lines out;
        for (const auto& r : db.query("select * from kasseb where belegnr = :b order by posi", {{"b", receipt}})) {
            std::string line;
            // Joins the kColumns cells with "|", with no separator before the first.
            for (const char* c : kColumns) line += (line.empty() ? "" : "|") + cell(r, c);
            out.push_back(line);
        }
        return out;
    }
    // status|statust|bestellnr|summe|rabatt of the table, then abbild.
    std::string table_state(long long table) {
        // If abbild has no row for the table, its status shows as "-".
        const auto t = table_row(table);
        const auto a = db.query_first("select status from abbild where tischnr = :t", {{"t", table}});
        return t.text("status") + "|" + t.text("statust") + "|" + cell(t, "bestellnr") + "|" + cell(t, "summe") + "|" +
               cell(t, "rabatt") + " abbild " + (a ? a->text("status") : "-");
    }
    // The posi of every cancellation signing request of `receipt`.
    Lines signing_requests(long long receipt) {
        Lines out;
        // Builds bestellnr/splittnr/pcnr from each task-4 job of the receipt, in jobid order, so a
        // case's expectations also check how many requests were made and in what order.
        for (const auto& j : db.query("select * from job where tasknr = 4 and belegnr = :b order by jobid", {{"b", receipt}}))
            out.push_back(std::to_string(j.integer("bestellnr")) + "/" + std::to_string(j.integer("splittnr")) + "/" +
                          std::to_string(j.integer("pcnr")));
        return out;
    }
    // The stock level is read from lagerbestand through the alias anzahl, which scalar() then
    // looks up by name.
    double stock(const std::string& article) {
        return db.scalar("select lagerbestand anzahl from material where artikelnummer = :a", {{"a", article}}, "anzahl");
    }

    // Members are built in declaration order and each constructor takes a reference to the one
    // before, so reordering these lines would hand over objects not yet constructed.
    tl::Printer printer{ctx};
    tl::KitchenTickets kitchen{ctx, printer};
    tl::OrderRound order_round{ctx, tables.view, kitchen};
    tl::StornoTickets tickets{ctx, printer, kitchen};
    tl::Cancellation cancellation{ctx, tables, tickets};
};

// The datum_storno that every cancelled row is expected to carry.
const std::string kNow = "09.12.2026 14:05:00";

// One scenario: a table of its own, a cancellation level, the bookings, the highlighted posi and
// the typed quantity, then every expected outcome. An empty trace means no message at all.
struct EdgeCase {
    const char* name;
    int table;
    int level;
    std::function<void()> before;  // bookings and kitchen rounds
    long long posi;                        // highlighted
    const char* quantity;
    Lines rows;                            // kColumns of every row afterwards
    std::string table_state;
    Lines signing;                         // posi/split/pc of the task-4 requests
    Lines trace;
};

TEST_F(Storno, EdgeCases) {
    // Books an article and, if asked, sends it through the order round. The expected rows show
    // that sending sets menged: "1|3|3" after a sent round, "1|3|0" after an unsent one.
    const auto round = [this](const std::string& qty, const std::string& article, bool send) {
        book(qty, article);
        if (send) order_round.send();
    };
    const std::vector<EdgeCase> cases = {
        {"2 of 5 sent: counter-row of kind 2 and its signing request", 1, 1,
         [&] { round("5", "40", true); }, 1, "2",
         {"1|3|3|16,5|1|||-|-|3|1|0|-", "2|2|2|11|S|2|Zeilenstorno|3|" + kNow + "|3|1|0|-"},
         "B|1|1|16,5|0 abbild B", {"2/0/1"}, {}},
        {"2 of 5 unsent: the position keeps 3 with nothing sent", 2, 1,
         [&] { round("5", "40", false); }, 1, "2",
         {"1|3|0|16,5|1|||-|-|3|1|0|-", "2|2|2|11|S|1|Sofortstorno|3|" + kNow + "|3|1|0|-"},
         "B|0|1|16,5|0 abbild B", {}, {}},
        {"3 over two equal positions of 2: the first whole, 1 of the second", 3, 1,
         [&] {
             // Two sent rounds make two equal positions of 2, each 11. Cancelling 3 from posi 1
             // takes posi 1 whole and splits 1 off posi 2 into counter-row posi 3. The table summe
             // drops to 5,5, and requests follow for posi 1 and posi 3.
             round("2", "40", true);
             round("2", "40", true);
         },
         1, "3",
         {"1|2|2|11|S|2|-|3|" + kNow + "|3|1|0|-", "2|1|1|5,5|1|||-|-|3|2|0|-",
          "3|1|1|5,5|S|2|Zeilenstorno|3|" + kNow + "|3|2|0|-"},
         "B|1|2|5,5|0 abbild B", {"1/0/1", "3/0/1"}, {}},
        {"the only position frees the table, rabatt 0, abbild stays B", 40, 1,
         [&] { round("1", "40", false); }, 1, "1",
         {"1|1|1|5,5|S|1|-|3|" + kNow + "|3|1|0|X"},
         "F|1|0|0|0 abbild B", {}, {}},
        {"last position of the open order: kind 1, no request, bestellnr back", 4, 1,
         [&] {
             // Article 11 is sent as order 1 at 4,8, and soup is booked unsent as order 2.
             // Cancelling posi 2 leaves order 1 the only one, so the table's bestellnr goes back
             // to 1.
             round("1", "11", true);
             round("1", "40", false);
         },
         2, "1",
         {"1|1|1|4,8|1|||-|-|3|1|0|-", "2|1|0|5,5|S|1|-|3|" + kNow + "|3|2|0|-"},
         "B|1|1|4,8|0 abbild B", {}, {}},
        {"level 3 may not cancel a fully sent position", 5, 3,
         [&] { round("2", "40", true); }, 1, "1",
         {"1|2|2|11|1|||-|-|3|1|0|-"},
         "B|1|1|11|0 abbild B", {}, {"Keine Berechtigung für Storno"}},
        {"level 3 may cancel what is not fully sent", 10, 3,
         [&] { round("2", "40", false); }, 1, "1",
         {"1|1|0|5,5|1|||-|-|3|1|0|-", "2|1|1|5,5|S|1|Sofortstorno|3|" + kNow + "|3|1|0|-"},
         "B|0|1|5,5|0 abbild B", {}, {}},
        {"an open order beside a sent one: the table total still counts both", 12, 1,
         [&] {
             // The table total is 4,8 for the sent order plus the 5,5 left of the open one, 10,3,
             // and statust is 0 because something is still unsent.
             round("1", "11", true);
             round("2", "40", false);
         },
         2, "1",
         {"1|1|1|4,8|1|||-|-|3|1|0|-", "2|1|0|5,5|1|||-|-|3|2|0|-", "3|1|1|5,5|S|1|Sofortstorno|3|" + kNow + "|3|2|0|-"},
         "B|0|2|10,3|0 abbild B", {}, {}},
        {"5 with 4 sent, 2 cancelled: the 3 left count as sent, no more", 11, 1,
         [&] {
             // Forcing menged to 4 on a position of 5 makes the remaining 3 count as sent: row 1
             // keeps menged 3 and the counter-row gets menged 2, so menged never exceeds menge.
             round("5", "40", true);
             db.execute("update kasseb set menged = 4 where belegnr = :b", {{"b", till.receipt_no}});
             db.commit();
         },
         1, "2",
         {"1|3|3|16,5|1|||-|-|3|1|0|-", "2|2|2|11|S|2|Zeilenstorno|3|" + kNow + "|3|1|0|-"},
         "B|1|1|16,5|0 abbild B", {"2/0/1"}, {}},
    };
    // Each case uses its own table so that no bookings carry over; the logout at the end lets the
    // next login_as start fresh.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        login_as(c.level);
        select(c.table);
        c.before();
        const long long receipt = till.receipt_no;
        // The setup must have opened a receipt, or none of the row checks would mean anything.
        ASSERT_NE(receipt, 0);
        cancel(c.posi, c.quantity);
        EXPECT_EQ(rows(receipt), c.rows);
        EXPECT_EQ(table_state(c.table), c.table_state);
        EXPECT_EQ(signing_requests(receipt), c.signing);
        EXPECT_EQ(take_trace(), c.trace);
        // A status of "F" means the table was freed: the receipt is closed, Edit4 shows "0", and
        // exactly one beleg row with splittnr 0 remains.
        if (c.table_state[0] == 'F') {
            EXPECT_EQ(till.receipt_no, 0);
            EXPECT_EQ(fields.Edit4, "0");
            EXPECT_EQ(count("select count(*) anzahl from beleg where belegnr = :b and splittnr = 0", {{"b", receipt}}), 1);
        } else {
            EXPECT_EQ(till.receipt_no, receipt);
            // Otherwise the receipt stays open and the table summe must equal the preis of its
            // non-"S" rows; in the two-positions case only posi 2 at 5,5 is left.
            EXPECT_EQ(table_row(c.table).number("summe"),
                      db.scalar("select sum(preis) anzahl from kasseb where belegnr = :b and status <> 'S'", {{"b", receipt}},
                                "anzahl"))
                << "the table total is the sum of the open positions";
        }
        // After a cancellation without a message, the quantity field is reset to "1".
        if (c.trace.empty()) {
            EXPECT_EQ(fields.Edit9, "1");
        }
        tables.waiter.console_logout();
    }
}

// One refused cancellation: prepare may be null when only the quantity is at fault, and trace is
// the single message expected.
struct Refusal {
    const char* name;
    std::function<void()> prepare;
    const char* quantity;
    const char* trace;
};

// Whatever is refused writes nothing: the receipt's rows and the table
// stay as they were, and no ticket reaches the kitchen.
TEST_F(Storno, RefusalsWriteNothing) {
    // The storno ticket is switched on so that a refusal that printed anyway would leave
    // kueche.txt behind.
    settings.print_storno_ticket = true;
    // The returned closure reads till.receipt_no when it runs, not when it is built; this matters
    // because the refusals are listed before anything is booked.
    const auto set = [this](const std::string& sql) {
        return [this, sql] {
            db.execute(sql + " where belegnr = :b and posi = 1", {{"b", till.receipt_no}});
            db.commit();
        };
    };
    // Sets the till's level directly, leaving kellner unchanged.
    const auto level = [this](int l) { return [this, l] { till.storno_level = l; }; };
    const std::vector<Refusal> refusals = {
        {"not a number", nullptr, "abc", "Stornomenge abc unzulässig, nichts storniert"},
        {"zero", nullptr, "0", "Stornomenge 0 unzulässig, nichts storniert"},
        {"negative", nullptr, "-1", "Stornomenge -1 unzulässig, nichts storniert"},
        {"exponent", nullptr, "1e9", "Stornomenge 1e9 unzulässig, nichts storniert"},
        {"fraction", nullptr, "1,5", "Stornomenge 1,5 unzulässig, nichts storniert"},
        {"already cancelled", set("update kasseb set status = 'S'"), "1", "Diese Position ist bereits storniert !"},
        {"payment re-booking", set("update kasseb set status = 'U'"), "1", "Umbuchungen können nicht storniert werden !"},
        {"settled", set("update kasseb set abgerechnet = 'X'"), "1", "Abgerechnete Positionen können nicht storniert werden !"},
        {"level 4", level(4), "1", "Keine Berechtigung für Storno"},
        {"level 2 after the bill was printed",
         [&] {
             set("update kasseb set rechdru = '1'")();
             // Level 2 alone is not refused; only the combination with a printed bill (rechdru)
             // is.
             till.storno_level = 2;
         },
         "1", "Keine Berechtigung für Storno"},
        {"no highlighted position", [this] { fields.receipt_view_current = -1; }, "1", "Keine Position ausgewählt"},
    };
    // A single receipt of 3 unsent soups at table 12 serves every refusal.
    login_as(1);
    select(12);
    book("3", "40");
    const long long receipt = till.receipt_no;
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        // The highlight and level 1 are restored each round because the previous prepare may have
        // changed them; "no highlighted position" clears the highlight only after this.
        highlight(1);
        till.storno_level = 1;
        if (r.prepare) r.prepare();
        // Snapshots taken after prepare, so the change prepare itself made is not mistaken for a
        // write by storno().
        const Lines before = rows(receipt);
        const std::string table = table_state(12);
        fields.Edit9 = r.quantity;
        take_trace();
        cancellation.storno();
        EXPECT_EQ(take_trace(), Lines{r.trace});
        EXPECT_EQ(rows(receipt), before);
        EXPECT_EQ(table_state(12), table);
        EXPECT_FALSE(std::filesystem::exists(dir / "kueche.txt"));
        // Undoes whatever prepare wrote to the receipt's rows, so the next refusal starts again
        // from an open, unsettled, unprinted posi 1.
        db.execute("update kasseb set status = '1', abgerechnet = null, rechdru = '0' where belegnr = :b", {{"b", receipt}});
        db.commit();
    }
}

// With no table selected, storno, minus one and abort each refuse with the same message.
TEST_F(Storno, WithoutSelectedTableNothingHappens) {
    login_as(1);
    fields.Edit9 = "1";
    cancellation.storno();
    cancellation.minus_one();
    cancellation.abort_receipt();
    EXPECT_EQ(take_trace(), (Lines{"Bitte zuerst Tisch anwählen!", "Bitte zuerst Tisch anwählen!", "Bitte zuerst Tisch anwählen!"}));
}

// The stock takes back what was cancelled, the parts of the bill of
// material with it; it is the article of the cancelled row, not the one
// booked last (here the linked side dish).
TEST_F(Storno, StockAndBillOfMaterial) {
    settings.stock_keeping = true;
    login_as(1);
    select(12);
    // The expectation that article_no is 57 after booking 56 establishes that the linked side dish
    // was booked last, so the check below can show the cancellation uses the row's own article.
    book("2", "56");
    ASSERT_EQ(till.article_no, "57");
    // The bill-of-material parts are snapshotted before the cancellation; the expectations imply 2
    // of 902 and 1 each of 900 and 901 per unit of 56.
    const double burger = stock("56"), patty = stock("900"), bun = stock("901"), cheddar = stock("902"), fries = stock("57");
    cancel(1, "1");
    EXPECT_EQ(stock("56"), burger + 1);
    EXPECT_EQ(stock("900"), patty + 1);
    EXPECT_EQ(stock("901"), bun + 1);
    EXPECT_EQ(stock("902"), cheddar + 2);
    EXPECT_EQ(stock("57"), fries);
}

// A lock held by another program makes the cancellation fail as a whole
// (the job queue tries it again): no row is written and the kitchen hears
// nothing until it goes through.
TEST_F(Storno, LockConflictWritesAndPrintsNothing) {
    settings.print_storno_ticket = true;
    login_as(1);
    select(12);
    book("3", "40");
    const long long receipt = till.receipt_no;
    const Lines before = rows(receipt);
    // A second connection updates posi 1 without changing it and does not commit, which holds a
    // lock on the row that storno() must write.
    db::Database other;
    open_other(other);
    other.execute("update kasseb set text = text where belegnr = :b and posi = 1", {{"b", receipt}});
    highlight(1);
    fields.Edit9 = "1";
    // storno() must throw a db::Error marked as a lock conflict; returning normally means it wrote
    // past the lock.
    try {
        cancellation.storno();
        FAIL() << "the locked row was written";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.lock_conflict()) << e.what();
    }
    // The rollback releases the lock so the retry below can go through.
    other.rollback();
    other.close();
    EXPECT_EQ(rows(receipt), before);
    // The table is unchanged: 3 soups at 5,5 give 16,5, with statust 0 because nothing was sent.
    EXPECT_EQ(table_state(12), "B|0|1|16,5|0 abbild B");
    EXPECT_FALSE(std::filesystem::exists(dir / "kueche.txt"));
    // Once the lock is gone the same cancellation succeeds, adding one counter-row, and the
    // kitchen file now holds one ticket.
    cancel(1, "1");
    EXPECT_EQ(rows(receipt).size(), 2u);
    const Lines ticket = tltest::printed_lines(dir / "kueche.txt");
    EXPECT_EQ(std::count_if(ticket.begin(), ticket.end(), [](const std::string& l) { return l.find(" Storno ") != std::string::npos; }), 2)
        << "one ticket with its two banners";
}

// Minus one takes one unit off the position's quantity and amount; the
// table total goes with it, so the table shows what its positions add up to.
TEST_F(Storno, MinusOne) {
    login_as(1);
    select(12);
    book("3", "40");
    book("1", "11");
    const long long receipt = till.receipt_no;
    highlight(1);
    // Posi 1 goes from 3 at 16,5 to 2 at 11, and the table total from 21,3 to 15,8. No new row is
    // written.
    cancellation.minus_one();
    EXPECT_EQ(rows(receipt), (Lines{"1|2|0|11|1|||-|-|3|1|0|-", "2|1|0|4,8|1|||-|-|3|1|0|-"}));
    EXPECT_EQ(table_state(12), "B|0|1|15,8|0 abbild B");
    EXPECT_EQ(fields.work_page, "Beleg");

    highlight(2);
    cancellation.minus_one();
    EXPECT_EQ(rows(receipt)[1], "2|1|0|4,8|1|||-|-|3|1|0|-") << "a quantity of 1 is left alone";

    // The dialog inputs are used in order: the wrong "1234", then a cancelled prompt, then the
    // right "4711". Only the third call reaches the position, leaving 1 at 5,5 and a table total
    // of 10,3.
    settings.storno_password = "4711";
    dialogs.inputs = {std::string("1234"), std::nullopt, std::string("4711")};
    highlight(1);
    cancellation.minus_one();
    cancellation.minus_one();
    EXPECT_EQ(rows(receipt)[0], "1|2|0|11|1|||-|-|3|1|0|-") << "a wrong or cancelled password ends silently";
    cancellation.minus_one();
    EXPECT_EQ(rows(receipt)[0], "1|1|0|5,5|1|||-|-|3|1|0|-");
    EXPECT_EQ(table_state(12), "B|0|1|10,3|0 abbild B");
    EXPECT_TRUE(take_trace().empty());
}

// Abort keeps every booking in the ledger, cancelled, and closes the receipt.
TEST_F(Storno, AbortCancelsTheReceiptInsteadOfDeletingIt) {
    // The password "4711" is given each time abort is asked for.
    settings.storno_password = "4711";
    login_as(1);
    select(12);
    // Order 1 holds 2 sent soups at 11, and order 2 holds one unsent 11 at 4,8, so the table shows
    // 15,8.
    book("2", "40");
    order_round.send();
    book("1", "11");
    const long long receipt = till.receipt_no;
    // The text must match the dialog exactly, including the two spaces and the "\r" before the
    // receipt number.
    const std::string question = "Wollen Sie wirklich den Beleg  \r" + std::to_string(receipt) +
                                 " abbrechen und die Buchungen löschen ?";

    // Declining the question leaves both rows and the table untouched.
    dialogs.inputs = {std::string("4711")};
    dialogs.answers = {false};
    cancellation.abort_receipt();
    EXPECT_EQ(dialogs.questions, Lines{question});
    EXPECT_EQ(rows(receipt).size(), 2u);
    EXPECT_EQ(table_state(12), "B|0|2|15,8|0 abbild B") << "No changes nothing";

    // Confirming marks both rows "S" and settled (X), frees the table and sets abbild to "F" as
    // well, unlike a cancellation that frees the table, where abbild stays "B".
    dialogs.inputs = {std::string("4711")};
    dialogs.answers = {true};
    cancellation.abort_receipt();
    EXPECT_EQ(rows(receipt), (Lines{"1|2|2|11|S|1|-|3|" + kNow + "|3|1|0|X", "2|1|1|4,8|S|1|-|3|" + kNow + "|3|2|0|X"}));
    EXPECT_EQ(table_state(12), "F|1|0|0|0 abbild F");
    EXPECT_EQ(signing_requests(receipt), Lines{}) << "kind 1 while the order is open";
    EXPECT_EQ(till.receipt_no, 0);
    EXPECT_EQ(fields.Edit3, "0");
    EXPECT_EQ(fields.Edit4, "");
}

// More than the equal positions hold: what there is gets cancelled, and the
// kitchen's ticket and the stock name that quantity, not the one typed.
TEST_F(Storno, QuantityBeyondThePositionsCancelsWhatThereIs) {
    // Typing 9 against a single position of 3 cancels the whole position. The row, the stock (+3)
    // and the fifth ticket line name 3, and the table is freed while abbild stays "B".
    settings.print_storno_ticket = true;
    settings.stock_keeping = true;
    login_as(1);
    select(12);
    book("3", "40");
    const long long receipt = till.receipt_no;
    const double soup = stock("40");
    cancel(1, "9");
    EXPECT_EQ(rows(receipt), Lines{"1|3|3|16,5|S|1|-|3|" + kNow + "|3|1|0|X"});
    EXPECT_EQ(stock("40"), soup + 3);
    EXPECT_EQ(tltest::printed_lines(dir / "kueche.txt").at(4), tl::umlaut("3X 40 Tomatensuppe            "));
    EXPECT_EQ(table_state(12), "F|1|0|0|0 abbild B");
}

}  // namespace
