// Bad input against the message split, the dispatcher preamble, the job
// queue and the station-file loader: a bounded random driver (fixed seed,
// a few seconds) and the fixed worst cases (every byte 0x00-0xFF in a
// tablet text, a message of 64 KB, 10,000 messages in one batch). The queue
// never stops, nothing is booked twice, nothing is half-written.
#include <gtest/gtest.h>

#include <random>

#include "app/station_settings_loader.h"
#include "tests/support/queue_fixture.h"
#include "core/format.h"

namespace {

using Lines = std::vector<std::string>;

// Random messages from the pieces tablets and broken relays produce.
class MessageMaker {
public:
    explicit MessageMaker(unsigned seed) : bits_(seed) {}

    std::string any_bytes(size_t max) {
        std::string s(pick(max + 1), '\0');
        for (char& c : s) c = static_cast<char>(bits_() & 0xFF);
        return s;
    }
    // A message with a random command and fields. Table 11 and article 30
    // never occur: they belong to the marker jobs of the test.
    std::string message() {
        static const char* const commands[] = {"D", "F", "L", "W", "R", "A", "T", "C", "G", "H", "I", "B", "Z",
                                               "K", "S", "M", "Q", "X", "",  "DD", "d"};
        static const char* const tables[] = {"12", "1", "2", "0", "", "-1", "1x", "99999999999", "3", "40"};
        static const char* const waiters[] = {"3", "1", "2", "4", "99", "", "x", "3 "};
        static const char* const values[] = {"1", "2", "0", "-1", "1,5", "1.5", "1e308", "1e300", "abc", "", "11",
                                             "40", "52", "FF01", "3.80", "2,50", "10000000000000000000000000000000000000000,00",
                                             "K", "B", "P", "1", "0"};
        std::string m = commands[pick(std::size(commands))];
        m += ";" + std::string(tables[pick(std::size(tables))]);
        const size_t fields = pick(12);
        for (size_t f = 3; f <= fields + 2; ++f) {
            m += ";";
            if (f == 5) m += waiters[pick(std::size(waiters))];
            else if (pick(8) == 0) m += any_bytes(40);
            else m += values[pick(std::size(values))];
        }
        return m;
    }
    size_t pick(size_t n) { return n == 0 ? 0 : bits_() % n; }

private:
    std::mt19937 bits_;
};

std::string without_semicolons(std::string s) {
    std::erase(s, ';');
    return s;
}

TEST(MessageFuzz, SplitKeepsItsShapeOnAnyBytes) {
    MessageMaker make(20261212);
    for (int i = 0; i < 20000; ++i) {
        const std::string puffer = i % 2 ? make.any_bytes(300) : make.message();
        const auto m = tl::Message::split(puffer);
        ASSERT_GE(m.field_count(), 1);
        ASSERT_LE(m.field_count(), tl::Message::kMaxFields);
        size_t length = 0;
        for (int f = 1; f <= m.field_count(); ++f) length += m.field(f).size();
        ASSERT_LE(length, puffer.size());
        EXPECT_EQ(m.field(m.field_count() + 1), "");
        (void)tl::tablet_text(puffer);
    }
    const std::string big = "L;12;;" + std::string(64 * 1024, 'x') + ";3";
    const auto m = tl::Message::split(big);
    EXPECT_EQ(m.field(4).size(), 64u * 1024);
    EXPECT_EQ(m.waiter(), "3");
}

TEST(StationFileFuzz, AnyBytesAndAnyLineGiveSettings) {
    MessageMaker make(4711);
    const tl::StationSettings defaults;
    for (int i = 0; i < 2000; ++i) {
        std::string bytes = make.any_bytes(i % 3 ? 600 : 6000);
        const auto lines = tl::station_file_lines(bytes);
        ASSERT_EQ(lines.size(), static_cast<size_t>(tl::kStationFileLines));
        tl::StationSettings s;
        std::vector<std::string> problems;
        const std::string error = tl::apply_station_file(lines, s, &problems);
        EXPECT_EQ(error.empty(), problems.empty() || problems.back().find("gelten nicht") == std::string::npos);
        // Sizes the printer converts later are numbers or their defaults.
        EXPECT_TRUE(tl::parse_integer(s.sgrok) || s.sgrok == defaults.sgrok) << s.sgrok;
    }
    // One line at a time of a good file replaced by garbage.
    auto good = tl::station_file_lines(std::string(tl::kStationFileLines, '\n'));
    for (int i = 0; i < 2000; ++i) {
        auto lines = good;
        lines[make.pick(lines.size())] = without_semicolons(make.any_bytes(30));
        tl::StationSettings s;
        std::vector<std::string> problems;
        tl::apply_station_file(lines, s, &problems);
        for (const auto& p : problems) EXPECT_EQ(p.rfind("Zeile ", 0), 0u) << p;
    }
}

class QueueFuzz : public tltest::QueueTest {
protected:
    // Polls until the queue is empty; the number of polls it took.
    int drain(int max_polls = 20) {
        int polls = 0;
        while (queued() > 0 && polls < max_polls) {
            queue->poll();
            ++polls;
        }
        return polls;
    }
    // The marker jobs: one Kaffee at table 11 each, by waiter 1.
    double coffees() { return booked(11, "30"); }
    void expect_table_11_consistent(double expected) {
        relay.commit();
        EXPECT_EQ(coffees(), expected);
        EXPECT_NEAR(relay.scalar("select summe anzahl from tisch where tischnr = 11", {}, "anzahl"), expected * 2.90, 1e-6 * (1 + expected));
        const auto stuck = std::count_if(trace.messages().begin(), trace.messages().end(),
                                         [](const std::string& l) { return l.find("nicht entfernt") != std::string::npos; });
        EXPECT_EQ(stuck, 0);
    }
};

TEST_F(QueueFuzz, RandomMessagesNeverStopTheQueue) {
    MessageMaker make(1212);
    std::vector<std::string> batch;
    int markers = 0;
    for (int i = 0; i < 400; ++i) {
        std::string m = make.message();
        // The relay's column holds what it holds; so does ours.
        batch.push_back(ctx.db.column_sizes().fit("netjob", "puffer", m));
        if (i % 10 == 0) {
            batch.push_back("D;11;1;30;1");
            ++markers;
        }
    }
    post(batch);
    EXPECT_LE(drain(), 2);
    EXPECT_EQ(queued(), 0);
    expect_table_11_consistent(markers);
}

TEST_F(QueueFuzz, EveryByteInATabletTextAndTheLongestMessage) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    all = without_semicolons(all);
    const int longest = *ctx.db.column_sizes().size("netjob", "puffer");
    post({"D;12;1;52;3", "L;12;;" + all + ";3", "F;12;1;" + all + ";3;3.80;1", "T;12;" + all.substr(0, 40) + ";" + all + ";3",
          "D;12;" + all + ";" + all + ";3", "S;12;;" + all + ";3", "D;11;1;30;1",
          "L;12;;" + std::string(longest - 9, 'x') + ";3", "D;11;1;30;1"});
    EXPECT_LE(drain(), 2);
    expect_table_11_consistent(2);
    EXPECT_EQ(booked(12, "52"), 1);
}

TEST_F(QueueFuzz, TenThousandMessagesInOneBatchAreEachBookedOnce) {
    // Equal orders merge into one position: the test is about the queue, not
    // about a table of ten thousand positions.
    settings.merge_positions = true;
    std::vector<std::string> batch;
    batch.reserve(10000);
    for (int i = 0; i < 10000; ++i) batch.push_back(i % 100 == 99 ? "D;1;1e300;11;1" : "D;11;1;30;1");
    relay.execute("delete from netjob");
    for (size_t i = 0; i < batch.size(); ++i)
        relay.execute("insert into netjob (jobid, puffer) values (:jobid, :puffer)",
                      {{"jobid", static_cast<std::int64_t>(i + 1)}, {"puffer", batch[i]}});
    relay.commit();
    EXPECT_EQ(drain(), 1) << "one poll takes the whole batch";
    EXPECT_EQ(queued(), 0);
    expect_table_11_consistent(9900);
    EXPECT_EQ(booked(1, "11"), 0);
}

// A big party does not hold up the other tables: with 200 positions on
// table 12, a booking at table 1 posted behind one at table 12 completes in
// the next poll, in its order.
TEST_F(QueueFuzz, TwoHundredPositionsOnOneTableDoNotStopAnother) {
    std::vector<std::string> party;
    for (int i = 0; i < 200; ++i) party.push_back("F;12;1;Position " + std::to_string(i) + ";3;1.00;1");
    post(party);
    drain();
    ASSERT_EQ(count("select count(*) anzahl from kasseb k join tisch t on t.belegnr = k.belegnr where t.tischnr = 12"), 200);
    take_trace();
    post({"D;12;1;11;3", "D;1;1;20;1"});
    queue->poll();
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(take_trace(), (Lines{"Tisch 12 1*11 Pils 0,5l", "Tisch 1 1*20 Riesling 0,2l"}));
    EXPECT_EQ(booked(1, "20"), 1);
    EXPECT_EQ(booked(12, "11"), 1);
}

}  // namespace
