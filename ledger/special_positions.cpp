/*
 * Writes one extra position, described by a SpecialPosition, into the current receipt under a new
 * order number. The order row is created and signed first. The position is then filled from the
 * receipt's guest data, the till state and the settings, and inserted. A failed insert is skipped
 * unless the connection was lost.
 */
#include "ledger/special_positions.h"

#include "core/format.h"
#include "db/database.h"
#include "fiscal/service_results.h"
#include "ledger/position_row.h"

namespace tl {

void SpecialPositions::book(const SpecialPosition& p) {
    auto& db = ctx_.db;
    auto& till = ctx_.till;
    const long long receipt = till.receipt_no;
    const long long posi = next_posi(db, receipt);
    // The new order number is one past the highest on the receipt, so each special position opens
    // an order of its own.
    const long long order =
        static_cast<long long>(db.scalar("select max(bestellnr) bmax from kasseb where belegnr = :belegnr",
                                         {{"belegnr", receipt}}, "bmax")) + 1;
    create_order_row(receipt, order);

    PositionRow row;
    // Guest number, name and room come from whichever position the query returns first; a receipt
    // without positions leaves them as PositionRow defaults them.
    if (auto guest = db.query_first("select gastnr, gastname, zimmernr from kasseb where belegnr = :belegnr",
                                    {{"belegnr", receipt}})) {
        row.gastnr = guest->number("gastnr");
        row.gastname = guest->text("gastname");
        row.zimmernr = guest->number("zimmernr");
    }
    const DateTime now = ctx_.clock.now();
    row.kassenr = ctx_.settings.till_number;
    row.datum = ctx_.settings.business_date;
    row.belegnr = receipt;
    row.tischnr = till.table_no;
    row.posi = posi;
    row.bestellnr = order;
    row.splittnr = till.split_no;
    row.epreis = p.amount;
    row.preis = p.amount;
    // Quantity and sent quantity are both 1, and the VAT rate is always 0.
    row.menge = 1;
    row.menged = 1;
    row.mwst = 0;
    row.kassierer = std::to_string(till.waiter_no);
    row.text = p.text;
    row.buart = p.buart;
    row.zahlart = p.zahlart;
    row.anzeige = p.anzeige;
    row.zeit1 = now;
    row.uhrzeit = format_time(now);
    try {
        insert_position(db, row);
    } catch (const db::Error& e) {
        // A special position that cannot be written is left out; the
        // settlement goes on. A lost connection is not the row's fault.
        if (e.connection_lost()) throw;
    }
    // The commit runs even when the insert was skipped.
    db.commit();
}

void SpecialPositions::create_order_row(long long receipt_no, long long order_no) {
    auto& db = ctx_.db;
    if (!db.query_first("select * from bestellung where belegnr = :belegnr and bestellnr = :bestellnr",
                        {{"belegnr", receipt_no}, {"bestellnr", order_no}})) {
        db.execute("insert into bestellung (belegnr, bestellnr, statusb) values (:belegnr, :bestellnr, :statusb)",
                   {{"belegnr", receipt_no}, {"bestellnr", order_no}, {"statusb", "0"}});
        db.commit();
    }
    // Signing runs on every call, whether the order row was new or already there.
    bestellung_signieren_tse(ctx_, receipt_no, order_no);
}

}  // namespace tl
