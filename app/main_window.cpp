/*
 * Builds the server window in three columns: a console panel fixed at 230 pixels, the work pages
 * (hidden at first but keeping their place), and a status area between 250 and 460 pixels wide.
 * The window stays in step with the Server. Two one-second timers drive the server's job queue and
 * its service results. The trace's listener only schedules a list update, which runs on the next
 * event-loop turn. apply_start fills the labels once start-up has set them, apply_station_load
 * applies captions and the compact layout, and each window activation reloads the station
 * settings. Closing stops both timers before server_.finish runs, and does so only once.
 */
#include "app/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/console_view.h"
#include "app/operations.h"
#include "app/qt_text.h"
#include "app/server.h"

namespace tl {

namespace {

// Creates a label owned by parent, so Qt deletes it together with its parent.
QLabel* label(const std::string& text, QWidget* parent) { return new QLabel(to_qt(text), parent); }

}  // namespace

// Without operations no ConsoleView is made, so console_ stays null; apply_start and
// apply_station_load check it before each use.
MainWindow::MainWindow(Server& server, Operations* operations) : server_(server) {
    setWindowTitle(to_qt(server_.window_title()));
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(6, 6, 6, 6);
    auto* console_panel = new QWidget(central);
    auto* console_layout = new QVBoxLayout(console_panel);
    console_layout->setContentsMargins(0, 0, 0, 0);
    console_panel->setFixedWidth(230);
    row->addWidget(console_panel);

    work_pages_ = new QTabWidget(central);
    work_pages_->setObjectName(QStringLiteral("work_pages"));
    work_pages_->setUsesScrollButtons(true);
    // Ten page captions fit the tab row at 1024 pixels of screen.
    work_pages_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 6px; min-width: 0px; }"));
    // Hidden until a console login, the work area keeps its place, so the
    // panels do not move when it appears.
    QSizePolicy keep = work_pages_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    work_pages_->setSizePolicy(keep);
    work_pages_->hide();
    // The work pages get stretch 3 against the status area's 2, so they take three fifths of the
    // room beside the fixed console panel, within the status area's width limits.
    row->addWidget(work_pages_, 3);

    status_area_ = new QWidget(central);
    auto* status = new QVBoxLayout(status_area_);
    title_label_ = label(server_.title_label(), status_area_);
    QFont bold = title_label_->font();
    bold.setBold(true);
    title_label_->setFont(bold);
    title_label_->setWordWrap(true);
    status->addWidget(title_label_);
    status->addWidget(label("IP-Adresse Server:", status_area_));
    ip_label_ = label("", status_area_);
    QFont big = ip_label_->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    ip_label_->setFont(big);
    status->addWidget(ip_label_);
    status->addWidget(label("(wird am Mobilgerät eingegeben)", status_area_));
    tse_label_ = label("TSE ist aktiv", status_area_);
    tse_label_->setStyleSheet(QStringLiteral("color: green; font-weight: bold"));
    tse_label_->hide();
    status->addWidget(tse_label_);

    status_pages_ = new QTabWidget(status_area_);
    auto* trace_page = new QWidget(status_pages_);
    auto* trace_layout = new QVBoxLayout(trace_page);
    trace_list_ = new QListWidget(trace_page);
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setFixedPitch(true);
    trace_list_->setFont(courier);
    trace_list_->setObjectName(QStringLiteral("trace_list"));
    trace_list_->setWordWrap(true);
    trace_list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    trace_list_->setUniformItemSizes(false);
    trace_layout->addWidget(trace_list_, 1);
    help_memo_ = new QPlainTextEdit(trace_page);
    help_memo_->setReadOnly(true);
    help_memo_->setFont(courier);
    help_memo_->hide();
    trace_layout->addWidget(help_memo_, 1);
    info_memo_ = new QTextEdit(trace_page);
    info_memo_->setReadOnly(true);
    info_memo_->hide();
    trace_layout->addWidget(info_memo_);
    auto* buttons = new QHBoxLayout;
    auto* clear = new QPushButton(to_qt("clear"), trace_page);
    trace_switch_ = new QCheckBox(to_qt("Trace"), trace_page);
    logfile_switch_ = new QCheckBox(to_qt("Logfile"), trace_page);
    buttons->addWidget(clear);
    buttons->addWidget(trace_switch_);
    buttons->addWidget(logfile_switch_);
    buttons->addStretch(1);
    trace_layout->addLayout(buttons);
    status_pages_->addTab(trace_page, to_qt("Trace"));
    status->addWidget(status_pages_, 1);
    // Between 250 and 460 pixels: at 1024 pixels of screen the work pages
    // keep their room; trace lines and the title wrap rather than being cut.
    status_area_->setMinimumWidth(250);
    status_area_->setMaximumWidth(460);
    row->addWidget(status_area_, 2);
    setCentralWidget(central);

    // Both the server's trace and the list are emptied. Emptying only the list would make the next
    // sync_trace find zero shown lines and rebuild the list from the trace.
    connect(clear, &QPushButton::clicked, this, [this] {
        server_.trace().clear();
        trace_list_->clear();
    });
    // The switches only set the server's flags; Operations::poll_job_queue copies them into the
    // queue on its next tick.
    connect(trace_switch_, &QCheckBox::toggled, this, [this](bool on) { server_.trace_switch = on; });
    connect(logfile_switch_, &QCheckBox::toggled, this, [this](bool on) { server_.logfile_switch = on; });

    help_action_ = menuBar()->addAction(QString());
    help_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    // As an application-wide shortcut, Ctrl+H toggles the help memo even while another window of
    // the application has focus.
    help_action_->setShortcutContext(Qt::ApplicationShortcut);
    connect(help_action_, &QAction::triggered, this, [this] { toggle_help(); });
    // The listener runs once for each trace line written, so it only schedules a sync instead of
    // touching the list itself.
    server_.trace().add_listener([this](const std::string&) { schedule_trace_sync(); });

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(1000);
    // Each timer fires every 1000 ms into the server; closeEvent stops both before the server
    // finishes.
    connect(timer1_, &QTimer::timeout, this, [this] { server_.tick_job_queue(); });
    timer1_->start();
    service_timer_ = new QTimer(this);
    service_timer_->setInterval(1000);
    connect(service_timer_, &QTimer::timeout, this, [this] { server_.tick_service_results(); });
    service_timer_->start();

    statusBar();
    if (operations) console_ = new ConsoleView(*operations, server_, this, console_panel, work_pages_);
    // The work area is as wide as its row of page captions.
    work_pages_->setMinimumWidth(work_pages_->tabBar()->sizeHint().width() + 8);
    resize(1280, 800);
}

// Rereads everything from the server, because the title, IP address, TSE state and info lines are
// only set after start-up. It then syncs the trace at once and applies the last station load
// again.
void MainWindow::apply_start() {
    setWindowTitle(to_qt(server_.window_title()));
    title_label_->setText(to_qt(server_.title_label()));
    ip_label_->setText(to_qt(server_.ip_address()));
    tse_label_->setVisible(server_.tse_active());
    // Shows the first status page, the trace.
    status_pages_->setCurrentIndex(0);
    info_memo_->clear();
    // Each info line is HTML-escaped before it is wrapped in the green span, so a "<" in a line
    // shows as text rather than being read as markup.
    for (const auto& line : server_.info_lines())
        info_memo_->append(QStringLiteral("<span style=\"color:green\">%1</span>").arg(to_qt(line).toHtmlEscaped()));
    sync_trace();
    apply_station_load(server_.last_station_load());
    if (console_) console_->focus_waiter();
}

void MainWindow::apply_station_load(const StationLoad& load) {
    // A load without captions changes nothing: the menu text, the help memo and the layout stay as
    // they were.
    if (!load.captions_set) return;
    // The help entry is the one entry of the menu bar; without a catalogue
    // text it still says what it does.
    help_action_->setText(to_qt(load.captions.help_menu.empty() ? std::string("Strg H = Hilfe") : load.captions.help_menu));
    if (console_) console_->apply_captions(load.captions);
    QStringList help;
    for (const auto& l : load.captions.help_lines) help << to_qt(l);
    help_memo_->setPlainText(help.join(QLatin1Char('\n')));
    // The compact layout shrinks the window to 800 by 600, fixes the status area at 330 pixels and
    // lets ConsoleView compact its own part.
    if (server_.settings().compact_layout) {
        resize(800, 600);
        status_area_->setFixedWidth(330);
        // At 800 pixels the page captions scroll in their row.
        work_pages_->setMinimumWidth(0);
        if (console_) console_->apply_compact_layout();
    }
}

// On each activation, while the server runs and before the window has closed, the station settings
// are reloaded from the server and applied, so the window reflects them as they stand at that
// moment.
bool MainWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && server_.running() && !ended_)
        apply_station_load(server_.reload_station_settings());
    return QMainWindow::event(e);
}

// ended_ makes the end steps run once even if a close arrives again. The timers stop first, so no
// tick reaches the server once finish has begun.
void MainWindow::closeEvent(QCloseEvent* e) {
    if (!ended_) {
        ended_ = true;
        timer1_->stop();
        service_timer_->stop();
        server_.finish();
    }
    e->accept();
}

// However many lines arrive before the event loop runs again, only one zero-delay timer is pending
// and one sync_trace runs. The flag is cleared before syncing, so lines written during the sync
// schedule another one.
void MainWindow::schedule_trace_sync() {
    if (trace_sync_pending_) return;
    trace_sync_pending_ = true;
    QTimer::singleShot(0, this, [this] {
        trace_sync_pending_ = false;
        sync_trace();
    });
}

// The trace keeps its newest line at index 0, and the list mirrors that order. If the list's top
// item is now found at index size minus shown, the lines before it are new, and they are inserted
// at the top oldest first. Example: 3 shown, 5 in the trace, item 0 equals lines[2]; lines[1] and
// then lines[0] are inserted, so lines[0] ends on top.
void MainWindow::sync_trace() {
    const auto& lines = server_.trace().lines();
    const size_t shown = static_cast<size_t>(trace_list_->count());
    // The lines added since the last look are on top, unless the list was
    // emptied in between.
    if (shown > 0 && lines.size() > shown && trace_list_->item(0)->text() == to_qt(lines[lines.size() - shown])) {
        for (size_t i = lines.size() - shown; i-- > 0;) trace_list_->insertItem(0, to_qt(lines[i]));
        return;
    }
    // The same count and the same top line mean nothing changed; any other case rebuilds the list
    // in full from the trace.
    if (shown == lines.size() && (shown == 0 || trace_list_->item(0)->text() == to_qt(lines.front()))) return;
    trace_list_->clear();
    for (const auto& l : lines) trace_list_->addItem(to_qt(l));
}

// When the memo is shown, raise puts it above its sibling widgets.
void MainWindow::toggle_help() {
    help_memo_->setVisible(!help_memo_->isVisible());
    if (help_memo_->isVisible()) help_memo_->raise();
}

}  // namespace tl
