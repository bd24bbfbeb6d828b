// The job queue and the dispatcher against the embedded engine: tablet
// messages inserted by a second attachment (the relay), polled, executed
// through the console's operations, each job committed together with the
// deletion of its row.
#include <gtest/gtest.h>

#include "tests/support/queue_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// The queue with the whole till behind it (tests/support/queue_fixture.h).
class Jobs : public tltest::QueueTest {};

// Fields are counted from 1 and at most twelve are kept. A field past the count reads as empty:
// "D" has one field and its field 5 is "". An empty buffer is one empty field.
TEST(MessageSplit, FieldsAsTheTabletSendsThem) {
    struct Case {
        const char* puffer;
        int count;
        int n;
        const char* field_n;
    } cases[] = {
        {"D;12;2;11;3", 5, 4, "11"},
        {"K;5;;;3;", 6, 6, ""},          // a trailing ";" gives an empty last field
        {"", 1, 1, ""},
        {";", 2, 2, ""},
        {"1;2;3;4;5;6;7;8;9;10;11;12;13;14;15", 12, 12, "12"},  // fields beyond the twelfth are ignored
        {"D", 1, 5, ""},
    };
    for (const auto& c : cases) {
        auto m = tl::Message::split(c.puffer);
        EXPECT_EQ(m.field_count(), c.count) << c.puffer;
        EXPECT_EQ(m.field(c.n), c.field_n) << c.puffer;
    }
    // An empty table field reads as "0", and an empty message has command 0.
    EXPECT_EQ(tl::Message::split("D;;1;11;3").table(), "0");
    EXPECT_EQ(tl::Message::split("").command(), 0);
}

TEST(TabletText, Utf8UmlautsSharpSAndEuroBecomeWindows1252) {
    // Text from the tablet arrives as UTF-8 and is turned into the station's Windows-1252; plain
    // ASCII passes through unchanged.
    EXPECT_EQ(tl::tablet_text("K\xC3\xA4se \xC3\xBC \xC3\xB6 \xC3\x84 \xC3\x9C \xC3\x96 Ma\xC3\x9F 5\xE2\x82\xAC"),
              "Käse ü ö Ä Ü Ö Maß 5€");
    EXPECT_EQ(tl::tablet_text("ohne Zwiebeln"), "ohne Zwiebeln");
}

// Messages run in jobid order: the positions take posi 1 and 2 in the order they were posted, and
// every netjob row is gone afterwards.
TEST_F(Jobs, MessagesAreBookedInJobidOrderAndDeleted) {
    post({"D;12;2;11;3", "D;12;1;40;3"});
    queue->poll();
    EXPECT_EQ(take_trace(), (Lines{"Tisch 12 2*11 Pils 0,5l", "Tisch 12 1*40 Tomatensuppe"}));
    EXPECT_EQ(booked(12, "11"), 2);
    EXPECT_EQ(booked(12, "40"), 1);
    EXPECT_EQ(queued(), 0);
    auto posis = relay.query("select posi, artikelnummer from kasseb order by posi");
    ASSERT_EQ(posis.size(), 2u);
    EXPECT_EQ(posis[0].text("artikelnummer"), "11");
    EXPECT_EQ(posis[1].text("artikelnummer"), "40");
}

TEST_F(Jobs, SameWaiterAndTableAreNeitherLoggedInNorSelectedAgain) {
    post({"D;12;1;11;3"});
    queue->poll();
    // Were waiter 3 logged in again he would be refused as blocked; were table
    // 12 selected again it would be refused as another waiter's.
    relay.execute("update kellner set status = 'G' where kellnernr = 3");
    relay.execute("update tisch set kellnernr = 2 where tischnr = 12");
    relay.commit();
    take_trace();
    post({"D;12;2;11;3"});
    queue->poll();
    EXPECT_EQ(take_trace(), (Lines{"Tisch 12 2*11 Pils 0,5l"}));
    EXPECT_EQ(booked(12, "11"), 3);
}

// Each refusal gives one trace line and still deletes its message. Empty or negative tables read
// as wrong numbers; "1x" and 99999999999, beyond a 32-bit int, read as invalid.
TEST_F(Jobs, PreambleRefusalsAsTraceLines) {
    struct Case {
        const char* message;
        Lines trace;
    } cases[] = {
        {"D;;1;11;3", {"falsche Tischnummer : 0"}},
        {"D;1x;1;11;3", {"ungültige Tischnummer: 1x"}},
        {"D;12;1;11;99", {"Kellner 99nicht gefunden"}},
        {"D;12;1;11;4", {"Kellner gesperrt !"}},
        {"D;20;1;11;3", {"Tisch gehört anderem Stammkellner !"}},
        {"D;-5;1;11;3", {"falsche Tischnummer : -5"}},
        {"D;99999999999;1;11;3", {"ungültige Tischnummer: 99999999999"}},
    };
    for (const auto& c : cases) {
        post({c.message});
        queue->poll();
        EXPECT_EQ(take_trace(), c.trace) << c.message;
        EXPECT_EQ(queued(), 0) << c.message;
    }
    // No refused message may leave a position behind.
    EXPECT_EQ(count("select count(*) anzahl from kasseb"), 0);
}

TEST_F(Jobs, InvalidTableNumberOpensTableOneAndTheNextJobSelectsAfresh) {
    post({"D;1x;1;11;3", "D;1;1;11;3"});
    queue->poll();
    EXPECT_EQ(take_trace(), (Lines{"ungültige Tischnummer: 1x", "Tisch 1 1*11 Pils 0,5l"}));
    EXPECT_EQ(booked(1, "11"), 1);
}

// A failed waiter login after a good job clears the login state: the waiter field is empty and
// waiter_no is 0, and the second "99" is refused the same way.
TEST_F(Jobs, UnknownWaiterLeavesNobodyLoggedIn) {
    post({"D;12;1;11;3", "D;12;1;11;99", "D;12;1;11;99"});
    queue->poll();
    EXPECT_EQ(take_trace(), (Lines{"Tisch 12 1*11 Pils 0,5l", "Kellner 99nicht gefunden", "Kellner 99nicht gefunden"}));
    EXPECT_EQ(booked(12, "11"), 1);
    EXPECT_EQ(queue->job_fields().Edit14, "");
    EXPECT_EQ(queue->job_till().waiter_no, 0);
}

TEST_F(Jobs, FreePositions) {
    // Field 6 is the unit price and field 7 selects the rate: 1 gives 19 %, 0 gives 7 %. Free
    // articles are numbered FF01, FF02 in booking order, and the price "abc" books nothing.
    post({"F;12;1;Kuchen;3;3.80;1", "F;12;2;Brot;3;2.10;0", "F;12;1;Kaffee;3;abc;1"});
    queue->poll();
    EXPECT_EQ(take_trace(), (Lines{"Tisch 12 1*Kuchen 3.80", "Tisch 12 2*Brot 2.10", "Tisch 12 abc Preis falsch"}));
    auto rows = relay.query("select artikelnummer, text, epreis, preis, mwst, menge from kasseb order by posi");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text("artikelnummer"), "FF01");
    EXPECT_EQ(rows[0].text("text"), "Kuchen");
    EXPECT_DOUBLE_EQ(rows[0].number("epreis"), 3.80);
    EXPECT_DOUBLE_EQ(rows[0].number("mwst"), 19);
    EXPECT_EQ(rows[1].text("artikelnummer"), "FF02");
    // preis is quantity times unit price: 2 × 2.10 = 4.20.
    EXPECT_DOUBLE_EQ(rows[1].number("preis"), 4.20);
    EXPECT_DOUBLE_EQ(rows[1].number("mwst"), 7);
}

TEST_F(Jobs, VariantTextsAreAppendedWithTheirSurcharges) {
    post({"D;12;1;52;3", "L;12;;mit K\xC3\xA4se;3", "L;12;;mit Bacon;3", "L;12;;extra scharf;3"});
    queue->poll();
    EXPECT_EQ(take_trace(), (Lines{"Tisch 12 1*52 Käsespätzle", "Tisch 12 --> mit Käse", "Tisch 12 --> mit Bacon",
                                   "Tisch 12 --> extra scharf"}));
    auto dish = relay.query_first("select ktext, epreis, preis from kasseb where artikelnummer = '52'");
    ASSERT_TRUE(dish);
    // Each variant text is added to the dish's ktext followed by CRLF, in message order.
    EXPECT_EQ(dish->text("ktext"), "mit Käse\r\nmit Bacon\r\nextra scharf\r\n");
    // The expected prices are the base 13.50 plus surcharges of 1.00 and 1.50, so 16.00, in both
    // the unit and the line price.
    EXPECT_DOUBLE_EQ(dish->number("epreis"), 13.50 + 1.00 + 1.50);
    EXPECT_DOUBLE_EQ(dish->number("preis"), 13.50 + 1.00 + 1.50);
}

TEST_F(Jobs, KMQAndHospitalityFormBookNothing) {
    post({"K;12;;;3", "M;12;;;3", "Q;12;;;3", "W;12;;;3", "Y;12;;;3"});
    queue->poll();
    // Of the five messages only two leave a trace line, and one of them sets the hospitality form
    // with 8 lines.
    EXPECT_EQ(take_trace(), (Lines{"K-Telegramm erhalten", "Tisch 12 Bewirtungsnachweis"}));
    EXPECT_TRUE(dispatch.hospitality_form);
    EXPECT_EQ(dispatch.hospitality_lines, 8);
    EXPECT_EQ(count("select count(*) anzahl from kasseb"), 0);
    EXPECT_EQ(queued(), 0);
}

TEST_F(Jobs, GuestDataIsMergedIntoTheRegisterAndTheReceipt) {
    // The first two T messages share name and street and end up as one guest, whose later phone,
    // address and info win. The third has another street and becomes a new guest.
    post({"D;12;1;11;3", "T;12;Meier;Hauptstr. 1;3;80331;München;089 1;2. OG;Allergie",
          "T;12;Meier;Hauptstr. 1;3;80331;München;0170 2;3. OG;Vegetarier",
          "T;12;Meier;Nebenstr. 2;3;80331;München;;;"});
    queue->poll();
    auto guests = relay.query("select gastnr, adresse2, telefon, adresse, infotext from gast where gastname = 'Meier' order by gastnr");
    ASSERT_EQ(guests.size(), 2u);
    EXPECT_EQ(guests[0].integer("gastnr"), 2);  // the demo register holds guest 1
    EXPECT_EQ(guests[0].text("telefon"), "089 1");
    EXPECT_EQ(guests[0].text("adresse"), "3. OG");
    EXPECT_EQ(guests[0].text("infotext"), "Vegetarier");
    EXPECT_EQ(guests[1].text("adresse2"), "Nebenstr. 2");
    auto pos = relay.query_first("select gastnr, gastname from kasseb");
    // The position takes the guest number of the last T message, 3.
    EXPECT_EQ(pos->integer("gastnr"), 3);
    EXPECT_EQ(pos->text("gastname"), "Meier");
}

// A job that fails for another reason is rolled back, reported and removed;
// the queue goes on.
TEST_F(Jobs, FailedJobIsRolledBackReportedAndRemoved) {
    // The command books article 11 and then throws, so the whole job is rolled back while the
    // message is still removed.
    dispatcher->register_command('X', [&](const tl::Message& m) {
        fields.Edit9 = "1";
        fields.Edit1 = "11";
        booking->article_enter();
        throw std::runtime_error("Feld " + m.field(3) + " ist keine Zahl");
    });
    // The L message for table 2 fails too, and gives the second dialog line and log entry.
    post({"X;12;abc;;3", "L;2;;mit Zitrone;3", "D;12;1;40;3"});
    queue->poll();
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(booked(12, "11"), 0) << "the failed job's booking is rolled back";
    EXPECT_EQ(booked(12, "40"), 1);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0], "Feld abc ist keine Zahl");
    auto log = relay.query("select text from logbuch order by datum");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].text("text").find("\"X;12;abc;;3\": Feld abc ist keine Zahl"), std::string::npos) << log[0].text("text");
    EXPECT_NE(log[1].text("text").find("L;2;;mit Zitrone;3"), std::string::npos);
    // Only the soup's 5.50 remains on table 12, so the Pils booking did not survive.
    EXPECT_EQ(count("select summe anzahl from tisch where tischnr = 12"), 5.50);
}

// A row held by another program: the job stays, order is kept, and the next
// poll goes on from it.
TEST_F(Jobs, LockConflictKeepsTheJobAndTheOrder) {
    post({"D;12;1;11;3"});
    queue->poll();
    take_trace();
    db::Database till2;
    open_other(till2);
    // The update changes nothing but holds a row lock on table 12 until till2 ends its
    // transaction.
    till2.execute("update tisch set text = text where tischnr = 12");  // holds the row, not committed
    post({"D;12;2;11;3", "D;1;1;40;3"});
    queue->poll();
    // The second poll meets the same held job again instead of moving on, which is why two lock
    // lines appear and the table-1 job does not run.
    queue->poll();
    auto lines = take_trace();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("gesperrt, Job"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("gesperrt, Job"), std::string::npos) << lines[1];
    EXPECT_EQ(queued(), 2);
    EXPECT_EQ(booked(12, "11"), 1);
    EXPECT_EQ(booked(1, "40"), 0) << "a later job does not overtake the held one";
    till2.rollback();
    // Once the lock is gone, one poll runs both waiting jobs in their order.
    queue->poll();
    EXPECT_EQ(take_trace(), (Lines{"Tisch 12 2*11 Pils 0,5l", "Tisch 1 1*40 Tomatensuppe"}));
    EXPECT_EQ(booked(12, "11"), 3);
    EXPECT_EQ(booked(1, "40"), 1);
    EXPECT_EQ(queued(), 0);
}

// The server's attachment is cut off by the database (as when the database
// server restarts): the job stays and runs after the connection is back.
TEST_F(Jobs, LostConnectionKeepsTheJobAndReconnects) {
    post({"D;12;1;11;3"});
    queue->poll();
    const auto own = db.query_first("select current_connection id from rdb$database")->integer("id");
    // Deleting the server's attachment from Firebird's monitoring table mon$attachments ends its
    // connection from outside.
    relay.execute("delete from mon$attachments where mon$attachment_id = :id", {{"id", own}});
    relay.commit();
    post({"D;12;2;11;3"});
    take_trace();
    queue->poll();
    auto lines = take_trace();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Datenbankverbindung unterbrochen"), std::string::npos) << lines.back();
    EXPECT_EQ(queued(), 1);
    // The next poll reconnects first and then runs the job that was kept.
    queue->poll();
    lines = take_trace();
    EXPECT_EQ(lines, (Lines{"Datenbankverbindung wiederhergestellt", "Tisch 12 2*11 Pils 0,5l"}));
    EXPECT_EQ(booked(12, "11"), 3);
    EXPECT_EQ(queued(), 0);
}

TEST_F(Jobs, NoJobRunsInsideAConsoleOperation) {
    post({"D;12;1;11;3"});
    {
        // While a unit of work is open on the server's connection, a poll leaves the job in the
        // queue.
        db::UnitOfWork console(db);  // e.g. an input box of the console is open
        queue->poll();
        EXPECT_EQ(queued(), 1);
        console.commit();
    }
    queue->poll();
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(booked(12, "11"), 1);
}

// Every job ends its transaction with a real commit, and an idle poll keeps
// none open: Firebird's oldest snapshot follows the work, so old record
// versions are collected while the server runs.
TEST_F(Jobs, OldestSnapshotMovesWithTheWork) {
    struct Counters {
        long long oldest, next;
    };
    // The relay commits before reading the counters so its own transaction does not hold the
    // oldest snapshot back.
    const auto counters = [&] {
        relay.commit();
        const auto r = relay.query_first("select mon$oldest_snapshot oldest, mon$next_transaction nxt from mon$database");
        return Counters{r->integer("oldest"), r->integer("nxt")};
    };
    settings.merge_positions = true;  // a few positions per receipt: the work is the jobs, not the receipts
    post({"D;1;1;11;1"});
    queue->poll();
    const Counters start = counters();
    constexpr int kJobs = 5000, kPerPoll = 1000;
    for (int done = 0; done < kJobs; done += kPerPoll) {
        std::vector<std::string> batch;
        for (int i = done; i < done + kPerPoll; ++i) {
            // Tables 1 to 5 get waiters 1, 2, 3, 1, 2; for example table 4 gives 1 + 3 % 3 = 1.
            // Odd i books article 11, even i article 40.
            const int table = 1 + i % 5;  // each table with its own waiter
            batch.push_back("D;" + std::to_string(table) + ";1;" + (i % 2 ? "11" : "40") + ";" +
                            std::to_string(1 + (table - 1) % 3));
        }
        for (const auto& m : batch)  // one relay commit per thousand keeps the test short
            relay.execute("insert into netjob (jobid, puffer) values (next value for netjobid, :puffer)", {{"puffer", m}});
        relay.commit();
        queue->poll();
    }
    queue->poll();  // idle
    EXPECT_EQ(queued(), 0);
    // 5000 jobs of quantity 1 plus the first job's one: 5001.
    EXPECT_EQ(count("select sum(menge) anzahl from kasseb"), kJobs + 1);
    const Counters end = counters();
    // More than 5000 / 20 = 250 transactions started, so the server committed in groups as the
    // work went.
    EXPECT_GT(end.next - start.next, kJobs / 20) << "committed as the work went, in groups of bookings";
    EXPECT_GT(end.oldest, start.next) << "the oldest snapshot stayed behind the work";
    // At the end fewer than 20 transactions lie between oldest and next, so no transaction stayed
    // open through the run.
    EXPECT_LT(end.next - end.oldest, 20) << "oldest " << end.oldest << ", next " << end.next;
}

TEST_F(Jobs, BadMessagesAreTracedAndTheQueueGoesOn) {
    // A buffer of raw bytes with control and high characters in its fields; it must be traced and
    // removed like any other bad message.
    const std::string binary = "\x01\xFF\x7F;12;\x80\x9F;;3";
    post({"", ";", std::string(300, 'D'), binary, "D;12;1;11' or '1'='1;3", "D;12;1;11;3 or 1=1",
          "D;12;1;11;3';drop table kasseb;--", "D;12;1;11;3"});
    queue->poll();
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(booked(12, "11"), 1);
    // The system table rdb$relations stores table names in upper case; the count of 1 shows kasseb
    // still exists after messages with SQL text in their fields.
    EXPECT_EQ(count("select count(*) anzahl from rdb$relations where rdb$relation_name = 'KASSEB'"), 1);
}

}  // namespace
