/*
 * Runs an order round. register_round records the table's round in `bestellung` and advances the
 * till's order number. send then picks the ticket runs from the station switches. Each run merges
 * the positions whose tickets failed into `unsent_`. mark_sent then either copies `menge` into
 * `menged` for the whole receipt and puts the failed positions back, or leaves the marking, and
 * `unsent_`, to a later run.
 */
#include "ledger/order_round.h"

#include "db/database.h"
#include "fiscal/signing_requests.h"

namespace tl {

void OrderRound::send() {
    // Cleared first so that positions left over from an earlier round are not put back in this
    // one.
    unsent_.clear();
    register_round();

    const auto& s = ctx_.settings;
    if (s.route_by_second_columns) {
        s.single_tickets ? drucke_einzelarbeitsbon(2) : drucke_arbeitsbon(2);
        return;
    }
    // Example: single_tickets off, both_ticket_kinds off, also_route_second on. Collective set 1
    // prints without marking, then collective set 2 prints and marks.
    if (!s.single_tickets || s.both_ticket_kinds) drucke_arbeitsbon(1);
    if (s.single_tickets || s.both_ticket_kinds) drucke_einzelarbeitsbon(1);
    if (s.also_route_second || s.also_route_second_2) s.single_tickets ? drucke_einzelarbeitsbon(2) : drucke_arbeitsbon(2);
}

// A table whose round is still open ("0") gets its `bestellung` row and
// moves on to the next round; the receipt view then shows no open order.
void OrderRound::register_round() {
    auto& db = ctx_.db;
    auto& till = ctx_.till;
    auto table = db.query_first("select bestellnr, statust from tisch where tischnr = :tischnr", {{"tischnr", till.table_no}});
    if (!table) return;
    till.order_no = table->integer("bestellnr");
    // Any status other than '0' means the round is already registered, but the till still takes
    // the table's order number.
    if (table->text("statust") != "0") return;
    const db::Params key = {{"belegnr", till.receipt_no}, {"bestellnr", till.order_no}};
    if (!db.query_first("select * from bestellung where belegnr = :belegnr and bestellnr = :bestellnr", key)) {
        db.execute("insert into bestellung (belegnr, bestellnr, statusb) values (:belegnr, :bestellnr, :statusb)",
                   {{"belegnr", till.receipt_no}, {"bestellnr", till.order_no}, {"statusb", "0"}});
        db.execute("update tisch set bestellnr = :bestellnr, statust = '1' where tischnr = :tischnr",
                   {{"bestellnr", till.order_no}, {"tischnr", till.table_no}});
    }
    // The signing request and the commit also run when the `bestellung` row already existed.
    if (ctx_.settings.tse_active) request_signing(ctx_, {SigningTask::order, till.receipt_no, 0, till.order_no});
    db.commit();
    ++till.order_no;
    till.order_open = false;
    view_.show_receipt();
}

void OrderRound::drucke_arbeitsbon(int set) {
    unsent_.merge(kitchen_.drucke_arbeitsbon(set));
    mark_sent(Kind::collective, set);
}

void OrderRound::drucke_einzelarbeitsbon(int set) {
    unsent_.merge(kitchen_.drucke_einzelarbeitsbon(set));
    mark_sent(Kind::single, set);
}

void OrderRound::mark_sent(Kind kind, int set) {
    const auto& s = ctx_.settings;
    bool skip = false;
    // A skipped marking keeps `unsent_` filled, so the later marking run puts those positions back
    // too.
    if (kind == Kind::collective && set == 1) skip = s.also_route_second || s.also_route_second_2 || s.both_ticket_kinds;
    if (kind == Kind::collective && set == 2) skip = s.also_route_second_2 || s.both_ticket_kinds;
    if (kind == Kind::single && set == 1) skip = s.also_route_second_2;
    if (!skip) {
        ctx_.db.execute("update kasseb set menged = menge where belegnr = :belegnr", {{"belegnr", ctx_.till.receipt_no}});
        // A position whose ticket did not reach its printer stays open for the
        // kitchen, so the next order round prints it.
        for (const auto& [posi, menged] : unsent_)
            ctx_.db.execute("update kasseb set menged = :menged where belegnr = :belegnr and posi = :posi",
                            {{"menged", menged}, {"belegnr", ctx_.till.receipt_no}, {"posi", posi}});
        unsent_.clear();
    }
    ctx_.db.commit();
    view_.show_receipt();
}

}  // namespace tl
