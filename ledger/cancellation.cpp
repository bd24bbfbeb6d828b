/*
 * Cancels positions of the current receipt. storno checks the highlighted position's status,
 * settlement and the till's storno level. It then plans which equal positions give up the
 * requested quantity: one row with exactly that quantity, otherwise rows in database order until
 * the quantity is covered, the last one possibly in part. Whole rows are marked S. A part is
 * subtracted from its row and booked as a new S row, and both may be sent for signing. Stock, the
 * open order, the table total and, when nothing stays open, the receipt are then updated.
 * minus_one and abort_receipt are shorter paths behind an optional storno password.
 */
#include "ledger/cancellation.h"

#include <algorithm>

#include "core/format.h"
#include "db/database.h"
#include "fiscal/signing_requests.h"
#include "ledger/position_row.h"
#include "ledger/settlement.h"

namespace tl {

namespace {

constexpr const char* kNoPosition = "Keine Position ausgewählt";

// Positions of the receipt that are neither cancelled nor settled.
constexpr const char* kOpenRows =
    "select * from kasseb where belegnr = :belegnr and (status <> 'S' or status is null) and (abgerechnet <> 'X' or "
    "abgerechnet is null) order by posi";

// Equal positions of the receipt that a cancellation of the highlighted one
// may take from, in the order the database returns them.
constexpr const char* kCandidates =
    "select * from kasseb where belegnr = :belegnr and (artikelnummer = :artikelnummer or artikelnummer is null) and "
    "epreis = :epreis and (status = :status or status is null) and mwst = :mwst and text = :text and (ktext = :ktext "
    "or ktext is null) and (status <> 'S' or status is null) and (abgerechnet <> 'X' or abgerechnet is null)";

// A number the till reads as a whole number; what is none reads as 0.
long long whole(const db::Row& row, const std::string& column) {
    // Null gives 0, text that parses as an integer is taken as it is, and anything else is rounded
    // as a number.
    if (row.is_null(column)) return 0;
    if (auto n = parse_integer(row.text(column))) return *n;
    return round_half_even(row.number(column));
}

// storno_kind 1, set while the order is still open, is an immediate storno; anything else is a
// line storno.
std::string reason(const std::string& kind) { return kind == "1" ? "Sofortstorno" : "Zeilenstorno"; }

StornoPosition ticket_position(const db::Row& r) {
    return {r.text("artikelnummer"), r.text("text"),       r.number("epreis"), r.text("ktext"),
            r.integer("tischnr"),    r.integer("belegnr"), r.number("menge"),  r.number("menged")};
}

}  // namespace

// Rereads the highlighted row by receipt and posi, so the status checks see the stored state
// rather than the view's. An out-of-range highlight, or no matching row, yields nothing.
std::optional<db::Row> Cancellation::highlighted_row() {
    const auto& f = ctx_.fields;
    const int cur = f.receipt_view_current;
    if (cur < 0 || cur >= static_cast<int>(f.receipt_view.size())) return std::nullopt;
    return ctx_.db.query_first("select * from kasseb where belegnr = :belegnr and posi = :posi",
                               {{"belegnr", ctx_.till.receipt_no}, {"posi", f.receipt_view[cur].posi}});
}

// Level 2 needs an unprinted bill (rechdru 0). Level 3 also needs some of the quantity to be
// unsent: with menge 2 and menged 2 it refuses. Level 4 refuses every cancellation, and any other
// level allows all.
bool Cancellation::may_cancel(const db::Row& row) const {
    const bool bill_unprinted = whole(row, "rechdru") == 0;
    switch (ctx_.till.storno_level) {
        case 2:
            return bill_unprinted;
        case 3:
            return bill_unprinted && whole(row, "menged") != whole(row, "menge");
        case 4:
            return false;
        default:
            return true;
    }
}

// The waiter recorded on a cancelled row, chosen the same way as the cashier of a booking.
long long Cancellation::storno_waiter() const {
    return ctx_.settings.use_table_waiter ? ctx_.till.table_waiter_no : ctx_.till.waiter_no;
}

void Cancellation::storno() {
    auto& f = ctx_.fields;
    if (!tables_.selection.require_table()) return;
    const auto row = highlighted_row();
    if (!row) {
        ctx_.meldung(kNoPosition);
        return;
    }
    const std::string status = row->text("status");
    if (status == "S") {
        ctx_.meldung("Diese Position ist bereits storniert !");
        return;
    }
    if (status == "U") {
        ctx_.meldung("Umbuchungen können nicht storniert werden !");
        return;
    }
    if (row->text("abgerechnet") == "X") {
        ctx_.meldung("Abgerechnete Positionen können nicht storniert werden !");
        return;
    }
    if (!may_cancel(*row)) {
        ctx_.meldung("Keine Berechtigung für Storno");
        return;
    }
    // Only a positive integer is accepted. It may exceed the highlighted position's quantity, in
    // which case plan takes the rest from equal positions.
    const auto quantity = parse_integer(f.Edit9);
    if (!quantity || *quantity <= 0) {
        ctx_.meldung("Stornomenge " + f.Edit9 + " unzulässig, nichts storniert");
        return;
    }

    db::UnitOfWork unit(ctx_.db);
    // Must run before plan and the writes: storno_kind is stored in every cancelled row and
    // decides whether it is signed.
    read_storno_kind();
    const std::vector<Step> steps = plan(*row, *quantity);
    double cancelled = 0;
    // cancelled is what the plan could cover, which is less than asked when the equal positions
    // hold fewer.
    for (const auto& s : steps) cancelled += s.quantity;
    std::vector<TicketPrintout> tickets;
    // Tickets are rendered here and printed only after the database work below.
    if (ctx_.settings.print_storno_ticket && cancelled > 0) tickets = tickets_.render(ticket_position(*row), cancelled);

    for (const auto& s : steps) {
        if (s.whole)
            cancel_whole(s.row.integer("posi"));
        else
            cancel_part(s.row, s.quantity);
    }
    if (ctx_.settings.stock_keeping && cancelled > 0) return_to_stock(row->text("artikelnummer"), cancelled);
    // Committed before shrink_open_order, which looks for uncancelled rows of the order.
    ctx_.db.commit();
    shrink_open_order();
    tables_.view.show_receipt();
    update_table_total();
    finish_receipt_when_nothing_open();
    tickets_.print(tickets);
    unit.commit();
    // The quantity entry goes back to 1 for the next operation.
    f.Edit9 = "1";
    ctx_.changed();
}

void Cancellation::read_storno_kind() {
    auto& till = ctx_.till;
    auto table = ctx_.db.query_first("select statust, bestellnr from tisch where tischnr = :tischnr and gruppennr = :gruppennr",
                                     {{"tischnr", till.table_no}, {"gruppennr", ctx_.settings.table_group}});
    // No table row counts as an open order. statust 1 means the order is closed, which makes the
    // kind 2; an open order gives kind 1, which request_signing_for skips.
    till.order_open = !table || table->text("statust") != "1";
    // The open order is the table's current one, whoever booked into it last.
    if (table && till.order_open) till.order_no = table->integer("bestellnr");
    till.storno_kind = till.order_open ? "1" : "2";
}

std::vector<Cancellation::Step> Cancellation::plan(const db::Row& row, long long quantity) {
    // The candidates include the highlighted row itself. A null article number or a null status
    // also matches.
    const auto candidates = ctx_.db.query(kCandidates, {{"belegnr", ctx_.till.receipt_no},
                                                        {"artikelnummer", row.text("artikelnummer")},
                                                        {"epreis", row.number("epreis")},
                                                        {"status", row.text("status")},
                                                        {"mwst", row.number("mwst")},
                                                        {"text", row.text("text")},
                                                        {"ktext", row.text("ktext")}});
    const double wanted = static_cast<double>(quantity);
    // A candidate with exactly the wanted quantity wins as a single whole step, wherever it is in
    // the order.
    for (const auto& c : candidates)
        if (c.number("menge") == wanted) return {{c, wanted, true}};
    std::vector<Step> steps;
    double remaining = wanted;
    // Otherwise rows are taken in order. For example, wanting 5 from rows of 2 and 4 takes the 2
    // whole, then 3 of the 4 in part.
    for (const auto& c : candidates) {
        const double menge = c.number("menge");
        if (menge > remaining) {
            steps.push_back({c, remaining, false});
            break;
        }
        steps.push_back({c, menge, true});
        remaining -= menge;
        if (remaining <= 0) break;
    }
    return steps;
}

void Cancellation::cancel_whole(long long posi, bool sign) {
    // The whole row stays in the ledger, marked S with the time, waiter and kind, and the reason
    // is cleared. sign is false only for the payment re-bookings in abort_receipt.
    ctx_.db.execute("update kasseb set status = 'S', datum_storno = :datum_storno, kellner_storno = :kellner_storno, "
                    "stornoart = :stornoart, stornogrund = :stornogrund where belegnr = :belegnr and posi = :posi",
                    {{"datum_storno", ctx_.clock.now()},
                     {"kellner_storno", storno_waiter()},
                     {"stornoart", ctx_.till.storno_kind},
                     {"stornogrund", db::Null{}},
                     {"belegnr", ctx_.till.receipt_no},
                     {"posi", posi}});
    if (sign) request_signing_for(posi);
}

void Cancellation::cancel_part(const db::Row& c, double quantity) {
    auto& db = ctx_.db;
    const auto& till = ctx_.till;
    const auto& s = ctx_.settings;
    const DateTime now = ctx_.clock.now();
    // What stays on the position was sent first: only what the kitchen saw
    // beyond it leaves the sent quantity.
    const double sent_taken = std::max(0.0, c.number("menged") - (c.number("menge") - quantity));
    db.execute("update kasseb set menge = menge - :stornomenge, menged = menged - :stornomenged, preis = preis - (epreis "
               "* :stornomenge) where belegnr = :belegnr and posi = :posi",
               {{"stornomenge", quantity},
                {"stornomenged", sent_taken},
                {"belegnr", till.receipt_no},
                {"posi", c.integer("posi")}});

    // The cancelled part becomes a new S row copied from the original. It counts as fully sent,
    // carries its quantity times the unit price, and has its print and display marks cleared.
    PositionRow row = copied_position(c);
    row.posi = next_posi(db, till.receipt_no);
    row.kassenr = s.till_number;
    row.datum = s.business_date;
    row.belegnr = till.receipt_no;
    row.tischnr = till.table_no;
    row.splittnr = till.split_no;
    row.inhaus = c.text("inhaus");
    row.menge = quantity;
    row.menged = quantity;
    row.preis = quantity * row.epreis;
    row.status = "S";
    row.stornoart = till.storno_kind;
    row.stornogrund = reason(till.storno_kind);
    row.kassierer = std::to_string(till.waiter_no);
    row.kellner_storno = storno_waiter();
    row.datum_storno = now;
    row.zeit1 = now;
    row.uhrzeit = format_time(now);
    row.bondru.clear();
    row.rechdru.clear();
    row.anzeige.clear();
    insert_position(db, row);
    request_signing_for(row.posi);
}

void Cancellation::request_signing_for(long long posi) {
    // Signs only while tse_active is set and only for kind 2, a cancellation made after the order
    // was closed.
    if (!ctx_.settings.tse_active || ctx_.till.storno_kind == "1") return;
    request_signing(ctx_, {SigningTask::cancellation, ctx_.till.receipt_no, 0, posi});
}

void Cancellation::return_to_stock(const std::string& artikelnummer, double quantity) {
    auto& db = ctx_.db;
    constexpr const char* kStock =
        "update material set lagerbestand = lagerbestand - :bestand where artikelnummer = :artikelnummer";
    // A negative amount in the same subtraction puts the quantity back. Each part-list row also
    // gets stmenge times the quantity back: 2 of an article with stmenge 0.5 returns 1 of that
    // part.
    db.execute(kStock, {{"bestand", -quantity}, {"artikelnummer", artikelnummer}});
    for (const auto& part : db.query("select * from stueli where artikelnummer = :artikel", {{"artikel", artikelnummer}}))
        db.execute(kStock, {{"bestand", part.number("stmenge") * -quantity}, {"artikelnummer", part.text("startikel")}});
}

void Cancellation::shrink_open_order() {
    auto& till = ctx_.till;
    // Acts only when the open order has no uncancelled row left.
    if (!till.order_open) return;
    if (ctx_.db.query_first("select bestellnr from kasseb where belegnr = :belegnr and bestellnr = :bestellnr and (status "
                            "<> 'S' or status is null)",
                            {{"belegnr", till.receipt_no}, {"bestellnr", till.order_no}}))
        return;
    till.order_open = false;
    // The table's order counter goes back one and statust 1 closes the order, so the next booking,
    // which adds 1, reuses that order number.
    ctx_.db.execute("update tisch set statust = 1, bestellnr = bestellnr - 1 where tischnr = :tischnr",
                    {{"tischnr", till.table_no}});
    ctx_.db.commit();
}

// The table total is the receipt's open sum, also while an order is open
// and the view shows that order's sum alone.
void Cancellation::update_table_total() {
    const double total = tables_.view.open_sum(ctx_.till.receipt_no);
    ctx_.db.execute("update tisch set summe = :wert where tischnr = :tischnr", {{"wert", total}, {"tischnr", ctx_.till.table_no}});
    ctx_.db.commit();
}

void Cancellation::finish_receipt_when_nothing_open() {
    auto& till = ctx_.till;
    // Only a receipt with no open row is finished: a bill row is created, the split is settled and
    // the table is freed. receipt_no 0 then leaves no receipt selected.
    if (ctx_.db.query_first(kOpenRows, {{"belegnr", till.receipt_no}})) return;
    create_bill_row(ctx_, till.receipt_no, till.split_no);
    tables_.closing.settle_split(till.receipt_no, till.split_no);
    till.order_open = false;
    tables_.closing.free_table_after_cancellation(till.table_no);
    ctx_.fields.Edit4 = "0";
    till.receipt_no = 0;
    ctx_.db.commit();
}

bool Cancellation::storno_password_ok() {
    const std::string& password = ctx_.settings.storno_password;
    // An empty password means no prompt. A cancelled dialog counts as a wrong answer.
    if (password.empty()) return true;
    const auto answer = ctx_.dialogs.input("Stornopasswort", "Stornopasswort", "");
    return answer && *answer == password;
}

void Cancellation::minus_one() {
    auto& till = ctx_.till;
    if (!tables_.selection.require_table()) return;
    if (!storno_password_ok()) return;
    const auto row = highlighted_row();
    // Only positions with more than one unit. Quantity and amount shrink in place, and no
    // cancelled row is written.
    if (!row || row->number("menge") <= 1) return;
    db::UnitOfWork unit(ctx_.db);
    ctx_.db.execute("update kasseb set menge = menge - 1, preis = preis - epreis where belegnr = :belegnr and posi = :posi",
                    {{"belegnr", till.receipt_no}, {"posi", row->integer("posi")}});
    if (ctx_.settings.stock_keeping)
        ctx_.db.execute("update material set lagerbestand = lagerbestand + 1 where artikelnummer = :artikelnummer",
                        {{"artikelnummer", row->text("artikelnummer")}});
    update_table_total();
    unit.commit();
    ctx_.fields.work_page = "Beleg";
    tables_.view.show_receipt();
}

void Cancellation::abort_receipt() {
    auto& till = ctx_.till;
    auto& f = ctx_.fields;
    // Needs a selected table and a receipt; receipt_no 0 means there is none.
    if (!tables_.selection.require_table() || till.receipt_no == 0) return;
    if (!storno_password_ok()) return;
    const long long receipt_no = till.receipt_no;
    if (!ctx_.dialogs.confirm("Wollen Sie wirklich den Beleg  \r" + std::to_string(receipt_no) +
                                  " abbrechen und die Buchungen löschen ?",
                              false))
        return;
    db::UnitOfWork unit(ctx_.db);
    // Sets storno_kind and the open order before the rows are marked.
    read_storno_kind();
    // The receipt's bookings stay in the ledger, cancelled: the kitchen,
    // the fiscal record and the stock keep what they were told.
    for (const auto& row : ctx_.db.query(kOpenRows, {{"belegnr", receipt_no}})) {
        // A payment re-booking sold nothing: nothing to sign, nothing to stock.
        const bool sale = row.text("status") != "U";
        cancel_whole(row.integer("posi"), sale);
        if (sale && ctx_.settings.stock_keeping) return_to_stock(row.text("artikelnummer"), row.number("menge"));
    }
    ctx_.db.commit();
    // Runs after the rows are committed, so the receipt closes with every position already
    // cancelled.
    tables_.closing.close_receipt();
    unit.commit();
    // The item counter and the receipt fields are cleared, since no receipt is open any more.
    till.item_count = 0;
    f.Edit3 = "0";
    f.Edit4.clear();
    ctx_.changed();
}

}  // namespace tl
