// Messages that fail on every try must not stop the queue: each poison is
// removed within two polls with one trace line, the valid job behind it books
// once, and no receipt number is drawn for the poison. Run against our own
// schema and against a shared database whose log book holds only 250
// characters of text, as the main till program creates it.
#include <gtest/gtest.h>

#include "tests/support/queue_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Each line goes on its own indented line, cut to 160 characters, so an assertion message stays
// readable even when a poison's trace line carries its 300-character payload.
std::string joined(const Lines& lines) {
    std::string s;
    for (const auto& l : lines) s += "\n  " + l.substr(0, 160);
    return s;
}

struct Poison {
    const char* name;
    std::string message;
    bool failure;  // ends on the failure path (log-book row) rather than as a refusal
};

// Four poisons, matching the test range of 0 to 4 below. The first two end as refusals and write
// no log-book row; the last two carry 300-character texts and end on the failure path.
const Poison kPoisons[] = {
    {"GuestNameLongerThanItsColumn", "T;12;" + std::string(60, 'N') + ";Hauptstr. 1;3;12345;Ort;0123;;info", false},
    {"QuantityNoColumnCanPrint", "D;1;1e308;4711;3", false},
    {"ReceiptKeyThatIsNoNumber", "C;12;1;0;3;" + std::string(300, 'x'), true},
    {"VariantTextWithoutReceipt", "L;1;;" + std::string(300, 'x') + ";3", true},
};

// The first parameter indexes kPoisons. The second is the width of the log book's text column.
class PoisonMessages : public tltest::QueueTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        log_text_size = std::get<1>(GetParam());
        // The width 1000 keeps the fixture's own table. Any other width replaces logbuch with a
        // narrower text column, as the shared database has it; the column-size check in the test
        // confirms which case is running.
        if (log_text_size != 1000)
            db.execute_script("drop table logbuch; create table logbuch (datum date, bearbeiter varchar(30), text varchar(" +
                              std::to_string(log_text_size) + "))");
        // An article the quantity can be booked against.
        db.execute("insert into material (artikelnummer, text, verkaufspreis, warengrp, mwst) "
                   "values ('4711', 'Hauswein 0,2l', 4.50, 3, '1')");
        // Committed before any message is posted, so the article and the rebuilt log book exist
        // when the queue polls.
        db.commit();
    }
    int log_text_size = 1000;
};

TEST_P(PoisonMessages, IsRemovedAndTheNextJobBooksOnce) {
    const Poison& p = kPoisons[std::get<0>(GetParam())];
    EXPECT_EQ(db.column_sizes().size("logbuch", "text"), log_text_size);
    const long long receipts = receipt_numbers();
    post({p.message, "D;12;1;20;3"});
    queue->poll();
    // A second poll runs only if the first left something queued. This bounds the poison's removal
    // to two polls.
    if (queued() > 0) queue->poll();
    EXPECT_EQ(queued(), 0);
    const Lines lines = take_trace();
    // There must be exactly two lines: one for the poison, then the booking of the valid job.
    ASSERT_EQ(lines.size(), 2u) << joined(lines);
    EXPECT_EQ(lines[1], "Tisch 12 1*20 Riesling 0,2l");
    EXPECT_EQ(booked(12, "20"), 1);
    EXPECT_EQ(receipt_numbers(), receipts + 1) << "only table 12 drew a receipt number";
    EXPECT_EQ(count("select count(*) anzahl from tisch where status = 'B'"), 1);

    relay.commit();
    const auto log = relay.query("select text from logbuch");
    // The failure path writes exactly one log-book row. A refusal writes none.
    ASSERT_EQ(log.size(), p.failure ? 1u : 0u) << lines[0];
    if (p.failure) {
        EXPECT_EQ(lines[0].rfind("Job ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("abgebrochen und entfernt"), std::string::npos) << lines[0];
        EXPECT_EQ(log[0].text("text").rfind("Fehler in Job ", 0), 0u);
        // The logged text must fit the column, even at width 250 with a 300-character message.
        EXPECT_LE(log[0].text("text").size(), static_cast<size_t>(log_text_size));
    }
}

// The combination gives 4 × 2 = 8 cases, named for example ReceiptKeyThatIsNoNumber_LogText250.
INSTANTIATE_TEST_SUITE_P(OwnAndSharedLogBook, PoisonMessages,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Values(1000, 250)),
                         [](const auto& info) {
                             return std::string(kPoisons[std::get<0>(info.param)].name) + "_LogText" +
                                    std::to_string(std::get<1>(info.param));
                         });

class FailurePath : public tltest::QueueTest {};

TEST_F(FailurePath, RefusalsNameTheFieldAndWriteNothing) {
    const Lines expected = {
        "Tisch 12 Gastname zu lang (60 Zeichen, höchstens 50), Gastdaten nicht gespeichert",
        "Tisch 12 Info zu lang (201 Zeichen, höchstens 200), Gastdaten nicht gespeichert",
        "Tisch 1 1.5*30 nicht gebucht: Preis/Mengen-Eingabe ungültig !",
        "Tisch 1 1e300*30 nicht gebucht: Preis/Mengen-Eingabe ungültig !",
        "Tisch 1 1*4711 nicht gebucht",
        "Tisch 1 1e300*Kuchen nicht gebucht: Preis/Mengen-Eingabe ungültig !",
        "Tisch 1 1e300 Preis falsch",
    };
    // Seven messages, one per expected refusal line and in the same order.
    post({"T;12;" + std::string(60, 'N') + ";Hauptstr. 1;3;12345;Ort;0123;;info",
          "T;12;Meier;Hauptstr. 1;3;12345;Ort;0123;;" + std::string(201, 'i'), "D;1;1.5;30;3", "D;1;1e300;30;3",
          "D;1;1;4711;3", "F;1;1e300;Kuchen;3;3.80;1", "F;1;1;Kuchen;3;1e300;1"});
    queue->poll();
    Lines lines = take_trace();
    // Between the lines of the dispatcher the booking names its own refusal.
    std::erase(lines, "Artikel nicht vorhanden !");
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(count("select count(*) anzahl from kasseb"), 0);
    EXPECT_EQ(count("select count(*) anzahl from gast where gastname = 'Meier'"), 0);
    // No refused message may draw a receipt number.
    EXPECT_EQ(receipt_numbers(), 0);
}

TEST_F(FailurePath, VariantTextsThatNoLongerFitAreRefused) {
    const std::string text(600, 'v');
    // The first text is appended. Adding the second would give 1204 characters, over the 1000
    // allowed, so it is refused and the first stays.
    post({"D;12;1;52;3", "L;12;;" + text + ";3", "L;12;;" + text + ";3"});
    queue->poll();
    EXPECT_EQ(take_trace(), (Lines{"Tisch 12 1*52 Käsespätzle", "Tisch 12 --> " + text,
                                   "Tisch 12 Variantentext zu lang (1204 Zeichen, höchstens 1000), nicht angefügt"}));
    EXPECT_EQ(queued(), 0);
}

TEST_F(FailurePath, TipNoReceiptCanPrintIsRefusedBeforeSettling) {
    // The tip is a 1 followed by 300 zeros, a number no receipt can print.
    post({"D;12;1;20;3", "R;12;0;1" + std::string(300, '0') + ",00;3;0"});
    queue->poll();
    const Lines lines = take_trace();
    ASSERT_EQ(lines.size(), 2u) << joined(lines);
    EXPECT_EQ(lines[1].rfind("Tisch 12 Trinkgeld 1000", 0), 0u) << lines[1];
    EXPECT_TRUE(lines[1].ends_with(",00 ungültig, nicht abgerechnet")) << lines[1];
    // The refused tip stops settling, so the bill stays open.
    EXPECT_EQ(booked(12, "20"), 1) << "the bill stays open";
    EXPECT_EQ(count("select count(*) anzahl from kasseb where buart = 'D'"), 0);
}

// A log book that cannot take the row at all does not keep the job either.
TEST_F(FailurePath, FailingLogBookDoesNotKeepTheJob) {
    // Without the log-book table, the failure path's own write fails too. The trace then gets a
    // second line for that, and the job must still be removed so the booking behind it runs.
    db.execute_script("drop table logbuch");
    post({"C;12;1;0;3;x", "D;12;1;20;3"});
    queue->poll();
    const Lines lines = take_trace();
    ASSERT_EQ(lines.size(), 3u) << joined(lines);
    EXPECT_NE(lines[0].find("abgebrochen und entfernt"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("Logbuch-Eintrag zu Job ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "Tisch 12 1*20 Riesling 0,2l");
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(booked(12, "20"), 1);
}

}  // namespace
