/*
 * Carries out waiter login, table selection and opening, the receipt view and its totals, receipt
 * closing and table freeing, and the table lists with their next reservations, working through
 * ctx_.db on the tisch, kasseb, kellner, abbild and tischres tables and writing into ctx_.fields
 * and ctx_.till. current_table_ caches the tisch row read last; read_table refreshes it, and
 * show_view_totals reads it again when till.table_no has moved on. select_table fills TillState
 * from that row before calling show_receipt. show_booked_position then patches the view in place
 * for as long as its remembered basis still matches. close_receipt settles the current split and
 * frees the table once no open position remains.
 */
#include "ledger/tables.h"

#include <algorithm>

#include "catalogue/catalogue.h"
#include "core/format.h"
#include "db/database.h"
#include "ledger/position_row.h"
#include "ledger/vat.h"

namespace tl {

namespace {

// When the password field holds exactly this text, login looks the waiter up by the schloss column
// using Edit14 and skips the password comparison.
constexpr const char* kLockText = "riegelx59";
constexpr const char* kNoTable = "Bitte zuerst Tisch anwählen!";

// Sums the open positions of a receipt. A position counts when it is not cancelled (status 'S')
// and is either unsettled (abgerechnet not 'X') or of booking kind 'T'; a null status or a null
// abgerechnet counts as open.
constexpr const char* kOpenSum =
    "select sum(preis) preis from kasseb where belegnr = :belegnr and (status <> 'S' or status is null) and "
    "((abgerechnet <> 'X' or abgerechnet is null) or (buart = 'T'))";
// Applies the same filter as kOpenSum, limited to a single order round bestellnr.
constexpr const char* kOpenOrderSum =
    "select sum(preis) preis from kasseb where belegnr = :belegnr and (status <> 'S' or status is null) and "
    "((abgerechnet <> 'X' or abgerechnet is null) or (buart = 'T')) and (bestellnr = :bestellnr)";

// Copies only the tisch columns that TableRecord holds; every other column of the select * row is
// ignored.
TableRecord table_record(const db::Row& r) {
    TableRecord t;
    t.tischnr = r.integer("tischnr");
    t.status = r.text("status");
    t.kellnernr = r.integer("kellnernr");
    t.skellner = r.integer("skellner");
    t.belegnr = r.integer("belegnr");
    t.summe = r.number("summe");
    t.bestellnr = r.integer("bestellnr");
    t.statust = r.text("statust");
    t.gastname = r.text("gastname");
    t.mwst = r.integer("mwst");
    t.rabatt = r.number("rabatt");
    return t;
}

// The time of day of a reservation is stored on 30.12.1899.
DateTime time_of_day(const DateTime& t) { return DateTime{Date{1899, 12, 30}, t.hour, t.minute, t.second}; }

// Writes hour and minute with two digits each and drops the seconds, so 9:05 gives "09:05". The
// 8-byte buffer holds the five characters plus the terminator.
std::string hh_mm(const DateTime& t) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour, t.minute);
    return buf;
}

}  // namespace

// Enter in the waiter-number field clears the password. The value "D" also calls
// on_terminal_window, but only when a handler is set.
void Tables::waiter_enter() {
    ctx_.fields.Edit15.clear();
    if (ctx_.fields.Edit14 == "D" && on_terminal_window) on_terminal_window();
    ctx_.changed();
}

void Tables::waiter_escape() {
    auto& f = ctx_.fields;
    f.Edit15.clear();
    f.Edit16.clear();
    f.booking_panel_visible = false;
    f.work_pages_visible = false;
    ctx_.changed();
}

void Tables::password_escape() {
    ctx_.fields.Edit15.clear();
    ctx_.changed();
}

// Two lookup paths exist: with the lock text the waiter is found by schloss, and otherwise Edit14
// must parse as a number and the password must match. A blocked waiter (status "G") is then
// refused on either path.
void Tables::login() {
    auto& f = ctx_.fields;
    const bool lock = f.Edit15 == kLockText;
    std::optional<db::Row> waiter;
    if (lock) {
        waiter = ctx_.db.query_first("select * from kellner where schloss = :schloss", {{"schloss", f.Edit14}});
    } else {
        // A waiter number that is no number cannot name a waiter.
        const auto number = parse_integer(f.Edit14);
        if (number)
            waiter = ctx_.db.query_first("select * from kellner where kellnernr = :kellnernr", {{"kellnernr", *number}});
    }
    if (!waiter) {
        ctx_.meldung("Kellnernummer falsch !");
        return;
    }
    // The password must equal the passwort column exactly; the lock path never compares it.
    if (!lock && f.Edit15 != waiter->text("passwort")) {
        ctx_.meldung("Passwort falsch !");
        return;
    }
    if (waiter->text("status") == "G") {
        ctx_.meldung("Kellner gesperrt !");
        return;
    }
    auto& till = ctx_.till;
    // On the lock path Edit14 held the schloss value. Replacing it with the waiter number matters
    // because table_list(TableList::own) below parses Edit14 as the waiter number.
    if (lock) f.Edit14 = std::to_string(waiter->integer("kellnernr"));
    till.waiter_no = waiter->integer("kellnernr");
    till.waiter_name = waiter->text("name");
    till.storno_level = static_cast<int>(waiter->integer("stornostufe"));

    f.work_pages_visible = true;
    f.table_entry_visible = true;
    f.work_page = "PDA";
    table_list(TableList::own);
    ctx_.changed();
}

// A miss resets the cache, so show_view_totals tries the read again on its next call.
std::optional<TableRecord> Tables::read_table() {
    auto row = ctx_.db.query_first("select * from tisch where gruppennr = :gruppennr and tischnr = :tischnr",
                                   {{"gruppennr", ctx_.settings.table_group}, {"tischnr", ctx_.till.table_no}});
    if (!row) {
        current_table_.reset();
        return std::nullopt;
    }
    current_table_ = table_record(*row);
    return current_table_;
}

void Tables::select_table() {
    auto& f = ctx_.fields;
    auto& till = ctx_.till;
    auto& s = ctx_.settings;
    const auto number = parse_integer(f.Edit16);
    // The number is not stored on a parse failure, so till.table_no keeps the previously selected
    // table.
    if (!number) {
        ctx_.meldung("falsche Tischnummer : " + f.Edit16);
        till.selection_failed = true;
        till.selection_accepted = false;
        return;
    }
    till.table_no = *number;
    const std::string& label = s.table_label.empty() ? catalogue_text(1263) : s.table_label;
    f.table_caption = label + " " + std::to_string(till.table_no);

    const auto table = read_table();
    if (!table) {
        ctx_.meldung("falsche Tischnummer : " + f.Edit16);
        till.selection_failed = true;
        till.selection_accepted = false;
        return;
    }
    // Reset only after the row exists; a refusal below sets it again.
    till.table_refused = false;
    // A regular waiter other than this one refuses the table unless this waiter is the one serving
    // it; foreign_tables does not lift this rule.
    if (table->skellner != 0 && table->skellner != till.waiter_no && table->kellnernr != till.waiter_no) {
        ctx_.meldung("Tisch gehört anderem Stammkellner !");
        till.table_refused = true;
        till.selection_failed = true;
        till.selection_accepted = false;
        return;
    }
    // A table that is not free and is served by another waiter is accepted only when the station
    // allows foreign tables.
    if (table->status != "F" && table->kellnernr != till.waiter_no && !s.foreign_tables) {
        till.selection_failed = true;
        till.table_refused = true;
        till.selection_accepted = false;
        ctx_.meldung("Tisch gehört anderem Kellner !");
        return;
    }

    till.table_selected = true;
    till.selection_accepted = true;
    f.Edit2.clear();
    f.Edit3.clear();
    f.Edit4.clear();
    f.Edit18.clear();
    f.Edit5.clear();
    f.Edit17.clear();
    f.Edit19.clear();

    till.receipt_no = table->belegnr;
    till.guest_name = table->gastname;
    f.Edit4 = std::to_string(till.receipt_no);
    f.Edit18 = f.Edit4;
    f.Edit3 = format_amount(table->summe);
    till.shown_sum = f.Edit3;

    // statust "0" continues round bestellnr; "1" moves on to the next round, so bestellnr 2 gives
    // order_no 3 with order_open false.
    till.order_no = table->bestellnr;
    till.order_open = table->statust == "0";
    if (table->statust == "1") ++till.order_no;

    // With use_table_waiter the table's waiter name is looked up; an unknown number leaves the
    // name empty.
    till.table_waiter_no = table->kellnernr;
    if (s.use_table_waiter) {
        auto w = ctx_.db.query_first("select name from kellner where kellnernr = :kellnernr",
                                     {{"kellnernr", till.table_waiter_no}});
        till.table_waiter_name = w ? w->text("name") : "";
    }

    till.vat_manual = false;
    // Keys outside 1 to 3 leave the current VAT settings in place.
    if (table->mwst >= 1 && table->mwst <= 3) apply_vat_key(ctx_, static_cast<int>(table->mwst));

    if (s.table_discount) {
        till.discount_percent = table->rabatt;
        // The caption stays empty when the stored discount is 0.
        f.discount_caption = till.discount_percent != 0 ? format_amount(till.discount_percent) + " % Rabatt" : "";
    }

    // show_receipt relies on receipt_no, order_no and order_open, all set above.
    show_receipt();
    f.work_page = "Beleg";
    f.booking_panel_visible = true;
    ctx_.changed();
}

void Tables::open_table() {
    auto& till = ctx_.till;
    auto& f = ctx_.fields;
    auto& db = ctx_.db;
    till.guest_name.clear();
    if (ctx_.settings.use_table_waiter) {
        till.table_waiter_no = till.waiter_no;
        till.table_waiter_name = till.waiter_name;
    }
    // The generator gives a new receipt number. The table restarts with sum 0 and order round 1,
    // and the round is open.
    till.receipt_no = db.generator("belegnr");
    f.Edit4 = std::to_string(till.receipt_no);
    f.Edit18 = f.Edit4;
    db.execute("update tisch set status = 'B', kellnernr = :kellnernr, summe = 0, belegnr = :belegnr, bestellnr = "
               ":bestellnr, statust = :statust where tischnr = :tischnr",
               {{"kellnernr", till.waiter_no},
                {"belegnr", till.receipt_no},
                {"bestellnr", 1},
                {"statust", "0"},
                {"tischnr", till.table_no}});
    till.order_no = 1;
    till.order_open = true;
    // The two updates are committed together; both select the table by tischnr alone, without the
    // station's group.
    db.execute("update abbild set status = 'B' where tischnr = :tischnr", {{"tischnr", till.table_no}});
    db.commit();
}

namespace {

// The columns of the receipt view, from the open positions of a receipt.
constexpr const char* kViewColumns =
    "select posi, status, artikelnummer, text, epreis, menge, preis, kueche, ktext, buart, zahlart, bestellnr, "
    "splittnr from kasseb ";
constexpr const char* kOpenFilter =
    "where belegnr = :belegnr and (status <> 'S' or status is null) and ((abgerechnet <> 'X' or abgerechnet is "
    "null) or (buart = 'T')) ";

// Copies the columns named in kViewColumns into one view row.
ReceiptViewRow view_row(const db::Row& r) {
    ReceiptViewRow v;
    v.posi = r.integer("posi");
    v.status = r.text("status");
    v.artikelnummer = r.text("artikelnummer");
    v.text = r.text("text");
    v.epreis = r.number("epreis");
    v.menge = r.number("menge");
    v.preis = r.number("preis");
    v.kueche = r.text("kueche");
    v.ktext = r.text("ktext");
    v.buart = r.text("buart");
    v.zahlart = r.text("zahlart");
    v.bestellnr = r.integer("bestellnr");
    v.splittnr = r.integer("splittnr");
    return v;
}

}  // namespace

// The view lists every open position of the receipt in posi order. The sum, however, covers only
// the current order round while order_open is set, and the whole receipt otherwise.
// receipt_view_basis records what the view and sum stand for, which show_booked_position checks.
void Tables::show_receipt() {
    auto& till = ctx_.till;
    auto& f = ctx_.fields;
    auto& db = ctx_.db;
    const auto rows = db.query(std::string(kViewColumns) + kOpenFilter + "order by posi", {{"belegnr", till.receipt_no}});
    f.receipt_view.clear();
    f.receipt_view.reserve(rows.size());
    for (const auto& r : rows) f.receipt_view.push_back(view_row(r));
    const double sum = till.order_open
                           ? db.scalar(kOpenOrderSum, {{"belegnr", till.receipt_no}, {"bestellnr", till.order_no}}, "preis")
                           : db.scalar(kOpenSum, {{"belegnr", till.receipt_no}}, "preis");
    f.receipt_view_basis = {till.receipt_no, till.order_no, till.order_open, sum};
    show_view_totals(sum);
}

// Falls back to a full rebuild unless the view was built for this receipt as a round-only sum for
// the same round, and that round is still open. For example, a basis of receipt 120 round 2
// against a till at 120 round 3 is rebuilt.
void Tables::show_booked_position(long long posi, double amount) {
    auto& till = ctx_.till;
    auto& f = ctx_.fields;
    auto& basis = f.receipt_view_basis;
    if (basis.receipt_no != till.receipt_no || !basis.order_only || !till.order_open || basis.order_no != till.order_no) {
        show_receipt();
        return;
    }
    const auto row = ctx_.db.query_first(std::string(kViewColumns) + kOpenFilter + "and posi = :posi",
                                         {{"belegnr", till.receipt_no}, {"posi", posi}});
    auto& view = f.receipt_view;
    // The view is kept in posi order, so lower_bound finds either the listed row or the insertion
    // point that preserves that order.
    auto at = std::lower_bound(view.begin(), view.end(), posi,
                               [](const ReceiptViewRow& v, long long p) { return v.posi < p; });
    const bool listed = at != view.end() && at->posi == posi;
    // A position that is still open and listed is replaced, and one that is open but unlisted is
    // inserted. A position that is no longer open but still listed is removed. If neither holds,
    // the view rows stay as they are.
    if (row && listed)
        *at = view_row(*row);
    else if (row)
        view.insert(at, view_row(*row));
    else if (listed)
        view.erase(at);
    // The sum is adjusted by the caller's amount instead of being queried again. For example, a
    // basis sum of 30.00 and an amount of -4.50 give 25.50.
    basis.sum += amount;
    show_view_totals(basis.sum);
}

// The count, receipt number and sum fields beside the view, and a current
// row that lies within it.
void Tables::show_view_totals(double sum) {
    auto& till = ctx_.till;
    auto& f = ctx_.fields;
    // Keeps the current index valid: it is -1 for an empty view, and 0 when it fell outside, so 5
    // rows with index 7 give 0.
    const int n = static_cast<int>(f.receipt_view.size());
    if (n == 0)
        f.receipt_view_current = -1;
    else if (f.receipt_view_current < 0 || f.receipt_view_current >= n)
        f.receipt_view_current = 0;
    // The count goes to Edit17, the receipt number to Edit18 and Edit4, and the sum to Edit19,
    // Edit3 and shown_sum.
    f.Edit17 = std::to_string(n);
    f.Edit18 = std::to_string(till.receipt_no);
    f.Edit4 = f.Edit18;
    f.Edit19 = format_amount(sum);
    f.Edit3 = f.Edit19;
    till.shown_sum = f.Edit19;

    // The table row is read again only when none is cached or the cached row belongs to another
    // table number.
    if (!current_table_ || current_table_->tischnr != till.table_no) read_table();
    ctx_.changed();
}

// With use_table_waiter, settlements go to the table's waiter instead of the logged-in one.
long long Tables::settling_waiter() const {
    return ctx_.settings.use_table_waiter ? ctx_.till.table_waiter_no : ctx_.till.waiter_no;
}

// Marks the receipt's unsettled cancelled positions (status 'S') as settled, stamped with the
// business date, the time and the settling waiter. It does not commit; the callers do.
void Tables::settle_cancelled_rows() {
    ctx_.db.execute("update kasseb set abgerechnet = 'X', datumk = :datumk, kellnerk = :kellnerk, uhrzeitk = :uhrzeitk "
                    "where belegnr = :belegnr and (abgerechnet <> 'X' or abgerechnet is null) and status = 'S'",
                    {{"datumk", ctx_.settings.business_date},
                     {"kellnerk", settling_waiter()},
                     {"uhrzeitk", format_time(ctx_.clock.now())},
                     {"belegnr", ctx_.till.receipt_no}});
}

void Tables::close_receipt() {
    auto& till = ctx_.till;
    auto& f = ctx_.fields;
    auto& db = ctx_.db;
    // tip_text goes back to "0" whether or not a tip is booked. The tip becomes two special
    // postings with opposite amounts: the first in till.payment_type, the second with "B".
    const double tip = number_or_zero(till.tip_text);
    till.tip_text = "0";
    // Without a receipt there is nothing a tip could belong to.
    if (tip > 0 && till.receipt_no != 0) {
        special_.book({tip, "TrinkgeldAN", "D", till.payment_type, "N"});
        special_.book({-tip, "Entnahme TrinkgeldAN", "D", "B", "N"});
    }
    // settle_split commits by itself, so the split stays settled even if the steps below fail.
    settle_split(till.receipt_no, till.split_no);

    // This counts positions that are neither cancelled nor settled; unlike kOpenSum, settled rows
    // of kind 'T' do not count here.
    const double open = db.scalar("select count(*) anzahl from kasseb where belegnr = :belegnr and (status <> 'S' or "
                                  "status is null) and (abgerechnet <> 'X' or abgerechnet is null)",
                                  {{"belegnr", till.receipt_no}}, "anzahl");
    // Only when nothing is left open are the tisch row and its abbild row reset to free and the
    // cancelled rows settled. rabatt is left as stored. With receipt_no 0, the show_receipt below
    // runs for receipt 0.
    if (open < 1) {
        db.execute("update tisch set belegnr = 0, summe = 0, kellnernr = 0, anzpers = 0, status = 'F', statust = '1', "
                   "gastname = '', gastnr = 0, bestellnr = 0, zimmernr = 0, teilzahlung = '' where tischnr = :tischnr",
                   {{"tischnr", till.table_no}});
        db.execute("update abbild set status = 'F' where tischnr = :tischnr", {{"tischnr", till.table_no}});
        settle_cancelled_rows();
        till.receipt_no = 0;
    }
    db.commit();
    // Only the TillState discount and its caption are reset here; the rabatt column is not
    // changed.
    if (ctx_.settings.table_discount) {
        till.discount_percent = 0;
        f.discount_caption.clear();
    }

    show_receipt();
    f.customer_caption.clear();
    f.Edit1.clear();
    f.Edit2.clear();
    f.Edit3.clear();
    f.Edit4.clear();
    f.Edit18.clear();
    f.Edit17.clear();
    f.Edit5.clear();
    f.Edit9 = "1";
    ctx_.changed();
}

// Settles every unsettled position of one split, copies menge into menged, and commits at once.
void Tables::settle_split(long long receipt_no, long long split_no) {
    ctx_.db.execute("update kasseb set abgerechnet = 'X', kellnerk = :kellnerk, datumk = :datumk, uhrzeitk = :uhrzeitk, "
                    "menged = menge where belegnr = :belegnr and splittnr = :splittnr and (abgerechnet <> 'X' or "
                    "abgerechnet is null)",
                    {{"kellnerk", settling_waiter()},
                     {"datumk", ctx_.settings.business_date},
                     {"uhrzeitk", format_time(ctx_.clock.now())},
                     {"belegnr", receipt_no},
                     {"splittnr", split_no}});
    ctx_.db.commit();
}

// Sums the open positions across all order rounds of the receipt.
double Tables::open_sum(long long receipt_no) { return ctx_.db.scalar(kOpenSum, {{"belegnr", receipt_no}}, "preis"); }

// Frees the table unconditionally and clears rabatt as well. settle_cancelled_rows works on
// till.receipt_no, so that must still name this table's receipt when this runs.
void Tables::free_table_after_cancellation(long long table_no) {
    ctx_.db.execute("update tisch set belegnr = 0, summe = 0, kellnernr = 0, anzpers = 0, status = 'F', statust = '1', "
                    "gastname = '', gastnr = 0, bestellnr = 0, zimmernr = 0, teilzahlung = '', rabatt = 0 where "
                    "tischnr = :tischnr",
                    {{"tischnr", table_no}});
    settle_cancelled_rows();
    ctx_.db.commit();
}

// Only reservations of today at or after the current time of day are fetched. The earliest one
// wins, so 18:30 and 20:00 at 17:45 give "18:30". With none, the result is an empty string.
std::string Tables::reservation(long long tischnr, const Date& today, const DateTime& now) {
    const auto rows = ctx_.db.query("select zeit from tischres where datum = :datum and tischnr = :tischnr and zeit >= :zeit",
                                    {{"datum", today}, {"tischnr", tischnr}, {"zeit", time_of_day(now)}});
    // The next reservation of the day is the earliest still to come.
    std::optional<DateTime> next;
    for (const auto& r : rows) {
        if (r.is_null("zeit")) continue;
        const DateTime t = r.datetime("zeit");
        if (!next || t < *next) next = t;
    }
    return next ? hh_mm(*next) : "";
}

// Each kind queries the station's group; only the all kind sets no order. Every listed row costs
// one extra reservation query.
std::vector<TableListRow> Tables::table_list(TableList kind) {
    auto& db = ctx_.db;
    const std::string& group = ctx_.settings.table_group;
    db::Rows rows;
    switch (kind) {
        case TableList::own: {
            // The own kind parses Edit14 and stores it as till.waiter_no as a side effect. A
            // non-number is reported and returns the current table_view without changing it.
            const auto waiter = parse_integer(ctx_.fields.Edit14);
            if (!waiter) {
                ctx_.meldung("Kellnernummer falsch !");
                return ctx_.fields.table_view;
            }
            ctx_.till.waiter_no = *waiter;
            // Lists tables whose regular waiter is this waiter, tables without a regular waiter,
            // and tables this waiter is serving.
            rows = db.query("select * from tisch where gruppennr = :gruppennr and (skellner = :kellnernr or skellner = 0 "
                            "or kellnernr = :kellnernr) order by tischnr",
                            {{"gruppennr", group}, {"kellnernr", *waiter}});
            break;
        }
        case TableList::occupied:
            rows = db.query("select * from tisch where gruppennr = :gruppennr and status = 'B' order by tischnr",
                            {{"gruppennr", group}});
            break;
        case TableList::free:
            rows = db.query("select * from tisch where gruppennr = :gruppennr and status = 'F' order by tischnr",
                            {{"gruppennr", group}});
            break;
        case TableList::all:
            rows = db.query("select * from tisch where gruppennr = :gruppennr", {{"gruppennr", group}});
            break;
    }
    const DateTime now = ctx_.clock.now();
    std::vector<TableListRow> list;
    list.reserve(rows.size());
    for (const auto& r : rows) {
        TableListRow t;
        t.tischnr = r.integer("tischnr");
        t.status = r.text("status");
        t.summe = r.number("summe");
        t.text = r.text("text");
        t.kellnernr = r.integer("kellnernr");
        t.reserv = reservation(t.tischnr, now.date, now);
        t.gastname = r.text("gastname");
        t.rabatt = r.number("rabatt");
        list.push_back(std::move(t));
    }
    // The list is both stored in the fields and returned, together with its kind.
    ctx_.fields.table_view = list;
    ctx_.fields.table_view_kind = static_cast<int>(kind);
    ctx_.changed();
    return list;
}

void Tables::show_tables() {
    ctx_.fields.work_page = "Tische";
    table_list(TableList::own);
}

void Tables::kitchen_comment_page() {
    if (!require_table()) return;
    ctx_.fields.work_page = "Küche";
    ctx_.changed();
}

// A non-numeric Edit18 is ignored. Otherwise receipt_no is replaced while order_no and order_open
// stay, so the sum may still be limited to one round.
void Tables::show_receipt_number() {
    const auto number = parse_integer(ctx_.fields.Edit18);
    if (!number) return;
    ctx_.till.receipt_no = *number;
    show_receipt();
}

void Tables::table_double_click(long long tischnr) {
    ctx_.fields.Edit16 = std::to_string(tischnr);
    select_table();
}

// After this, require_table refuses until a new selection is made; waiter_no and waiter_name in
// TillState stay as they were.
void Tables::console_logout() {
    auto& f = ctx_.fields;
    ctx_.till.table_selected = false;
    f.Edit2.clear();
    f.Edit3.clear();
    f.Edit4.clear();
    f.Edit18.clear();
    f.Edit5.clear();
    f.Edit14.clear();
    f.Edit15.clear();
    f.Edit16.clear();
    f.Edit17.clear();
    f.Edit19.clear();
    f.table_entry_visible = false;
    f.booking_panel_visible = false;
    f.work_pages_visible = false;
    ctx_.changed();
}

bool Tables::require_table() {
    if (ctx_.till.table_selected) return true;
    ctx_.meldung(kNoTable);
    return false;
}

void Tables::guest_name() {
    if (!require_table()) return;
    auto answer = ctx_.dialogs.input("Bitte Gastname eingeben", "Gastname:", ctx_.till.guest_name);
    if (!answer) return;
    // The answer is cut to 50 characters before it is stored; a cancelled dialog changes nothing.
    ctx_.till.guest_name = cut(*answer, 50);
    ctx_.db.execute("update tisch set gastname = :gastname where tischnr = :tischnr",
                    {{"gastname", ctx_.till.guest_name}, {"tischnr", ctx_.till.table_no}});
    ctx_.db.commit();
    ctx_.changed();
}

// The comment is cut to 1000 characters and written to the position of till.receipt_no, and then
// the whole view is rebuilt.
void Tables::save_kitchen_comment(long long posi, const std::string& ktext) {
    ctx_.db.execute("update kasseb set ktext = :ktext where belegnr = :belegnr and posi = :posi",
                    {{"ktext", cut(ktext, 1000)}, {"belegnr", ctx_.till.receipt_no}, {"posi", posi}});
    ctx_.db.commit();
    show_receipt();
}

}  // namespace tl
