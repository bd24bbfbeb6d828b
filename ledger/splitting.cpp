/*
 * Moves quantities of a receipt's kasseb positions between the undivided part and split parts or
 * split groups. Whole positions move by changing their splittnr or status. A partial quantity goes
 * through split_off, which reduces the source and inserts a copy in one unit of work, so the
 * receipt's money stays the same. move_into_split serves the tablet's split parts, while
 * put_into_group and print_group serve the console's groups 1 to 8, whose contents split_list
 * reads.
 */
#include "ledger/splitting.h"

#include "catalogue/catalogue.h"
#include "core/format.h"
#include "db/database.h"
#include "ledger/position_row.h"
#include "ledger/settlement.h"

namespace tl {

namespace {

// What is left of a quantity after moving parts of it: below this it is gone
// (fractional quantities do not add up exactly in binary).
constexpr double kNothingLeft = 1e-9;

// Candidates match the list row's article, text, unit price and ktext (or have no ktext). They
// must be in the undivided part and neither cancelled nor settled, and they come in position order
// so the oldest go first.
constexpr const char* kCandidates =
    "select * from kasseb where belegnr = :belegnr and artikelnummer = :artikelnummer and text = :text "
    "and epreis = :epreis and (ktext = :ktext or ktext is null) and splittnr = 0 "
    "and (status <> 'S' or status is null) and (abgerechnet <> 'X' or abgerechnet is null) order by posi";

// "Tisch 12 Splitt 11": how the trace names a row of a split.
std::string split_line(const TillState& till, const std::string& artikelnummer) {
    return "Tisch " + std::to_string(till.table_no) + " Splitt " + artikelnummer;
}

}  // namespace

ListRow list_row(const db::Row& r) {
    ListRow row;
    row.artikelnummer = r.text("artikelnummer");
    row.text = r.text("text");
    row.epreis = r.number("epreis");
    row.menge = r.number("menge");
    row.ktext = r.text("ktext");
    row.aufpreis = r.number("aufpreis");
    row.pvariante = r.integer("pvariante");
    return row;
}

long long Splitting::new_split_number(long long receipt_no) {
    // Counts only nonzero split parts that are not cancelled and are either settled or unmarked;
    // e.g. parts 1 and 2 in use give 3.
    return static_cast<long long>(ctx_.db.scalar("select max(splittnr) splittnr from  kasseb "
                                                 " where belegnr = :belegnr  "
                                                 " and (abgerechnet = 'X' or abgerechnet is null) "
                                                 " and splittnr  <> 0 "
                                                 " and (status <> 'S' or status is null) ",
                                                 {{"belegnr", receipt_no}}, "splittnr")) +
           1;
}

double Splitting::move_into_split(const ListRow& row) {
    auto& db = ctx_.db;
    const auto& till = ctx_.till;
    const std::string line = split_line(till, row.artikelnummer) + " Menge ";
    // Zero, negative or unprintable quantities are refused before any query.
    if (!(row.menge > 0) || !printable_number(row.menge)) {
        ctx_.meldung(line + format_number(row.menge) + " unzulässig, nichts verschoben");
        return 0;
    }
    const auto candidates = db.query(kCandidates, {{"belegnr", till.receipt_no},
                                                   {"artikelnummer", row.artikelnummer},
                                                   {"text", row.text},
                                                   {"epreis", row.epreis},
                                                   {"ktext", row.ktext}});
    double left = row.menge;
    for (const auto& c : candidates) {
        if (left <= kNothingLeft) break;
        const double m = c.number("menge");
        // A position of no or negative quantity has nothing a guest could take.
        if (!(m > 0)) continue;
        // Example: 2 wanted from positions of 1 and 3. The first moves whole, leaving 1 to move.
        // The second is larger, so 1 is split off it, which leaves it at 2 and writes a new
        // position of 1.
        if (m > left) {
            // A position that cannot be written is traced by the split-off.
            if (!split_off(c, left, till.split_no, "1")) return row.menge - left;
            // Reached only when the split-off succeeded; on failure the line above returns only
            // the quantity moved so far.
            left = 0;
        } else {
            // Each whole-position move is committed on its own, so earlier steps stay if a later
            // one fails.
            db::UnitOfWork unit(db);
            db.execute("update kasseb set splittnr = :splittnr where belegnr = :belegnr and posi = :posi",
                       {{"splittnr", till.split_no}, {"belegnr", till.receipt_no}, {"posi", c.integer("posi")}});
            unit.commit();
            left -= m;
        }
    }
    if (left > kNothingLeft) ctx_.meldung(line + format_number(left) + " nicht gefunden, nicht verschoben");
    return row.menge - std::max(left, 0.0);
}

bool Splitting::split_off(const db::Row& source, double quantity, long long splittnr, const std::string& status) {
    auto& db = ctx_.db;
    const auto& till = ctx_.till;
    const auto& s = ctx_.settings;
    const DateTime now = ctx_.clock.now();
    const long long receipt = source.integer("belegnr");
    // The source's reduction and the new row share one unit of work. Example: 5 at 3.50 (preis
    // 17.50) minus 2 leaves menge 3 and preis 10.50, and the new row gets 2 and 7.00.
    db::UnitOfWork unit(db);
    // A sent quantity of NULL counts as nothing sent, as for the kitchen.
    db.execute("update kasseb set menge = menge - :splittmenge, menged = coalesce(menged, 0) - :splittmenge, "
               "preis = preis - (epreis * :splittmenge) where belegnr = :belegnr and posi = :posi",
               {{"splittmenge", quantity}, {"belegnr", receipt}, {"posi", source.integer("posi")}});
    PositionRow row = copied_position(source);
    row.posi = next_posi(db, receipt);
    row.kassenr = s.till_number;
    row.datum = s.business_date;
    row.belegnr = receipt;
    row.tischnr = till.table_no;
    row.splittnr = splittnr;
    row.menge = quantity;
    // The new row's sent quantity equals its quantity, so it counts as fully sent, while the
    // source's menged takes the difference.
    row.menged = quantity;
    row.preis = quantity * row.epreis;
    row.status = status;
    row.kassierer = std::to_string(till.waiter_no);
    row.zeit1 = now;
    row.uhrzeit = format_time(now);
    // Bill-print mark, house flag, ticket-print mark and display text are set anew rather than
    // taken over from the source.
    row.rechdru = "0";
    row.inhaus = "1";
    row.bondru.clear();
    row.anzeige.clear();
    try {
        insert_position(db, row);
    } catch (const db::Error& e) {
        // Lock conflicts and lost connections go to the caller; any other insert error is handled
        // here.
        if (e.lock_conflict() || e.connection_lost()) throw;
        // Without its new position the quantity stays where it was: a
        // reduced source alone would lose it from the receipt.
        unit.rollback();
        ctx_.meldung(split_line(till, row.artikelnummer) + ": " + catalogue_text(1038) + ", nichts verschoben");
        return false;
    }
    unit.commit();
    return true;
}

std::vector<SplitListRow> Splitting::split_list() {
    std::vector<SplitListRow> list;
    // With no receipt the list is empty without a query. Cancelled positions are left out, but
    // settled ones are listed.
    if (ctx_.till.receipt_no == 0) return list;
    for (const auto& r : ctx_.db.query("select * from kasseb where belegnr = :belegnr and (status <> 'S' or status is null) "
                                       "order by posi",
                                       {{"belegnr", ctx_.till.receipt_no}}))
        list.push_back({r.integer("posi"), r.number("menge"), r.text("text"), r.number("epreis"), r.number("preis"),
                        r.integer("splittnr"), r.text("status"), r.text("abgerechnet")});
    return list;
}

void Splitting::put_into_group(long long posi, int group) {
    auto& db = ctx_.db;
    auto& f = ctx_.fields;
    // Group numbers outside 1 to 8 are ignored without a trace.
    if (group < 1 || group > 8) return;
    const std::string digit = std::to_string(group);
    const auto row = db.query_first("select * from kasseb where belegnr = :belegnr and posi = :posi "
                                    "and (status <> 'S' or status is null)",
                                    {{"belegnr", ctx_.till.receipt_no}, {"posi", posi}});
    if (!row) {
        ctx_.meldung("Keine Position gewählt");
        return;
    }
    const double menge = row->number("menge");
    // An empty Edit23 means the whole quantity. E.g. with quantity 4, "1.5" splits 1.5 off, "4" or
    // empty moves the whole position, and "5" is refused.
    const auto wanted = f.Edit23.empty() ? std::optional<double>(menge) : parse_number(f.Edit23);
    const std::string refused = "Menge " + f.Edit23 + " unzulässig, Position " + std::to_string(posi) +
                                " nicht in Beleg" + digit + " gelegt";
    if (!wanted || !printable_number(*wanted) || !(*wanted > 0) || *wanted > menge) {
        ctx_.meldung(refused);
        return;
    }
    if (*wanted < menge) {
        // A settled position is refused only for a partial move; a whole move just changes its
        // status.
        if (row->text("abgerechnet") == "X") {
            ctx_.meldung("Position " + std::to_string(posi) + " ist abgerechnet und wird nicht geteilt");
            return;
        }
        // The split-off keeps the position's own split part and takes the group digit as its
        // status.
        if (split_off(*row, *wanted, row->integer("splittnr"), digit)) db.commit();
        return;
    }
    db.execute("update kasseb set status = :status where belegnr = :belegnr and posi = :posi",
               {{"status", digit}, {"belegnr", ctx_.till.receipt_no}, {"posi", posi}});
    db.commit();
}

void Splitting::print_group(int group) {
    if (group < 1 || group > 8) return;
    // The bill goes to the printer first; the group's rows are then marked 'X' and leave that
    // group.
    settlement_.print_selected_bill();
    ctx_.db.execute("update kasseb set status = 'X' where belegnr = :belegnr and status = :status",
                    {{"belegnr", ctx_.till.receipt_no}, {"status", std::to_string(group)}});
    ctx_.db.commit();
}

}  // namespace tl
