/*
 * Keeps the console's receipt list and sum in step with `kasseb`. show_receipt reads every open
 * row ordered by posi. It records in `receipt_view_basis` which receipt, order and mode the list
 * and sum belong to. show_booked_position uses that basis to patch one row and add an amount, and
 * falls back to a full read when the basis no longer matches the till. Both end in
 * show_view_totals, which fills the side fields.
 */
#include "ledger/receipt_view.h"

#include <algorithm>

#include "core/format.h"
#include "db/database.h"
#include "ledger/position_row.h"

namespace tl {

namespace {

// Rows with buart 'T' count even when settled; other rows count only while neither cancelled nor
// settled.
constexpr const char* kOpenSum =
    "select sum(preis) preis from kasseb where belegnr = :belegnr and (status <> 'S' or status is null) and "
    "((abgerechnet <> 'X' or abgerechnet is null) or (buart = 'T'))";
// Same filter narrowed to one order round, used while an order is open.
constexpr const char* kOpenOrderSum =
    "select sum(preis) preis from kasseb where belegnr = :belegnr and (status <> 'S' or status is null) and "
    "((abgerechnet <> 'X' or abgerechnet is null) or (buart = 'T')) and (bestellnr = :bestellnr)";

// The columns of the receipt view, from the open positions of a receipt.
constexpr const char* kViewColumns =
    "select posi, status, artikelnummer, text, epreis, menge, preis, kueche, ktext, buart, zahlart, bestellnr, "
    "splittnr from kasseb ";
constexpr const char* kOpenFilter =
    "where belegnr = :belegnr and (status <> 'S' or status is null) and ((abgerechnet <> 'X' or abgerechnet is "
    "null) or (buart = 'T')) ";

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

void ReceiptView::show_receipt() {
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

void ReceiptView::show_booked_position(long long posi, double amount) {
    auto& till = ctx_.till;
    auto& f = ctx_.fields;
    auto& basis = f.receipt_view_basis;
    // A patch is valid only for a basis read while this same order of this receipt was open;
    // anything else is rebuilt in full rather than mixing sums.
    if (basis.receipt_no != till.receipt_no || !basis.order_only || !till.order_open || basis.order_no != till.order_no) {
        show_receipt();
        return;
    }
    const auto row = ctx_.db.query_first(std::string(kViewColumns) + kOpenFilter + "and posi = :posi",
                                         {{"belegnr", till.receipt_no}, {"posi", posi}});
    auto& view = f.receipt_view;
    // The list stays sorted by posi because the full read orders by it. Binary search therefore
    // finds the slot, and inserting there keeps the order.
    auto at = std::lower_bound(view.begin(), view.end(), posi,
                               [](const ReceiptViewRow& v, long long p) { return v.posi < p; });
    const bool listed = at != view.end() && at->posi == posi;
    // A row read back replaces its entry or is inserted. A row that no longer passes the open
    // filter, for example a cancelled one, is removed.
    if (row && listed)
        *at = view_row(*row);
    else if (row)
        view.insert(at, view_row(*row));
    else if (listed)
        view.erase(at);
    // The sum is adjusted by `amount` rather than reread, so it matches only when amount equals
    // the change in the row's preis.
    basis.sum += amount;
    show_view_totals(basis.sum);
}

// The count, receipt number and sum fields beside the view, and a current
// row that lies within it.
void ReceiptView::show_view_totals(double sum) {
    auto& till = ctx_.till;
    auto& f = ctx_.fields;
    // An index outside the list is reset to the first row, or to -1 when the list is empty.
    const int n = static_cast<int>(f.receipt_view.size());
    if (n == 0)
        f.receipt_view_current = -1;
    else if (f.receipt_view_current < 0 || f.receipt_view_current >= n)
        f.receipt_view_current = 0;
    f.Edit17 = std::to_string(n);
    f.Edit18 = std::to_string(till.receipt_no);
    f.Edit4 = f.Edit18;
    f.Edit19 = format_amount(sum);
    f.Edit3 = f.Edit19;
    till.shown_sum = f.Edit19;

    // The table record is reread only when none is held or it belongs to another table.
    if (!table_.row() || table_.row()->tischnr != till.table_no) table_.read();
    ctx_.changed();
}

void ReceiptView::show_receipt_number() {
    const auto number = parse_integer(ctx_.fields.Edit18);
    // A non-numeric Edit18 leaves the receipt number and the view unchanged.
    if (!number) return;
    ctx_.till.receipt_no = *number;
    show_receipt();
}

double ReceiptView::open_sum(long long receipt_no) { return ctx_.db.scalar(kOpenSum, {{"belegnr", receipt_no}}, "preis"); }

void ReceiptView::save_kitchen_comment(long long posi, const std::string& ktext) {
    // Cuts to 1000 characters like the insert, then commits and rereads the whole view.
    ctx_.db.execute("update kasseb set ktext = :ktext where belegnr = :belegnr and posi = :posi",
                    {{"ktext", cut(ktext, 1000)}, {"belegnr", ctx_.till.receipt_no}, {"posi", posi}});
    ctx_.db.commit();
    show_receipt();
}

}  // namespace tl
