// The tablet's cancel command S through the job queue: the first listed
// position of the article is cancelled by the console's cancellation, with
// the dispatcher's trace line after the cancellation's own.
#include <gtest/gtest.h>

#include "tests/support/queue_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class StornoCommand : public tltest::QueueTest {
protected:
    // Quantity and status of every position of table 12's receipt.
    Lines positions() {
        relay.commit();
        Lines out;
        for (const auto& r : relay.query("select k.posi, k.menge, k.status from kasseb k join tisch t on t.belegnr = k.belegnr "
                                         "where t.tischnr = 12 order by k.posi"))
            out.push_back(std::to_string(r.integer("posi")) + ":" + std::to_string(r.integer("menge")) + " " + r.text("status"));
        return out;
    }
    double table_total() {
        relay.commit();
        return relay.scalar("select summe anzahl from tisch where tischnr = 12", {}, "anzahl");
    }
};

TEST_F(StornoCommand, FirstListedPositionIsCancelledAndBadInputIsTraced) {
    post({"D;12;2;40;3", "D;12;2;40;3", "D;12;1;11;3"});
    queue->poll();
    take_trace();
    struct Case {
        const char* message;
        Lines trace;
        Lines positions;
    };
    const std::vector<Case> cases = {
        {"S;12;1;40;3", {"Tisch 12 Storno 40"}, {"1:1 1", "2:2 1", "3:1 1", "4:1 S"}},
        {"S;12;;99;3", {"Tisch 12 Storno Fehler 99"}, {"1:1 1", "2:2 1", "3:1 1", "4:1 S"}},
        {"S;12;;;3", {"Tisch 12 Storno Fehler "}, {"1:1 1", "2:2 1", "3:1 1", "4:1 S"}},
        {"S;12;0;11;3", {"Stornomenge 0 unzulässig, nichts storniert", "Tisch 12 Storno 11"}, {"1:1 1", "2:2 1", "3:1 1", "4:1 S"}},
        {"S;12;-2;11;3", {"Stornomenge -2 unzulässig, nichts storniert", "Tisch 12 Storno 11"}, {"1:1 1", "2:2 1", "3:1 1", "4:1 S"}},
        {"S;12;1e9;11;3", {"Stornomenge 1e9 unzulässig, nichts storniert", "Tisch 12 Storno 11"}, {"1:1 1", "2:2 1", "3:1 1", "4:1 S"}},
        {"S;12;abc;11;3", {"Stornomenge abc unzulässig, nichts storniert", "Tisch 12 Storno 11"}, {"1:1 1", "2:2 1", "3:1 1", "4:1 S"}},
        {"S;12;;11;3", {"Tisch 12 Storno 11"}, {"1:1 1", "2:2 1", "3:1 S", "4:1 S"}},
        {"S;12;;11;3", {"Tisch 12 Storno Fehler 11"}, {"1:1 1", "2:2 1", "3:1 S", "4:1 S"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        post({c.message});
        queue->poll();
        EXPECT_EQ(queued(), 0);
        EXPECT_EQ(take_trace(), c.trace);
        EXPECT_EQ(positions(), c.positions);
        EXPECT_DOUBLE_EQ(table_total(), booked(12, "40") * 5.50 + booked(12, "11") * 4.80);
    }
}

// Once the bill is settled nothing of it can be cancelled any more.
TEST_F(StornoCommand, SettledPositionsAreNotFound) {
    post({"D;12;1;40;3", "R;12;0;0;3;0"});
    queue->poll();
    take_trace();
    post({"S;12;1;40;3"});
    queue->poll();
    EXPECT_EQ(take_trace(), Lines{"Tisch 12 Storno Fehler 40"});
    relay.commit();
    EXPECT_EQ(relay.scalar("select count(*) anzahl from kasseb where status = 'S'", {}, "anzahl"), 0);
}

// A tablet booking holds the position: the cancellation waits in the
// queue, half of it is never written and the kitchen hears of it once.
TEST_F(StornoCommand, LockConflictRetriesTheWholeCancellation) {
    settings.print_storno_ticket = true;
    post({"D;12;3;40;3"});
    queue->poll();
    take_trace();
    db::Database tablet;
    open_other(tablet);
    tablet.execute("update kasseb set menge = menge where artikelnummer = '40'");
    post({"S;12;1;40;3"});
    queue->poll();
    const Lines trace = take_trace();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_NE(trace[0].find("Datensatz gesperrt, Job"), std::string::npos) << trace[0];
    EXPECT_EQ(queued(), 1);
    EXPECT_EQ(positions(), (Lines{"1:3 1"}));
    EXPECT_DOUBLE_EQ(table_total(), 16.50);
    EXPECT_FALSE(std::filesystem::exists(dir / "kueche.txt"));
    tablet.rollback();
    queue->poll();
    EXPECT_EQ(take_trace(), Lines{"Tisch 12 Storno 40"});
    EXPECT_EQ(positions(), (Lines{"1:2 1", "2:1 S"}));
    EXPECT_DOUBLE_EQ(table_total(), 11.00);
    const Lines ticket = tltest::printed_lines(dir / "kueche.txt");
    EXPECT_EQ(std::count(ticket.begin(), ticket.end(), "1X 40 Tomatensuppe            "), 1);
}

}  // namespace
