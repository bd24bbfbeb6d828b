/*
 * Closes receipts in a fixed order. A tip is booked as a pair of special positions, then the
 * current split part is settled and committed. Only when no row stays neither cancelled nor
 * settled is the table freed, its `abbild` row set free, the cancelled rows settled and the till's
 * receipt number cleared. free_table_after_cancellation gives a cancellation the same ending with
 * the discount reset as well.
 */
#include "ledger/receipt_closing.h"

#include <string>

#include "core/format.h"
#include "db/database.h"

namespace tl {

long long ReceiptClosing::settling_waiter() const {
    return ctx_.settings.use_table_waiter ? ctx_.till.table_waiter_no : ctx_.till.waiter_no;
}

void ReceiptClosing::settle_cancelled_rows() {
    // Only cancelled rows not yet settled are stamped, so repeating the call changes nothing more.
    ctx_.db.execute("update kasseb set abgerechnet = 'X', datumk = :datumk, kellnerk = :kellnerk, uhrzeitk = :uhrzeitk "
                    "where belegnr = :belegnr and (abgerechnet <> 'X' or abgerechnet is null) and status = 'S'",
                    {{"datumk", ctx_.settings.business_date},
                     {"kellnerk", settling_waiter()},
                     {"uhrzeitk", format_time(ctx_.clock.now())},
                     {"belegnr", ctx_.till.receipt_no}});
}

void ReceiptClosing::free_table(long long table_no, bool reset_discount) {
    std::string sql =
        "update tisch set belegnr = 0, summe = 0, kellnernr = 0, anzpers = 0, status = 'F', statust = '1', "
        "gastname = '', gastnr = 0, bestellnr = 0, zimmernr = 0, teilzahlung = ''";
    if (reset_discount) sql += ", rabatt = 0";
    sql += " where tischnr = :tischnr";
    ctx_.db.execute(sql, {{"tischnr", table_no}});
}

void ReceiptClosing::close_receipt() {
    auto& till = ctx_.till;
    auto& f = ctx_.fields;
    auto& db = ctx_.db;
    // The tip text is reset before anything is booked, so a second close does not book the same
    // tip again.
    const double tip = number_or_zero(till.tip_text);
    till.tip_text = "0";
    // Without a receipt there is nothing a tip could belong to.
    if (tip > 0 && till.receipt_no != 0) {
        // A tip of 2.50 books +2.50 on the bill's payment type, then -2.50 as a cash withdrawal
        // with payment type B.
        special_.book({tip, "TrinkgeldAN", "D", till.payment_type, "N"});
        special_.book({-tip, "Entnahme TrinkgeldAN", "D", "B", "N"});
    }
    settle_split(till.receipt_no, till.split_no);

    // Rows whose status or abgerechnet is NULL count as open here.
    const double open = db.scalar("select count(*) anzahl from kasseb where belegnr = :belegnr and (status <> 'S' or "
                                  "status is null) and (abgerechnet <> 'X' or abgerechnet is null)",
                                  {{"belegnr", till.receipt_no}}, "anzahl");
    if (open < 1) {
        free_table(till.table_no, false);
        db.execute("update abbild set status = 'F' where tischnr = :tischnr", {{"tischnr", till.table_no}});
        settle_cancelled_rows();
        // receipt_no becomes 0 only here, so a receipt that still has open split parts stays
        // selected.
        till.receipt_no = 0;
    }
    db.commit();
    if (ctx_.settings.table_discount) {
        till.discount_percent = 0;
        f.discount_caption.clear();
    }

    view_.show_receipt();
    f.customer_caption.clear();
    f.Edit1.clear();
    f.Edit2.clear();
    f.Edit3.clear();
    f.Edit4.clear();
    f.Edit18.clear();
    f.Edit17.clear();
    f.Edit5.clear();
    // The quantity entry goes back to 1 for the next booking.
    f.Edit9 = "1";
    ctx_.changed();
}

void ReceiptClosing::settle_split(long long receipt_no, long long split_no) {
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

void ReceiptClosing::free_table_after_cancellation(long long table_no) {
    free_table(table_no, true);
    settle_cancelled_rows();
    ctx_.db.commit();
}

}  // namespace tl
