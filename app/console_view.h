// The console part of the window: the login panel (waiter, password, table,
// receipt number, sum, positions, "Happy Hour"), the booking panel (article
// number, quantity, text, price, VAT, customer, discount, the action
// buttons), the refusal line, the work pages (app/work_pages.h), the
// hidden console menu with every key of the keyboard map, and the guard of
// the keys that need a selected table.
//
// A thin view: it takes the entries into the console records before an
// operation, forwards keys and buttons to the operations and renders the
// records after. It renders once per event-loop turn however many changes
// the operations report (a batch of tablet jobs reports none: its records
// are its own), right away after a key, and a work page only while it is in
// front. Enter moves on waiter -> password -> table -> article.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/work_pages.h"
#include "core/console_fields.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QWidget;

namespace tl {

class CashReport;
class Operations;
class Server;
struct ConsoleCaptions;

class ConsoleView final : public QObject {
public:
    // Builds the panels into `panel_parent` and the pages into `pages`; the
    // console menu and its keys belong to `window`.
    ConsoleView(Operations& ops, Server& server, QMainWindow* window, QWidget* panel_parent, QTabWidget* pages);
    ~ConsoleView() override;

    // Renders the console records now.
    void refresh();
    // Renders them once the event loop is idle again, once however often it
    // is asked before that.
    void schedule_refresh();
    // The captions of the station load (catalogue texts) on the controls.
    void apply_captions(const ConsoleCaptions& captions);
    // The 800 x 600 layout of the station switch: entry fields, labels and
    // buttons at font size 10, the discount label at 8, function buttons 40
    // high, the work pages and the grids at 8, narrower panels.
    void apply_compact_layout();
    // The focus into the waiter number, its text selected.
    void focus_waiter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_login_panel(QWidget* parent);
    void build_booking_panel(QWidget* parent);
    void build_pages();
    void build_menu(QMainWindow* window);
    QAction* add_action(const char* text, const QKeySequence& key, std::function<void()> handler);
    // Runs a console operation as one unit of work after the entry fields
    // were taken into the records. False when it wrote a trace line (a
    // refusal or a failure), which the refusal line then shows.
    bool run(const std::function<void()>& operation);
    void take_fields();
    bool guard();
    void log_out();
    void waiter_entered();
    void password_entered();
    void table_entered();
    void article_entered();
    void toggle_logbook();
    void show_page(const QString& caption);
    void page_changed(int index);
    void refresh_current_page();
    // The refusal line of the console panel and the status bar; empty hides it.
    void show_message(const QString& text);

    Operations& ops_;
    Server& server_;
    std::unique_ptr<CashReport> cash_report_;
    QWidget* panel_ = nullptr;
    QWidget* login_panel_ = nullptr;
    QWidget* booking_panel_ = nullptr;
    QTabWidget* pages_ = nullptr;
    std::vector<WorkPage> work_pages_;
    std::vector<bool> stale_;
    ReceiptPage receipt_;
    QLineEdit *edit14_ = nullptr, *edit15_ = nullptr, *edit16_ = nullptr;
    QLineEdit *edit1_ = nullptr, *edit2_ = nullptr, *edit5_ = nullptr, *edit9_ = nullptr;
    QLineEdit *edit3_ = nullptr, *edit4_ = nullptr, *edit17_ = nullptr;
    QLabel *table_label_ = nullptr, *vat_label_ = nullptr, *customer_label_ = nullptr, *discount_label_ = nullptr;
    QLabel *article_label_ = nullptr, *quantity_label_ = nullptr, *price_label_ = nullptr, *text_label_ = nullptr;
    QLabel *sum_label_ = nullptr, *receipt_label_ = nullptr, *positions_label_ = nullptr, *password_label_ = nullptr;
    QString vat_caption_ = QStringLiteral("MwSt =");
    QCheckBox* happy_box_ = nullptr;
    QLabel* message_line_ = nullptr;
    QStatusBar* status_bar_ = nullptr;
    // "buchen", "Storno F5", "schliessen", "anzeigen", "Beleg", "Rechnung",
    // "Bon", "Funktionen", and "schließen" (log out).
    std::vector<QPushButton*> action_buttons_;
    QPushButton* logout_button_ = nullptr;
    QAction* printer_action_ = nullptr;
    QMenu* menu_ = nullptr;
    // Every entry with its console field; the read-only ones only show theirs.
    std::vector<std::pair<QLineEdit*, std::string ConsoleFields::*>> entries_;
    QSet<QKeySequence> console_keys_;
    bool refreshing_ = false;
    bool refresh_pending_ = false;
    bool table_guard_shown_ = false;
    size_t trace_count_ = 0;  // trace lines written since start
};

}  // namespace tl
