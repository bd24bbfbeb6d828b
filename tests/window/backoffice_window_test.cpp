// The back-office pages driven through the window as an operator clicks
// them: "Funkt1"/"Funkt2" transfers, the split tab's move to another table,
// the guest page, the tablet export on "PDA" and the cash report on Ctrl+K.
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

#include "app/qt_text.h"
#include "tests/window/window_fixture.h"

namespace {

using tl::to_qt;
using Lines = std::vector<std::string>;

// Adds helpers that find widgets of the main window by object name and drive them. The click
// helper settles afterwards, so each expectation sees the window after the click's queued work has
// run.
class BackOfficeWindow : public tltest::WindowTest {
protected:
    // The name is tried as an object name first. Only if no button has that name is the first
    // button in findChildren order with that caption taken. A missing button fails the test and
    // returns from this helper without clicking.
    void click(const QString& name) {
        // By form name, else by caption.
        QPushButton* b = window->findChild<QPushButton*>(name);
        for (auto* c : window->findChildren<QPushButton*>())
            if (!b && c->text() == name) b = c;
        ASSERT_NE(b, nullptr) << name.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    // Sets the text directly rather than typing it, so no key handling runs; only reactions to the
    // text change itself take place, such as the guest name search.
    void fill(const char* name, const QString& text) {
        QLineEdit* e = edit(name);
        ASSERT_NE(e, nullptr) << name;
        e->setText(text);
    }
    QTableWidget* grid(const char* name) { return window->findChild<QTableWidget*>(name); }
    // Waiter 2 holds table 11 with two Pils; waiter 1 is at table 12 with two
    // Pils and a Cola, typed at the console.
    void two_tables() {
        // The tablet job runs before the console login, so table 11 already belongs to waiter 2
        // when waiter 1 starts.
        tablet({"D;11;2;11;2"});
        log_in("1", "1111");
        type("12");
        key(Qt::Key_Return);
        for (const char* article : {"11", "11", "4"}) {
            type(article);
            key(Qt::Key_Return);
        }
        settle();
    }
};

// Worked numbers: Funkt2 moves both Pils of table 12 to table 10. The split tab then moves one of
// them to table 11, which held two from the tablet, so table 10 keeps 1 and table 11 has 3. The
// split list keeps both rows because the Pils row still has quantity 1.
TEST_F(BackOfficeWindow, TransfersFromFunkt2AndTheSplitTab) {
    two_tables();
    click(to_qt("Tisch wechseln"));
    EXPECT_EQ(current_page(), "Funkt2");
    EXPECT_EQ(edit("Edit6")->text(), "12");
    fill("Edit7", "10");
    click("wechseln");
    relay.commit();
    EXPECT_EQ(relay.query_first("select status from tisch where tischnr = 12")->text("status"), "F");
    EXPECT_EQ(booked(10, "11"), 2);
    EXPECT_EQ(ops->ctx.till.table_no, 10);

    // The split tab is brought to the front through its caption's index in the tab bar, not by a
    // key or a button.
    window->findChild<QTabWidget*>("work_pages")->setCurrentIndex(page_captions().indexOf("Split"));
    settle();
    QTableWidget* list = grid("split_list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 2);
    list->selectRow(0);
    settle();
    EXPECT_EQ(edit("Edit23")->text(), "2") << "the quantity follows the highlighted row";
    fill("Edit23", "1");
    fill("Edit24", "11");
    click("umbuchen");
    EXPECT_EQ(booked(10, "11"), 1);
    EXPECT_EQ(booked(11, "11"), 3);
    EXPECT_EQ(list->rowCount(), 2);

    fill("Edit24", "10");
    click("umbuchen");
    // Edit24 now names table 10, which after the move is the console's own table, so the move is
    // refused; the trailing space belongs to the expected text.
    EXPECT_EQ(last_trace(), "Position kann nicht an eigenen Tisch übergeben werden! ");
}

// "Beleg splitten" leads to the split tab; "Beleg3" with one of two Pils
// splits one off into group 3, "Beleg2" puts the Cola whole into group 2,
// the group's print button marks it done. Rows take their group's colour.
TEST_F(BackOfficeWindow, SplitGroupsAtTheConsole) {
    two_tables();
    click(to_qt("Beleg splitten"));
    EXPECT_EQ(current_page(), "Split");
    QTableWidget* list = grid("split_list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 2);
    list->selectRow(0);
    settle();
    fill("Edit23", "1");
    click("Beleg3");
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->item(0, 1)->text(), "1");
    EXPECT_EQ(edit("Edit23")->text(), "1") << "the quantity follows what is left of the row";
    EXPECT_EQ(list->item(2, 1)->text(), "1");
    EXPECT_EQ(list->item(2, 0)->background().color(), QColor(0x00, 0xFF, 0x00));
    list->selectRow(1);
    settle();
    click("Beleg2");
    EXPECT_EQ(list->item(1, 0)->background().color(), QColor(Qt::yellow));
    click("split_print2");
    EXPECT_EQ(list->item(1, 0)->background().color(), QColor(0xC0, 0xDC, 0xC0));
    EXPECT_EQ(list->item(1, 0)->foreground().color(), QColor(Qt::gray));
    relay.commit();
    Lines statuses;
    for (const auto& r : relay.query("select k.artikelnummer, k.menge, k.status from kasseb k join tisch t on t.belegnr = "
                                     "k.belegnr where t.tischnr = 12 order by k.posi"))
        statuses.push_back(r.text("artikelnummer") + ":" + r.text("menge") + ":" + r.text("status"));
    // Positions in posi order: the Pils row that stayed behind has status 1, the printed Cola X,
    // and the split-off Pils 3.
    EXPECT_EQ(statuses, (Lines{"11:1:1", "4:1:X", "11:1:3"}));
}

// The first Konto Zimmer click is refused because no guest is chosen yet. Searching for 12 in
// Edit25 lists one guest, and the second click then books table 12's receipt with payment type Z
// and guest number 1 on both of its rows.
TEST_F(BackOfficeWindow, GuestPageBooksTheReceiptOntoTheRoom) {
    two_tables();
    window->findChild<QTabWidget*>("work_pages")->setCurrentIndex(page_captions().indexOf(to_qt("Gäste")));
    settle();
    click(to_qt("Konto Zimmer"));
    EXPECT_EQ(last_trace(), "Bitte zuerst Gast anwählen");
    fill("Edit25", "12");
    click("suchen");
    ASSERT_EQ(grid("guest_list")->rowCount(), 1);
    EXPECT_EQ(grid("guest_list")->item(0, 1)->text(), "Familie Huber");
    click(to_qt("Konto Zimmer"));
    EXPECT_EQ(last_trace(), "Beleg wurde auf Gast/Zimmer gebucht !");
    relay.commit();
    EXPECT_EQ(relay.scalar("select count(*) n from kasseb where tischnr = 12 and zahlart = 'Z' and gastnr = 1", {}, "n"), 2);

    fill("Edit32", "Hub");  // each change of the name entry searches
    settle();
    EXPECT_EQ(grid("guest_list")->rowCount(), 1);
    // A name that no guest matches empties the list.
    fill("Edit32", "niemand");
    settle();
    EXPECT_EQ(grid("guest_list")->rowCount(), 0);
}

// Worked numbers for the report: the dialog answer 100,00 plus cash sales of 13,10 gives the end
// balance 113,10.
TEST_F(BackOfficeWindow, PdaExportAndCashReport) {
    two_tables();
    window->findChild<QTabWidget*>("work_pages")->setCurrentIndex(page_captions().indexOf("PDA"));
    settle();
    click("Artikeldaten Tablet");
    click("Kellnerdaten Tablet");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Daten_Tablet" / "warengrp.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Daten_Tablet" / "user.txt"));

    // Takes what the receipt printer file already holds, so the second read below returns only the
    // cash report.
    tltest::take_printed_lines(dir.path() / "bondrucker.txt");
    dialogs.inputs = {std::string("100,00")};
    // Ctrl+K asks for an amount through the dialog stub, which answers with the queued input.
    key(Qt::Key_K, Qt::ControlModifier);
    settle();
    const auto printed = tltest::take_printed_lines(dir.path() / "bondrucker.txt");
    ASSERT_GE(printed.size(), 9u);
    EXPECT_EQ(printed[1], "****** Umsatzausgabe ****** ");
    EXPECT_EQ(printed[6], "Barumsatz:      13,10");
    EXPECT_EQ(printed[7], "Endbestand:     113,10");
}

}  // namespace
