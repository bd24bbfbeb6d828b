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

class BackOfficeWindow : public tltest::WindowTest {
protected:
    void click(const QString& name) {
        // By form name, else by caption.
        QPushButton* b = window->findChild<QPushButton*>(name);
        for (auto* c : window->findChildren<QPushButton*>())
            if (!b && c->text() == name) b = c;
        ASSERT_NE(b, nullptr) << name.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    void fill(const char* name, const QString& text) {
        QLineEdit* e = edit(name);
        ASSERT_NE(e, nullptr) << name;
        e->setText(text);
    }
    QTableWidget* grid(const char* name) { return window->findChild<QTableWidget*>(name); }
    // Waiter 2 holds table 11 with two Pils; waiter 1 is at table 12 with two
    // Pils and a Cola, typed at the console.
    void two_tables() {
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
    EXPECT_EQ(last_trace(), "Position kann nicht an eigenen Tisch übergeben werden! ");
}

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
    fill("Edit32", "niemand");
    settle();
    EXPECT_EQ(grid("guest_list")->rowCount(), 0);
}

TEST_F(BackOfficeWindow, PdaExportAndCashReport) {
    two_tables();
    window->findChild<QTabWidget*>("work_pages")->setCurrentIndex(page_captions().indexOf("PDA"));
    settle();
    click("Artikeldaten Tablet");
    click("Kellnerdaten Tablet");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Daten_Tablet" / "warengrp.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Daten_Tablet" / "user.txt"));

    tltest::take_printed_lines(dir.path() / "bondrucker.txt");
    dialogs.inputs = {std::string("100,00")};
    key(Qt::Key_K, Qt::ControlModifier);
    settle();
    const auto printed = tltest::take_printed_lines(dir.path() / "bondrucker.txt");
    ASSERT_GE(printed.size(), 9u);
    EXPECT_EQ(printed[1], "****** Umsatzausgabe ****** ");
    EXPECT_EQ(printed[6], "Barumsatz:      13,10");
    EXPECT_EQ(printed[7], "Endbestand:     113,10");
}

}  // namespace
