/*
 * Builds the console side of the main window and keeps it in step with the console records of the
 * operations. entries_ pairs each line edit with a ConsoleFields member: take_fields copies
 * editable entry text into the records before an operation, and refresh writes every record back
 * afterwards. Keys reach the operations two ways: through the event filter on the entries (Enter,
 * Escape, F5, key release in the article entry) and through window-wide shortcuts on the hidden
 * menu. Each operation goes through run, which counts trace lines to decide whether a refusal is
 * shown. Change notifications are merged by schedule_refresh into one refresh per event-loop turn,
 * and a work page is redrawn through its stale_ flag only while it is in front.
 */
#include "app/console_view.h"

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/operations.h"
#include "app/qt_text.h"
#include "app/station_settings_loader.h"
#include "backoffice/cash_report.h"
#include "core/format.h"

namespace tl {

namespace {

// The refusal used by guard and by page_changed when a table-bound key or page is used while no
// table is selected.
constexpr const char* kNoTable = "Bitte zuerst Tisch anwählen!";

// Colour values of the login panel: normal and happy hour (orange).
const QColor kPanelNormal(0xCD, 0xC8, 0xA0);  // 10537421
const QColor kPanelHappy(0xFF, 0x80, 0x00);   // 33023

// An entry with its caption in a two-column grid; the entry carries its form
// name as object name.
QLineEdit* entry(QGridLayout* grid, int row, const char* caption, const char* name, QWidget* parent,
                 QLabel** label_out = nullptr) {
    // Both widgets are children of parent, so the Qt object tree deletes them. label_out hands
    // back the caption label so apply_captions can rename it later.
    auto* label = new QLabel(to_qt(caption), parent);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // Nothing a waiter types is longer; 200 characters of a stuck key are not
    // taken in.
    edit->setMaxLength(100);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    if (label_out) *label_out = label;
    return edit;
}

// Writing only on a difference keeps the cursor and selection of the entry the waiter is in, for
// example the selection made by focus_waiter, because setText resets both.
void set_text(QLineEdit* e, const std::string& value) {
    const QString q = to_qt(value);
    if (e->text() != q) e->setText(q);
}

}  // namespace

// Order matters: both panels must exist before build_pages, which puts their entries into
// entries_, and every widget must exist before the closing refresh renders the records.
ConsoleView::ConsoleView(Operations& ops, Server& server, QMainWindow* window, QWidget* panel_parent, QTabWidget* pages)
    : QObject(window),
      ops_(ops),
      server_(server),
      cash_report_(std::make_unique<CashReport>(ops.ctx, ops.printer)),
      pages_(pages) {
    panel_ = new QWidget(panel_parent);
    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(0, 0, 0, 0);
    message_line_ = new QLabel(panel_);
    message_line_->setObjectName(QStringLiteral("message_line"));
    message_line_->setWordWrap(true);
    message_line_->setStyleSheet(QStringLiteral("background: #c62828; color: white; font-weight: bold; padding: 4px"));
    // Stays hidden until show_message gets non-empty text.
    message_line_->hide();
    column->addWidget(message_line_);
    // statusBar creates a bar if the window had none, so status_bar_ is set here.
    status_bar_ = window->statusBar();
    build_login_panel(panel_);
    build_booking_panel(panel_);
    column->addStretch(1);
    // The panel is added only when the parent has a layout; otherwise it is just a child widget.
    if (panel_parent->layout()) panel_parent->layout()->addWidget(panel_);
    build_pages();
    build_menu(window);

    // run compares this counter before and after an operation to tell a refusal from a quiet
    // success.
    ops_.ctx.trace.add_listener([this](const std::string&) { ++trace_count_; });
    // Booking changes on the server can arrive in bursts; schedule_refresh merges them into one
    // render.
    server_.bookings().add_listener([this] { schedule_refresh(); });
    // The previous hook is chained rather than replaced, so any earlier listener still runs before
    // the console schedules its render.
    auto previous = ops_.ctx.hooks.changed;
    ops_.ctx.hooks.changed = [this, previous] {
        if (previous) previous();
        schedule_refresh();
    };
    // Initial render, so the panels match the records before the first event.
    refresh();
}

ConsoleView::~ConsoleView() = default;

void ConsoleView::build_login_panel(QWidget* parent) {
    login_panel_ = new QWidget(parent);
    login_panel_->setAutoFillBackground(true);
    login_panel_->setObjectName(QStringLiteral("login_panel"));
    auto* grid = new QGridLayout(login_panel_);
    edit14_ = entry(grid, 0, "Bearbeiter", "Edit14", login_panel_);
    edit15_ = entry(grid, 1, "Passwort", "Edit15", login_panel_, &password_label_);
    // The password entry shows echo characters; take_fields still reads its real text.
    edit15_->setEchoMode(QLineEdit::Password);
    edit16_ = entry(grid, 2, "Tisch-Nr", "Edit16", login_panel_, &table_label_);
    table_label_->setObjectName(QStringLiteral("table_label"));
    edit4_ = entry(grid, 3, "Beleg-Nr", "Edit4", login_panel_, &receipt_label_);
    edit3_ = entry(grid, 4, "Summe", "Edit3", login_panel_, &sum_label_);
    edit17_ = entry(grid, 5, "Positionen", "Edit17", login_panel_, &positions_label_);
    // These three only display records. take_fields skips read-only entries, so their text never
    // flows back into the records.
    for (QLineEdit* e : {edit4_, edit3_, edit17_}) {
        e->setReadOnly(true);
        // NoFocus keeps Tab and the Enter chain from landing on display-only entries.
        e->setFocusPolicy(Qt::NoFocus);
    }
    happy_box_ = new QCheckBox(to_qt("Happy Hour"), login_panel_);
    happy_box_->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(happy_box_, 6, 0, 1, 2);
    // clicked fires only on user action, not when refresh calls setChecked, so rendering never
    // re-runs set_happy_hour.
    connect(happy_box_, &QCheckBox::clicked, this, [this](bool on) { run([this, on] { ops_.booking.set_happy_hour(on); }); });
    // Enter and Escape in these entries are handled by eventFilter.
    for (QLineEdit* e : {edit14_, edit15_, edit16_}) e->installEventFilter(this);
    parent->layout()->addWidget(login_panel_);
}

void ConsoleView::build_booking_panel(QWidget* parent) {
    booking_panel_ = new QWidget(parent);
    booking_panel_->setObjectName(QStringLiteral("booking_panel"));
    auto* grid = new QGridLayout(booking_panel_);
    edit1_ = entry(grid, 0, "Artikel-Nr", "Edit1", booking_panel_, &article_label_);
    edit9_ = entry(grid, 1, "Menge", "Edit9", booking_panel_, &quantity_label_);
    edit5_ = entry(grid, 2, "Text", "Edit5", booking_panel_, &text_label_);
    edit2_ = entry(grid, 3, "Preis", "Edit2", booking_panel_, &price_label_);
    vat_label_ = new QLabel(booking_panel_);
    vat_label_->setObjectName(QStringLiteral("vat_label"));
    customer_label_ = new QLabel(booking_panel_);
    discount_label_ = new QLabel(booking_panel_);
    discount_label_->setObjectName(QStringLiteral("discount_label"));
    grid->addWidget(vat_label_, 4, 0, 1, 2);
    grid->addWidget(customer_label_, 5, 0, 1, 2);
    grid->addWidget(discount_label_, 6, 0, 1, 2);
    for (QLineEdit* e : {edit1_, edit9_, edit5_, edit2_}) e->installEventFilter(this);
    // textEdited fires only on typing, not when set_text writes the entry, so refresh does not
    // loop back into article_changed.
    connect(edit1_, &QLineEdit::textEdited, this, [this] {
        take_fields();
        ops_.booking.article_changed();
        refresh();
    });
    // The action buttons are shown but never enabled: their operations are
    // reached through the keys named in their hints.
    auto* buttons = new QGridLayout();
    // captions and keys are parallel by index: button i has caption i and hint i, for example i =
    // 1 gives "Storno F5" with hint F5.
    const char* captions[] = {"buchen", "Storno F5", "schliessen", "anzeigen", "Beleg", "Rechnung", "Bon", "Funktionen"};
    const char* keys[] = {"Enter", "F5", "F10", "F11", "", "F9", "Entf", ""};
    for (int i = 0; i < 8; ++i) {
        auto* b = new QPushButton(to_qt(captions[i]), booking_panel_);
        b->setEnabled(false);
        // An empty hint string gives no tooltip.
        if (*keys[i]) b->setToolTip(to_qt(keys[i]));
        // Two columns: i = 5 lands at row 2, column 1. Rows 0 to 3 are used, so the logout button
        // takes row 4.
        buttons->addWidget(b, i / 2, i % 2);
        action_buttons_.push_back(b);
    }
    // Unlike the eight action buttons, this one is enabled, by refresh, whenever the work pages
    // are visible.
    logout_button_ = new QPushButton(to_qt("schließen"), booking_panel_);
    logout_button_->setObjectName(QStringLiteral("logout_button"));
    logout_button_->setToolTip(to_qt("F8"));
    logout_button_->setFocusPolicy(Qt::NoFocus);
    connect(logout_button_, &QPushButton::clicked, this, [this] { log_out(); });
    buttons->addWidget(logout_button_, 4, 0, 1, 2);
    grid->addLayout(buttons, 7, 0, 1, 2);
    parent->layout()->addWidget(booking_panel_);
}

void ConsoleView::build_pages() {
    // Pages get run and show_page as callbacks, so their buttons take the same path as the console
    // keys: fields taken, trace checked, refresh.
    PageKit kit{ops_, server_, pages_, [this](std::function<void()> f) { return run(f); },
                [this](const QString& caption) { show_page(caption); }};
    // The receipt page is built first so that it is tab 0 and its entries edit18 and edit19 can
    // join entries_.
    receipt_ = build_receipt_page(kit);
    work_pages_ = {receipt_.page,           build_tables_page(kit), build_funkt1_page(kit), build_split_page(kit),
                   build_funkt2_page(kit),  build_kitchen_page(kit), build_payment_page(kit), build_guests_page(kit),
                   build_logbook_page(kit), build_pda_page(kit)};
    // Tab index equals the index into work_pages_ and stale_; show_page, page_changed and
    // refresh_current_page rely on this.
    for (const auto& p : work_pages_) pages_->addTab(p.widget, p.caption);
    // Every page starts stale, so its first showing draws it.
    stale_.assign(work_pages_.size(), true);
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) { page_changed(index); });
    receipt_.edit18->installEventFilter(this);
    // Pointer-to-member pairs let take_fields and refresh walk all twelve entries in one loop
    // each.
    entries_ = {{edit14_, &ConsoleFields::Edit14}, {edit15_, &ConsoleFields::Edit15}, {edit16_, &ConsoleFields::Edit16},
                {edit1_, &ConsoleFields::Edit1},   {edit2_, &ConsoleFields::Edit2},   {edit5_, &ConsoleFields::Edit5},
                {edit9_, &ConsoleFields::Edit9},   {edit3_, &ConsoleFields::Edit3},   {edit4_, &ConsoleFields::Edit4},
                {edit17_, &ConsoleFields::Edit17}, {receipt_.edit18, &ConsoleFields::Edit18},
                {receipt_.edit19, &ConsoleFields::Edit19}};
}

QAction* ConsoleView::add_action(const char* text, const QKeySequence& key, std::function<void()> handler) {
    auto* action = new QAction(to_qt(text), menu_);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // eventFilter checks this set on ShortcutOverride, so an entry does not keep a console key
        // for its own editing.
        console_keys_.insert(key);
    }
    // WindowShortcut makes the key work from any widget of the window, not only from the menu.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, std::move(handler));
    menu_->addAction(action);
    // The menu is never shown, so the action is also added to the window, which keeps its shortcut
    // active.
    menu_->parentWidget()->window()->addAction(action);
    return action;
}

// The console menu: every key of the keyboard map. Its entries work although
// the menu itself is not shown in the menu bar (only the help entry is).
void ConsoleView::build_menu(QMainWindow* window) {
    menu_ = new QMenu(to_qt("Funktionen"), window);
    menu_->setObjectName(QStringLiteral("console_menu"));
    window->menuBar()->addMenu(menu_)->setVisible(false);
    // Wraps an operation so that without a selected table it shows the refusal instead of running.
    auto guarded = [this](std::function<void()> f) {
        return [this, f] {
            if (guard()) run(f);
        };
    };
    const char* vat[] = {"MwSt A", "MwSt B", "MwSt C", "ohne MwSt"};
    // n runs 1 to 4 over F1 to F4; for example n = 3 binds F3 to vat_key(3) with caption "MwSt C".
    for (int n = 1; n <= 4; ++n)
        add_action(vat[n - 1], QKeySequence(Qt::Key_F1 + n - 1), [this, n] { run([this, n] { ops_.booking.vat_key(n); }); });
    add_action("Artikel anzeigen", QKeySequence(Qt::Key_F6), [this] {
        if (!guard()) return;
        // Focus is read at key time, before run. Only from the article entry does F6 first enter
        // the article and then look it up.
        const bool in_article = edit1_->hasFocus();
        run([this, in_article] {
            if (in_article) ops_.booking.article_enter(ArticleKey::f6);
            ops_.booking.lookup_key();
        });
    });
    // Without a table these keys show the refusal; with one they do nothing here.
    add_action("Menge", QKeySequence(Qt::Key_F7), [this] { guard(); });
    add_action("schließen", QKeySequence(Qt::Key_F8), [this] { log_out(); });
    add_action("Rechnung", QKeySequence(Qt::Key_F9), [this] { run([this] { ops_.settlement.rechnung(); }); });
    add_action("Tisch schliessen", QKeySequence(Qt::Key_F10), guarded([this] { ops_.tables.closing.close_receipt(); }));
    add_action("Tische anzeigen", QKeySequence(Qt::Key_F11), [this] { run([this] { ops_.tables.lists.show_tables(); }); });
    add_action("Küchenkommentar", QKeySequence(Qt::Key_F12), guarded([this] { ops_.tables.selection.kitchen_comment_page(); }));
    add_action("Text", QKeySequence(Qt::CTRL | Qt::Key_T), [this] {
        if (booking_panel_->isVisible()) guard();
    });
    add_action("Suchen", QKeySequence(Qt::CTRL | Qt::Key_A), [this] { guard(); });
    add_action("Rabatt", QKeySequence(Qt::CTRL | Qt::Key_R), [this] { guard(); });
    add_action("Menge minus eins", QKeySequence(Qt::CTRL | Qt::Key_M), guarded([this] { ops_.cancellation.minus_one(); }));
    // An empty key sequence sets no shortcut and adds nothing to console_keys_, so this entry is
    // reached only through the menu.
    add_action("STRG C Kunde", QKeySequence(), [this] { guard(); });
    // The lambda reads printer_action_ when triggered, by which time add_action has returned and
    // the member is set. The action text becomes whatever toggle_printer_on reports.
    printer_action_ = add_action("Drucker ist ein", QKeySequence(Qt::CTRL | Qt::Key_D), [this] {
        printer_action_->setText(to_qt(ops_.printer.toggle_printer_on()));
    });
    printer_action_->setObjectName(QStringLiteral("printer_action"));
    add_action("Eingabe löschen", QKeySequence(Qt::CTRL | Qt::Key_F8), [this] {
        run([this] { ops_.booking.clear_entries(); });
        // Focus is set after run, whose refresh has already emptied the entries.
        edit1_->setFocus();
    });
    add_action("Kassenlade öffnen", QKeySequence(Qt::CTRL | Qt::Key_F10), [this] { run([this] { ops_.printer.open_drawer(); }); });
    add_action("Storno", QKeySequence(Qt::CTRL | Qt::Key_F12), [this] { run([this] { ops_.cancellation.abort_receipt(); }); });
    add_action("Gastname", QKeySequence(Qt::CTRL | Qt::Key_G), guarded([this] { ops_.tables.selection.guest_name(); }));
    add_action("Einzelbon", QKeySequence(Qt::CTRL | Qt::Key_B), guarded([this] { ops_.settlement.print_selected_bill(); }));
    add_action("Sammelbon", QKeySequence(Qt::CTRL | Qt::Key_U), guarded([this] { ops_.print_collective_bill(); }));
    add_action("Logbuch", QKeySequence(Qt::CTRL | Qt::Key_L), [this] { toggle_logbook(); });
    add_action("Kellnerumsatz drucken", QKeySequence(Qt::CTRL | Qt::Key_K), [this] { run([this] { cash_report_->umsatzausgabe(); }); });
    add_action("Drucken Einzelpositionen", QKeySequence(Qt::CTRL | Qt::Key_E),
               [this] { run([this] { ops_.settlement.rechnung_einzelpositionen(); }); });
    add_action("Happy Hour ein/aus", QKeySequence(Qt::CTRL | Qt::Key_X), [this] { run([this] { ops_.booking.toggle_happy_hour(); }); });
    add_action("Bondruck", QKeySequence(Qt::Key_Delete), [this] {
        run([this] {
            ops_.ctx.dispatch.ebon_mode = false;
            ops_.order_round.send();
        });
    });
}

void ConsoleView::apply_captions(const ConsoleCaptions& c) {
    // An empty catalogue text leaves the built-in caption in place.
    auto caption = [](auto* widget, const std::string& text) {
        if (!text.empty()) widget->setText(to_qt(text));
    };
    caption(article_label_, c.label_article);
    caption(quantity_label_, c.label_quantity);
    caption(price_label_, c.label_price);
    caption(sum_label_, c.label_sum);
    caption(receipt_label_, c.label_receipt_no);
    caption(text_label_, c.label_text);
    caption(positions_label_, c.label_positions);
    caption(password_label_, c.label_password);
    if (!c.label_vat.empty()) vat_caption_ = to_qt(c.label_vat);
    // findChild returns null when the receipt page has no such control, and that caption is then
    // skipped.
    if (auto* l = receipt_.page.widget->findChild<QLabel*>(QStringLiteral("receipt_view_sum_label"))) caption(l, c.label_sum);
    if (auto* l = receipt_.page.widget->findChild<QLabel*>(QStringLiteral("receipt_view_receipt_label")))
        caption(l, c.label_receipt_no);
    if (auto* b = receipt_.page.widget->findChild<QPushButton*>(QStringLiteral("receipt_view_show"))) caption(b, c.button_show);
    // "buchen", "Storno F5", "schliessen", "anzeigen", "Beleg", "Rechnung", "Bon", "Funktionen"
    const std::string* buttons[] = {&c.button_book, &c.button_storno, &c.button_close, &c.button_show,
                                    &c.button_receipts, &c.button_bill, &c.button_ticket, &c.button_functions};
    // buttons has eight slots in the same order as action_buttons_, which build_booking_panel
    // fills with exactly eight.
    for (size_t i = 0; i < action_buttons_.size(); ++i) caption(action_buttons_[i], *buttons[i]);
    caption(logout_button_, c.button_close);
    for (QAction* a : menu_->actions()) {
        // Menu actions are found by shortcut because their texts can differ from the built-in
        // ones.
        if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_T)) caption(a, c.menu_text);
        if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_A)) caption(a, c.menu_search);
    }
    // The catalogue printer caption is applied only while the printer_on setting is "1".
    if (ops_.ctx.settings.printer_on == "1") caption(printer_action_, c.menu_printer);
    // The table label shows the table once one is selected.
    if (ops_.ctx.fields.table_caption.empty()) caption(table_label_, c.label_table);
    // A scheduled refresh lets several caption loads share one render.
    schedule_refresh();
}

void ConsoleView::apply_compact_layout() {
    QFont ten = panel_->font();
    ten.setPointSize(10);
    panel_->setFont(ten);
    // The fixed width goes on the parent that holds both panels, when there is one.
    if (panel_->parentWidget()) panel_->parentWidget()->setFixedWidth(200);
    QFont eight = discount_label_->font();
    eight.setPointSize(8);
    discount_label_->setFont(eight);
    pages_->setFont(eight);
    // Index 2 is the page from build_funkt1_page, by the order in build_pages.
    for (QPushButton* b : work_pages_[2].widget->findChildren<QPushButton*>()) b->setFixedHeight(40);
}

// Returns true when a table is selected. Otherwise it records the refusal through the context,
// shows it, and returns false.
bool ConsoleView::guard() {
    if (ops_.ctx.till.table_selected) return true;
    ops_.ctx.meldung(kNoTable);
    show_message(to_qt(kNoTable));
    return false;
}

bool ConsoleView::run(const std::function<void()>& operation) {
    take_fields();
    const size_t before = trace_count_;
    // The operation runs inside ops_.console, after the entries were taken into the records.
    ops_.console(operation);
    // Every console operation may change the tables under the table list.
    ops_.table_list_stale = true;
    // Example: the counter is 5 before and 6 after, so the operation wrote a line; it is not quiet
    // and the newest message is shown.
    const bool quiet = trace_count_ == before;
    // A quiet operation clears the line, so an old refusal disappears after the next success.
    show_message(quiet ? QString() : to_qt(ops_.ctx.trace.messages().back()));
    refresh();
    return quiet;
}

void ConsoleView::take_fields() {
    auto& f = ops_.ctx.fields;
    for (const auto& [edit, field] : entries_)
        if (!edit->isReadOnly()) f.*field = from_qt(edit->text());
}

bool ConsoleView::eventFilter(QObject* watched, QEvent* event) {
    // On key release the typed character is already in the entry. Returning false lets the entry
    // still handle the release.
    if (event->type() == QEvent::KeyRelease && watched == edit1_) {
        take_fields();
        ops_.booking.article_key_released();
        refresh();
        // If the operation hid the booking panel, the focus goes back to the waiter number.
        if (!ops_.ctx.fields.booking_panel_visible) focus_waiter();
        return false;
    }
    // The console's keys come before an entry's own use of them (Ctrl+A
    // selects all, Entf deletes a character): the entry does not claim them,
    // so the console menu gets them.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Keys not in the console map are left to the entry, for example plain letters.
        if (!console_keys_.contains(QKeySequence(k->keyCombination()))) return false;
        // Ignoring the override means the entry does not claim the key, so the shortcut system
        // triggers the menu action.
        event->ignore();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool escape = key == Qt::Key_Escape;
    if (watched == edit14_ && enter) waiter_entered();
    else if (watched == edit14_ && escape) run([this] { ops_.tables.waiter.waiter_escape(); });
    else if (watched == edit15_ && enter) password_entered();
    else if (watched == edit15_ && escape) run([this] { ops_.tables.waiter.password_escape(); });
    else if (watched == edit16_ && enter) table_entered();
    else if (watched == edit1_ && enter) article_entered();
    else if (watched == edit1_ && key == Qt::Key_F5) run([this] { ops_.booking.article_enter(ArticleKey::f5); });
    else if ((watched == edit9_ || watched == edit5_ || watched == edit2_) && enter) edit1_->setFocus();
    else if (watched == receipt_.edit18 && enter) run([this] { ops_.tables.view.show_receipt_number(); });
    else return false;
    // Only Enter and Escape are consumed. F5 in the article entry runs its operation and then
    // still reaches the entry, because both flags are false.
    return enter || escape;
}

void ConsoleView::show_message(const QString& text) {
    message_line_->setText(text);
    message_line_->setVisible(!text.isEmpty());
    // The status bar keeps the message for 15 seconds. Empty text leaves the status bar as it is
    // and only hides the refusal line.
    if (status_bar_ && !text.isEmpty()) status_bar_->showMessage(text, 15000);
}

void ConsoleView::log_out() {
    run([this] { ops_.tables.waiter.console_logout(); });
    // After logout the waiter number has focus, with its text selected for the next waiter.
    focus_waiter();
}

void ConsoleView::focus_waiter() {
    edit14_->setFocus();
    edit14_->selectAll();
}

// Enter after the waiter number: on to the password, which starts empty.
void ConsoleView::waiter_entered() {
    run([this] { ops_.tables.waiter.waiter_enter(); });
    if (ops_.ctx.fields.Edit14 != "D") edit15_->setFocus();
}

// Enter after the password: on to the table number when the waiter is in;
// a refused password stays selected, so the next try replaces it.
void ConsoleView::password_entered() {
    // Accepted means the login wrote no trace line.
    const bool accepted = run([this] { ops_.tables.waiter.login(); });
    if (accepted && ops_.ctx.fields.table_entry_visible) {
        edit16_->setFocus();
        edit16_->selectAll();
        return;
    }
    edit15_->setFocus();
    edit15_->selectAll();
}

// Enter after the table number: on to the article number when the table is
// accepted. A refused table changes nothing at the console: the table
// selected before stays selected, with its caption and entry, and the entry
// is selected for the next try.
void ConsoleView::table_entered() {
    auto& till = ops_.ctx.till;
    auto& f = ops_.ctx.fields;
    // The state before the attempt is saved so a refused table can be put back.
    const bool had_table = till.table_selected && till.selection_accepted;
    const long long table_before = till.table_no;
    const std::string caption_before = f.table_caption;
    run([this] { ops_.tables.selection.select_table(); });
    if (till.table_selected && till.selection_accepted) {
        edit1_->setFocus();
        return;
    }
    // Restores the earlier table as accepted, in case the refused selection overwrote it.
    if (had_table) {
        till.table_no = table_before;
        till.selection_accepted = true;
    }
    f.table_caption = caption_before;
    // Example: table 12 is selected and 99 is refused; table_no is 12 again and the entry shows
    // "12". With no earlier table the entry is emptied.
    f.Edit16 = had_table ? std::to_string(table_before) : "";
    // An immediate refresh shows the restored caption and entry before the focus moves.
    refresh();
    edit16_->setFocus();
    edit16_->selectAll();
}

// Enter in the article number: books. After a booking the article, text
// and price entries are empty for the next article (the quantity is back
// at 1); a refused article stays selected, so typing replaces it.
void ConsoleView::article_entered() {
    run([this] {
        ops_.booking.article_enter(ArticleKey::enter);
        // Clearing happens inside run, so that run's refresh already shows the emptied entries; a
        // refused article keeps its text.
        if (!ops_.booking.last_booking_written()) return;
        auto& f = ops_.ctx.fields;
        f.Edit1.clear();
        f.Edit2.clear();
        f.Edit5.clear();
    });
    edit1_->setFocus();
    edit1_->selectAll();
}

// Ctrl+L and "Logbuch anzeigen": the booking list, and back to the receipt.
void ConsoleView::toggle_logbook() {
    // Without visible work pages there is nothing to switch.
    if (!pages_->isVisible()) return;
    const bool shown = pages_->tabText(pages_->currentIndex()) == QStringLiteral("Logbuch");
    show_page(shown ? QStringLiteral("Beleg") : QStringLiteral("Logbuch"));
}

void ConsoleView::show_page(const QString& caption) {
    // The last page whose caption matches wins; with no match the current page stays.
    for (size_t i = 0; i < work_pages_.size(); ++i)
        if (work_pages_[i].caption == caption) pages_->setCurrentIndex(static_cast<int>(i));
}

void ConsoleView::page_changed(int index) {
    if (index < 0 || index >= static_cast<int>(work_pages_.size())) return;
    const WorkPage& page = work_pages_[index];
    // refreshing_ suppresses the refusal when refresh itself changes the page through a requested
    // show_page.
    if (page.needs_table && !ops_.ctx.till.table_selected && !refreshing_) {
        ops_.ctx.meldung(kNoTable);
        show_message(to_qt(kNoTable));
    }
    refresh_current_page();
}

void ConsoleView::refresh_current_page() {
    const int index = pages_->currentIndex();
    if (!pages_->isVisible() || index < 0 || index >= static_cast<int>(work_pages_.size())) return;
    // A page is drawn only if it is stale; it is marked fresh before drawing, so a nested call
    // does not draw it twice.
    if (!stale_[index]) return;
    stale_[index] = false;
    work_pages_[index].refresh();
}

void ConsoleView::schedule_refresh() {
    // Any further request before the timer fires is absorbed by this flag.
    if (refresh_pending_) return;
    refresh_pending_ = true;
    // A zero timer fires once the events already queued are handled.
    QTimer::singleShot(0, this, [this] {
        refresh_pending_ = false;
        // What the waiter typed since the last operation is the entries'
        // text; the records take it before they are shown again.
        if (!ops_.queue.running()) take_fields();
        refresh();
    });
}

void ConsoleView::refresh() {
    // refresh can re-enter through signals it triggers, such as currentChanged from show_page; the
    // flag stops the nested pass.
    if (refreshing_) return;
    // A batch of tablet jobs holds the records of its own in the context
    // (a message box of a job runs the event loop); the console's come back
    // at its end.
    if (ops_.queue.running()) {
        // Retries every 100 ms until the batch ends, through schedule_refresh so repeated retries
        // still merge.
        QTimer::singleShot(100, this, [this] { schedule_refresh(); });
        return;
    }
    // A stale console receipt is reloaded before rendering, and the table list is marked stale
    // with it.
    if (ops_.console_receipt_stale) {
        ops_.reload_console_receipt();
        ops_.table_list_stale = true;
    }
    refreshing_ = true;
    const auto& f = ops_.ctx.fields;
    const auto& till = ops_.ctx.till;
    for (const auto& [edit, field] : entries_) set_text(edit, f.*field);
    // The table entry stays visible while either the table step or the work pages are shown.
    edit16_->setVisible(f.table_entry_visible || f.work_pages_visible);
    table_label_->setVisible(edit16_->isVisible());
    if (!f.table_caption.empty()) table_label_->setText(to_qt(f.table_caption));
    booking_panel_->setVisible(f.booking_panel_visible);
    logout_button_->setEnabled(f.work_pages_visible);
    pages_->setVisible(f.work_pages_visible);
    // Any VAT class other than "1" is shown large and in red.
    const bool emphasised = till.vat_class != "1";
    vat_label_->setText(vat_caption_ + to_qt(" " + format_amount(till.vat_rate) + " %"));
    vat_label_->setStyleSheet(emphasised ? QStringLiteral("font-weight: bold; font-size: 14pt; color: red") : QString());
    customer_label_->setText(to_qt(f.customer_caption));
    customer_label_->setVisible(!f.customer_caption.empty());
    discount_label_->setText(to_qt(f.discount_caption));
    discount_label_->setVisible(!f.discount_caption.empty());
    happy_box_->setChecked(till.happy_hour);
    QPalette p = login_panel_->palette();
    p.setColor(QPalette::Window, till.happy_hour ? kPanelHappy : kPanelNormal);
    login_panel_->setPalette(p);
    for (auto& page : work_pages_)
        if (page.needs_table) page.widget->setEnabled(till.table_selected);
    // Every page is marked stale because the records may have changed; refresh_current_page
    // redraws only the front one, the rest on their next showing.
    std::fill(stale_.begin(), stale_.end(), true);
    // A page an operation brought to the front is a request, served once.
    if (!f.work_page.empty()) {
        show_page(to_qt(f.work_page));
        // Clearing the request after serving it stops the next refresh from pulling the page to
        // the front again.
        ops_.ctx.fields.work_page.clear();
    }
    // The flag is cleared before redrawing the front page, so that draw is not skipped as a nested
    // refresh.
    refreshing_ = false;
    refresh_current_page();
}

}  // namespace tl
