// The till console typed as a waiter types it: Enter between the fields,
// F-keys and Ctrl-keys to the window, tablet jobs arriving in between.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "app/qt_text.h"
#include "tests/window/window_fixture.h"

namespace {

using tltest::WindowTest;
using tl::to_qt;

// Waiter 1 is at table 12 with "3" typed; a tablet order of waiter 2 for
// table 11 runs; Enter then books article 3 on table 12 under waiter 1.
TEST_F(WindowTest, ATabletJobLeavesTheConsoleAsTheWaiterLeftIt) {
    log_in("1", "1111");
    type("12");
    key(Qt::Key_Return);
    type("3");
    ASSERT_EQ(edit("Edit1")->text(), "3");

    tablet({"D;11;2;11;2"});
    EXPECT_EQ(booked(11, "11"), 2) << "the tablet job was booked";
    EXPECT_EQ(edit("Edit14")->text(), "1");
    EXPECT_EQ(edit("Edit16")->text(), "12");
    EXPECT_EQ(edit("Edit1")->text(), "3");
    EXPECT_EQ(focus_name(), "Edit1");

    key(Qt::Key_Return);
    EXPECT_EQ(booked(12, "3"), 1);
    EXPECT_EQ(waiter_of(12, "3"), 1);
    EXPECT_EQ(booked(11, "3"), 0);
    EXPECT_EQ(ops->ctx.till.waiter_no, 1);
    EXPECT_EQ(ops->ctx.till.table_no, 12);
}

// A whole order: Enter moves waiter -> password (hidden) -> table ->
// article; each booking empties the entries for the next article; F9
// settles, and the table list shows the table free again.
TEST_F(WindowTest, LoginTableThreeArticlesAndTheBill) {
    EXPECT_EQ(focus_name(), "Edit14") << "the waiter entry has the focus at start";
    type("1");
    key(Qt::Key_Return);
    EXPECT_EQ(focus_name(), "Edit15");
    EXPECT_EQ(edit("Edit15")->echoMode(), QLineEdit::Password);
    type("1111");
    key(Qt::Key_Return);
    EXPECT_EQ(edit("Edit14")->text(), "1");
    EXPECT_EQ(focus_name(), "Edit16");
    EXPECT_TRUE(pages_visible());
    type("12");
    key(Qt::Key_Return);
    EXPECT_EQ(focus_name(), "Edit1");
    EXPECT_EQ(current_page(), "Beleg");

    for (const char* article : {"11", "20", "3"}) {
        type(article);
        key(Qt::Key_Return);
        EXPECT_EQ(edit("Edit1")->text(), "") << article;
        EXPECT_EQ(edit("Edit5")->text(), "") << article;
        EXPECT_EQ(edit("Edit2")->text(), "") << article;
        EXPECT_EQ(edit("Edit9")->text(), "1") << article;
        EXPECT_EQ(message_line(), "") << article;
    }
    settle();
    EXPECT_EQ(receipt_rows(), 3);
    EXPECT_EQ(edit("Edit17")->text(), "3");
    EXPECT_EQ(booked(12, "11") + booked(12, "20") + booked(12, "3"), 3);

    key(Qt::Key_F11);
    settle();
    EXPECT_EQ(current_page(), "Tische");
    EXPECT_EQ(table_status(12), "B");
    key(Qt::Key_F9);
    settle();
    relay.commit();
    EXPECT_EQ(relay.query_first("select status from tisch where tischnr = 12")->text("status"), "F");
    EXPECT_EQ(table_status(12), "F") << "the list follows the data under it";
}

// Refusals: shown beside the entries as well as in the trace, and nothing
// changes that the refusal is about.
TEST_F(WindowTest, RefusalsAreShownWhereTheWaiterLooks) {
    type("1");
    key(Qt::Key_Return);
    type("9999");
    key(Qt::Key_Return);
    EXPECT_EQ(message_line(), "Passwort falsch !");
    EXPECT_EQ(last_trace(), "Passwort falsch !");
    EXPECT_EQ(focus_name(), "Edit15");
    EXPECT_EQ(edit("Edit15")->selectedText(), "9999") << "the next try replaces it";
    EXPECT_FALSE(pages_visible());

    type("1111");
    key(Qt::Key_Return);
    EXPECT_EQ(message_line(), "");
    type("12");
    key(Qt::Key_Return);
    type("777");
    key(Qt::Key_Return);
    EXPECT_EQ(message_line(), to_qt("Artikel nicht vorhanden !"));
    EXPECT_EQ(edit("Edit1")->selectedText(), "777");
    EXPECT_EQ(booked(12, "777"), 0);
    type("abc");
    key(Qt::Key_Return);
    EXPECT_EQ(message_line(), to_qt("Artikel nicht vorhanden !"));
}

// Another waiter's table is refused and changes nothing on screen: the
// caption, the entry and the receipt stay those of the waiter's own table,
// and the next article is booked there.
TEST_F(WindowTest, ARefusedTableChangesNothingOnScreen) {
    tablet({"D;11;1;11;2"});
    log_in("1", "1111");
    type("12");
    key(Qt::Key_Return);
    type("3");
    key(Qt::Key_Return);
    const QString caption = window->findChild<QLabel*>("table_label")->text();
    EXPECT_EQ(caption, "Tisch 12");
    const QString receipt = edit("Edit4")->text();

    struct Case {
        const char* table;
        const char* refusal;
    } cases[] = {
        {"11", "Tisch gehört anderem Kellner !"},
        {"20", "Tisch gehört anderem Stammkellner !"},
        {"99", "falsche Tischnummer : 99"},
        {"x1", "falsche Tischnummer : x1"},
    };
    for (const auto& c : cases) {
        edit("Edit16")->setFocus();
        edit("Edit16")->selectAll();
        type(c.table);
        key(Qt::Key_Return);
        EXPECT_EQ(message_line(), to_qt(c.refusal)) << c.table;
        EXPECT_EQ(edit("Edit16")->text(), "12") << c.table;
        EXPECT_EQ(edit("Edit4")->text(), receipt) << c.table;
        EXPECT_EQ(receipt_rows(), 1) << c.table;
    }
    EXPECT_EQ(caption, window->findChild<QLabel*>("table_label")->text());
    edit("Edit1")->setFocus();
    type("4");
    key(Qt::Key_Return);
    EXPECT_EQ(booked(12, "4"), 1);
    EXPECT_EQ(booked(11, "4"), 0);
}

TEST_F(WindowTest, TheGuardAndThePrinterSwitch) {
    log_in("1", "1111");
    key(Qt::Key_F10);
    EXPECT_EQ(last_trace(), "Bitte zuerst Tisch anwählen!");
    EXPECT_EQ(message_line(), to_qt("Bitte zuerst Tisch anwählen!"));
    for (int k : {Qt::Key_F6, Qt::Key_F7, Qt::Key_F12}) {
        server->trace().forget_messages();
        key(k);
        EXPECT_EQ(server->trace().messages(), std::vector<std::string>{"Bitte zuerst Tisch anwählen!"}) << k;
    }
    for (int k : {Qt::Key_G, Qt::Key_B, Qt::Key_U, Qt::Key_A, Qt::Key_R, Qt::Key_M}) {
        server->trace().forget_messages();
        key(k, Qt::ControlModifier);
        EXPECT_EQ(server->trace().messages(), std::vector<std::string>{"Bitte zuerst Tisch anwählen!"}) << k;
    }

    auto* printer = window->findChild<QAction*>("printer_action");
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->text(), "Drucker ist ein");
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(printer->text(), "Drucker ist aus");
    EXPECT_EQ(server->settings().printer_on, "0");
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(printer->text(), "Drucker ist ein");
    EXPECT_EQ(server->settings().printer_on, "1");
}

// The work pages stay hidden until the first successful console login; a
// tablet job's login does not show them. After log out (F8) they are hidden
// again and the waiter entry has the focus.
TEST_F(WindowTest, WorkPagesAppearWithTheFirstConsoleLoginOnly) {
    EXPECT_FALSE(pages_visible());
    tablet({"D;11;1;11;2"});
    EXPECT_FALSE(pages_visible()) << "a tablet login is no console login";
    type("2");
    key(Qt::Key_Return);
    type("1111");
    key(Qt::Key_Return);
    EXPECT_FALSE(pages_visible());
    edit("Edit15")->clear();
    type("2222");
    key(Qt::Key_Return);
    EXPECT_TRUE(pages_visible());
    const QStringList expected = {"Beleg", "Tische", "Funkt1", "Split", "Funkt2", to_qt("Küche"), "Zahlart", to_qt("Gäste"), "Logbuch", "PDA"};
    EXPECT_EQ(page_captions(), expected);
    key(Qt::Key_F8);
    EXPECT_FALSE(pages_visible());
    EXPECT_EQ(focus_name(), "Edit14");
    EXPECT_EQ(edit("Edit14")->text(), "");
}

// A page brought to the front stays in front: keys in the article field do
// not flip it back; Ctrl+L switches between "Logbuch" and "Beleg".
TEST_F(WindowTest, PagesStayWhereTheWaiterPutThem) {
    log_in("1", "1111");
    type("12");
    key(Qt::Key_Return);
    key(Qt::Key_F11);
    EXPECT_EQ(current_page(), "Tische");
    edit("Edit1")->setFocus();
    window->findChild<QTabWidget*>("work_pages")->setCurrentIndex(0);
    type("11");
    key(Qt::Key_Return);
    EXPECT_EQ(current_page(), "Beleg");
    key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(current_page(), "Logbuch");
    type("1");
    EXPECT_EQ(current_page(), "Logbuch");
    key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(current_page(), "Beleg");
}

// A tablet booking on the console's own table shows on the console's
// receipt; what the waiter typed meanwhile stays.
TEST_F(WindowTest, TheConsolesReceiptFollowsTabletBookingsOnItsTable) {
    log_in("1", "1111");
    type("12");
    key(Qt::Key_Return);
    type("3");
    key(Qt::Key_Return);
    type("4");
    tablet({"D;12;2;11;1", "D;12;1;20;1"});
    settle();
    EXPECT_EQ(receipt_rows(), 3);
    EXPECT_EQ(edit("Edit17")->text(), "3");
    EXPECT_EQ(edit("Edit1")->text(), "4");
}

// Letters in number fields and overlong entries: refused with a German line,
// nothing booked anywhere, no crash.
TEST_F(WindowTest, BadInputIsRefusedCleanly) {
    type("abc");
    key(Qt::Key_Return);
    type("1111");
    key(Qt::Key_Return);
    EXPECT_EQ(message_line(), "Kellnernummer falsch !");
    edit("Edit14")->setFocus();
    edit("Edit14")->selectAll();
    type(QString(200, QLatin1Char('9')));
    EXPECT_LE(edit("Edit14")->text().size(), 100);
    edit("Edit14")->setText("1");
    key(Qt::Key_Return);
    type("1111");
    key(Qt::Key_Return);
    ASSERT_TRUE(pages_visible());
    type("12");
    key(Qt::Key_Return);
    edit("Edit9")->setFocus();
    edit("Edit9")->selectAll();
    type("zwei");
    key(Qt::Key_Return);
    type("11");
    key(Qt::Key_Return);
    EXPECT_EQ(message_line(), to_qt("Preis/Mengen-Eingabe ungültig !"));
    EXPECT_EQ(booked(12, "11"), 0);
    edit("Edit1")->setFocus();
    type(QString(200, QLatin1Char('x')));
    key(Qt::Key_Return);
    EXPECT_EQ(message_line(), to_qt("Artikel nicht vorhanden !"));
    relay.commit();
    EXPECT_EQ(relay.scalar("select count(*) anzahl from kasseb", {}, "anzahl"), 0);
}

}  // namespace

namespace {

// A long receipt: the booking of one more position adds one row to the grid
// (no reset, no re-layout of the others), and a page that is not in front
// is not read again until it comes to the front.
TEST_F(WindowTest, TheGridGrowsByTheBookedRowAndHiddenPagesWait) {
    log_in("1", "1111");
    type("12");
    key(Qt::Key_Return);
    type("3");
    key(Qt::Key_Return);
    relay.commit();
    const long long receipt = relay.query_first("select belegnr from tisch where tischnr = 12")->integer("belegnr");
    for (int posi = 2; posi <= 1250; ++posi)
        relay.execute(
            "insert into kasseb (kassenr, datum, belegnr, splittnr, bestellnr, posi, tischnr, artikelnummer, preis, epreis, "
            "menge, menged, mwst, kassierer, text, status, buart, ktext, zahlart, kueche) select kassenr, datum, belegnr, "
            "splittnr, bestellnr, :posi, tischnr, artikelnummer, preis, epreis, menge, menged, mwst, kassierer, text, "
            "status, buart, ktext, zahlart, kueche from kasseb where belegnr = :belegnr and posi = 1",
            {{"posi", posi}, {"belegnr", receipt}});
    relay.commit();
    edit("Edit16")->setFocus();
    edit("Edit16")->selectAll();
    type("12");
    key(Qt::Key_Return);
    ASSERT_EQ(receipt_rows(), 1250);

    auto* model = window->findChild<QTableView*>("receipt_grid")->model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    type("4");
    key(Qt::Key_Return);
    settle();
    EXPECT_EQ(receipt_rows(), 1251);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1250);
    EXPECT_EQ(inserted[0][2].toInt(), 1250);
    EXPECT_EQ(reset.size(), 0);

    key(Qt::Key_F11);
    EXPECT_EQ(table_status(11), "F");
    window->findChild<QTabWidget*>("work_pages")->setCurrentIndex(0);
    tablet({"D;11;1;11;2"});
    EXPECT_EQ(table_status(11), "F") << "the table list is not read while it is not in front";
    window->findChild<QTabWidget*>("work_pages")->setCurrentIndex(1);
    EXPECT_EQ(table_status(11), "B");
}

}  // namespace
