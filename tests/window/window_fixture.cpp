/*
 * Runs the real server, its operations and main window over the demo database of the base fixture,
 * with the demo station files written into the test directory. One QApplication serves every suite
 * in the process. Tests drive the window through whichever widget has the focus (type, key,
 * log_in) and push tablet messages through the second connection relay (tablet). They read results
 * back from widgets found by object name, or from the database through relay. settle runs pending
 * events after each step that changes the screen. TearDown drops window, operations and server in
 * the reverse of their creation order.
 */
#include "tests/window/window_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "tools/dev_data.h"

namespace tltest {

void WindowTest::SetUpTestSuite() {
    // Qt allows one QApplication per process, so a later suite reuses the one the first suite
    // created.
    if (QApplication::instance()) return;
    // The offscreen platform is set only when the variable is unset, so a display chosen in the
    // environment still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they are static to outlive this function.
    static int argc = 1;
    static char name[] = "window_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void WindowTest::SetUp() {
    DemoDatabaseTest::SetUp();
    // The base fixture's connection is closed before the server is started on the same directory.
    db.close();
    tl::devdata::write_demo_station_files(dir.path().string());
    server = std::make_unique<tl::Server>(dir.path(), clock, dialogs);
    ops = std::make_unique<tl::Operations>(*server);
    window = std::make_unique<tl::MainWindow>(*server, ops.get());
    ASSERT_FALSE(server->start().ended);
    window->apply_start();
    window->show();
    QApplication::setActiveWindow(window.get());
    // Keys go to QApplication::focusWidget, which is only set once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
    open_other(relay);
}

void WindowTest::TearDown() {
    relay.close();
    window->close();
    window.reset();
    ops.reset();
    server.reset();
}

void WindowTest::type(const QString& text) {
    // The focus widget is looked up again for each character, so when a field passes the focus on,
    // the next character goes to the new field, as it would from a keyboard.
    for (const QChar c : text) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr) << "no widget has the focus";
        QTest::keyClicks(w, QString(c));
    }
}

void WindowTest::key(int k, Qt::KeyboardModifiers modifiers) {
    QWidget* w = QApplication::focusWidget();
    // Unlike type, a missing focus widget does not fail: the key goes to the window itself.
    if (!w) w = window.get();
    QTest::keyClick(w, static_cast<Qt::Key>(k), modifiers);
}

void WindowTest::log_in(const QString& waiter, const QString& password) {
    type(waiter);
    key(Qt::Key_Return);
    type(password);
    key(Qt::Key_Return);
}

void WindowTest::settle() { QApplication::processEvents(); }

void WindowTest::tablet(std::initializer_list<std::string> messages) {
    // Each message gets its own jobid from the netjobid generator and is committed, so the
    // server's connection sees it when the queue runs.
    for (const auto& m : messages) {
        relay.execute("insert into netjob (jobid, puffer) values (:jobid, :puffer)",
                      {{"jobid", relay.generator("netjobid")}, {"puffer", m}});
        relay.commit();
    }
    // The queue runs once after all messages are committed, then pending refreshes are drained.
    server->tick_job_queue();
    settle();
}

QLineEdit* WindowTest::edit(const char* form_name) const {
    return window->findChild<QLineEdit*>(QString::fromLatin1(form_name));
}

bool WindowTest::pages_visible() const { return window->findChild<QTabWidget*>("work_pages")->isVisible(); }

QString WindowTest::current_page() const {
    auto* pages = window->findChild<QTabWidget*>("work_pages");
    return pages->tabText(pages->currentIndex());
}

QStringList WindowTest::page_captions() const {
    auto* pages = window->findChild<QTabWidget*>("work_pages");
    QStringList captions;
    for (int i = 0; i < pages->count(); ++i) captions << pages->tabText(i);
    return captions;
}

int WindowTest::receipt_rows() const { return window->findChild<QTableView*>("receipt_grid")->model()->rowCount(); }

QString WindowTest::table_status(int table) const {
    auto* grid = window->findChild<QTableWidget*>("table_grid");
    // The first column is matched as text, so table 12 matches the cell "12". The status column's
    // text is returned, or an empty string when no row matches.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == QString::number(table)) return grid->item(r, 1)->text();
    return {};
}

QString WindowTest::message_line() const {
    auto* line = window->findChild<QLabel*>("message_line");
    // A hidden line reads as empty even if it still holds a text.
    return line->isVisible() ? line->text() : QString();
}

QString WindowTest::focus_name() const {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

std::string WindowTest::last_trace() const {
    const auto& m = server->trace().messages();
    return m.empty() ? std::string() : m.back();
}

double WindowTest::booked(int table, const std::string& art) {
    // Committing ends relay's open transaction, so the query sees bookings the server has
    // committed since.
    relay.commit();
    return relay.scalar(
        "select sum(k.menge) anzahl from kasseb k join tisch t on t.belegnr = k.belegnr "
        "where t.tischnr = :tischnr and k.artikelnummer = :art and (k.status <> 'S' or k.status is null)",
        {{"tischnr", table}, {"art", art}}, "anzahl");
}

long long WindowTest::waiter_of(int table, const std::string& art) {
    relay.commit();
    auto row = relay.query_first(
        "select k.kassierer from kasseb k join tisch t on t.belegnr = k.belegnr "
        "where t.tischnr = :tischnr and k.artikelnummer = :art",
        {{"tischnr", table}, {"art", art}});
    // Only the first matching position is read. Without one, 0 is returned.
    return row ? std::stoll(row->text("kassierer")) : 0;
}

}  // namespace tltest
