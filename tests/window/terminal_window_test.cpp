// The card terminal window: "D" and Enter in the waiter field shows it with
// its captions, tabs and buttons, and it shows the link state.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/qt_text.h"
#include "app/terminal_window.h"
#include "tests/window/window_fixture.h"

namespace {

using tltest::WindowTest;

// Searches the top-level widgets for the terminal window's object name and returns null while that
// window has not been created.
QWidget* terminal_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "TForm41") return w;
    return nullptr;
}

// Values placed in the terminal record before the window exists, the card type Edit5 and the print
// buffer, appear in it once D and Enter in the waiter field create and show it. Edit2, Edit3 and
// Edit7 are expected to hold values this test does not set.
TEST_F(WindowTest, DInTheWaiterFieldShowsTheCardTerminalWindow) {
    tl::install_terminal_window(*ops);
    ASSERT_EQ(terminal_window(), nullptr) << "created on first use";
    ops->ctx.terminal.Edit5 = "06";
    ops->ctx.terminal.druckpuffer = {"Summe EUR :   28,00"};
    type("D");
    key(Qt::Key_Return);
    settle();
    QWidget* w = terminal_window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "EC_Cash Testprogramm Version 20.20.12");

    QStringList labels, buttons, tabs;
    for (auto* l : w->findChildren<QLabel*>()) labels << l->text();
    for (auto* b : w->findChildren<QPushButton*>()) buttons << b->text();
    // Check box captions go into the label list, so the caption loop below checks them together
    // with the labels.
    for (auto* c : w->findChildren<QCheckBox*>()) labels << c->text();
    auto* tab = w->findChild<QTabWidget*>();
    ASSERT_NE(tab, nullptr);
    for (int i = 0; i < tab->count(); ++i) tabs << tab->tabText(i);
    for (const char* caption : {"IP-Adresse EC-Gerät", "Port EC-Gerät", "Zahlungsbetrag", "Belegnr", "Splittnr", "Trace-Number:",
                                "Card-Type:", "05 = Girocard, 06 = Mastercard,  10 = VISA", "Beleg-Nr.", "Trinkgeld:", "Result:",
                                "Kasse druckt Kundenbeleg", "logbuch aktiv"})
        EXPECT_TRUE(labels.contains(tl::to_qt(caption))) << caption;
    for (const char* caption : {"Connect", "Disconnect", "Registration", "Autorisation", "Storno", "End-Of-Day", "Diagnose", "Abbruch",
                                "Druckwiederholung", "Tipp", "drucken block", "drucken line", "Quittung senden", "send",
                                "TLV-Container", "Fehlermeldung", "clear", "start_job:"})
        EXPECT_TRUE(buttons.contains(tl::to_qt(caption))) << caption;
    EXPECT_EQ(tabs, (QStringList{"Bontext", "Trace", "Belege", "Sonderfunktionen"}));
    EXPECT_EQ(w->findChild<QLineEdit*>("Edit2")->text(), "5577");
    EXPECT_EQ(w->findChild<QLineEdit*>("Edit3")->text(), "1,00");
    EXPECT_EQ(w->findChild<QLineEdit*>("Edit5")->text(), "06");
    EXPECT_EQ(w->findChild<QLineEdit*>("Edit7")->text(), "1");
    // The first tab's page is the list widget itself, which shows the print buffer one line per
    // item.
    auto* buffer = qobject_cast<QListWidget*>(tab->widget(0));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->item(0)->text(), "Summe EUR :   28,00");

    // What the operator types goes into the record.
    QLineEdit* amount = w->findChild<QLineEdit*>("Edit3");
    // Selecting all first makes the typed text replace the 1,00 already shown; the record holds
    // the new value right after typing, without Enter.
    amount->setFocus();
    amount->selectAll();
    QTest::keyClicks(amount, "12,34");
    EXPECT_EQ(ops->ctx.terminal.Edit3, "12,34");
}

}  // namespace
