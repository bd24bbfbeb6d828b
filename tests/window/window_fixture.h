// The window as a waiter meets it: the real server over a fresh demo
// database with the demo station files, its operations and its main window,
// shown on the offscreen platform (or on the display of QT_QPA_PLATFORM when
// set, such as an Xvfb server). Keys go to the widget that has the focus,
// as a keyboard would send them; tablet messages are queued by a second
// attachment, as the relay does, and run by the window's job poll.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <memory>

#include "app/main_window.h"
#include "app/operations.h"
#include "app/server.h"
#include "tests/support/fixture.h"

namespace tltest {

class WindowTest : public DemoDatabaseTest {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Types `text` into the widget that has the focus, key by key.
    void type(const QString& text);
    // One key (with modifiers) to the widget that has the focus.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Waiter number, Enter, password, Enter, as a waiter logs in.
    void log_in(const QString& waiter, const QString& password);
    // Lets the event loop run the pending refreshes.
    void settle();
    // Queues tablet messages and runs the job poll once.
    void tablet(std::initializer_list<std::string> messages);

    QLineEdit* edit(const char* form_name) const;
    // The work pages: visible, the caption in front, all captions in order.
    bool pages_visible() const;
    QString current_page() const;
    QStringList page_captions() const;
    // Rows of the receipt grid and the texts of the table list's first column
    // and status column, as shown.
    int receipt_rows() const;
    QString table_status(int table) const;
    // The refusal line beside the entries.
    QString message_line() const;
    QString focus_name() const;
    // The newest trace message (without its time stamp).
    std::string last_trace() const;
    // Quantity of article `art` on the open receipt of `table`, and the
    // waiter of its positions, as another program sees them.
    double booked(int table, const std::string& art);
    long long waiter_of(int table, const std::string& art);

    tl::FixedClock clock;
    tl::ScriptedDialogs dialogs;
    std::unique_ptr<tl::Server> server;
    std::unique_ptr<tl::Operations> ops;
    std::unique_ptr<tl::MainWindow> window;
    db::Database relay;
};

}  // namespace tltest
