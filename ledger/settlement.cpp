/*
 * Settles a receipt or split part and re-books payment types on kasseb rows, working through the
 * Context's database, till state and settings. rechnung() runs a fixed chain: kitchen send,
 * business date, bill row, optional card payment, printing (through the TSE or directly) and
 * closing. The re-booking tab reads per-type balances. It moves amounts either by changing zahlart
 * on existing rows or by writing a pair of rows that book against each other. start_card_payment
 * and start_result_polling are called only when they are set.
 */
#include "ledger/settlement.h"

#include <stdexcept>
#include <string_view>

#include "core/format.h"
#include "core/scoped_value.h"
#include "db/database.h"
#include "fiscal/service_results.h"

namespace tl {

void Settlement::rechnung() {
    auto& db = ctx_.db;
    auto& till = ctx_.till;
    // The kitchen gets what it has not seen before the bill leaves the table.
    order_round_.send();
    booking_.update_business_date();
    // Without an open receipt nothing is billed, though the kitchen send and the business-date
    // update above have already run.
    if (till.receipt_no == 0) return;
    db.commit();
    const db::Params part = {{"belegnr", till.receipt_no}, {"splittnr", till.split_no}};
    // Only positions of this split part that are neither cancelled ('S') nor settled ('X') make a
    // bill. With none, the method stops before any bill row, payment or print.
    if (db.query("select buart from kasseb where belegnr = :belegnr and splittnr = :splittnr "
                 "and (status <> 'S' or status is null) and (abgerechnet <> 'X' or abgerechnet is null)",
                 part)
            .empty())
        return;
    create_bill_row(till.receipt_no, till.split_no);

    if (ctx_.settings.card_terminal && till.payment_type == "K") {
        // For split 0 the amount is the value in Edit19; for a split part it is summed from its
        // positions. A tip is added only when it parses above zero, e.g. 42.50 with tip text 3
        // gives 45.50.
        double amount = 0;
        // Positions other programs booked may carry no booking kind; they
        // are charged like any other, only tips ("D") are not.
        if (till.split_no != 0)
            amount = db.scalar(
                "select sum(preis) summe from kasseb where belegnr = :belegnr and splittnr = :splittnr "
                "and (status <> 'S' or status is null) and (buart <> 'D' or buart is null)",
                part, "summe");
        else
            amount = number_or_zero(ctx_.fields.Edit19);
        const double tip = number_or_zero(till.tip_text);
        if (tip > 0) amount += tip;
        if (start_card_payment) start_card_payment(till.receipt_no, till.split_no, amount);
    }

    printer_.lade_drucker(ctx_.settings.pc_number, ctx_.settings.receipt_printer_number);
    printer_.print_logo = true;
    // The receipt number printed is the one shown in Edit18. A non-numeric value throws after the
    // bill row and any card payment have already been started.
    const auto shown = parse_integer(ctx_.fields.Edit18);
    if (!shown) throw std::runtime_error("Belegnummer '" + ctx_.fields.Edit18 + "' ist keine Zahl");
    till.bill_receipt_no = *shown;
    till.bill_split_no = till.split_no;
    {
        // The printing inside this block runs under the ScopedValue over till.receipt_no with the
        // bill's number; the receipt is closed only after the block ends.
        const ScopedValue receipt(till.receipt_no, till.bill_receipt_no);
        if (ctx_.settings.tse_active) {
            rechnung_drucken_tse(ctx_);
            if (start_result_polling) start_result_polling();
        } else {
            receipt_.drucke_bon();
        }
    }
    tables_.closing.close_receipt();
    // The per-unit flag is cleared once the receipt is closed, whichever entry point set it.
    receipt_.unit_receipt = false;
}

void Settlement::rechnung_einzelpositionen() {
    // The per-unit flag is set for this one bill, and the ScopedValue is given false as the value
    // to leave behind.
    const ScopedValue units(receipt_.unit_receipt, true, false);
    rechnung();
}

void Settlement::print_selected_bill() {
    printer_.lade_drucker(ctx_.settings.pc_number, ctx_.settings.receipt_printer_number);
    receipt_.drucke_bon();
}

void Settlement::assign_payment_type(const std::string& letter) {
    // Only the till's own letters reach the statement text.
    if (letter.size() != 1 || std::string_view("KRSVHAZB").find(letter[0]) == std::string_view::npos)
        throw std::runtime_error("Zahlart '" + letter + "' ist unbekannt");
    // Only one of the eight letters gets here; every position of the current split part takes it
    // as its payment type.
    ctx_.db.execute("update kasseb set zahlart = '" + letter + "' where belegnr = :belegnr and splittnr = :splittnr",
                    {{"belegnr", ctx_.till.receipt_no}, {"splittnr", ctx_.till.split_no}});
    ctx_.db.commit();
}

void create_bill_row(Context& ctx, long long receipt_no, long long split_no) {
    const db::Params key = {{"belegnr", receipt_no}, {"splittnr", split_no}};
    // The commit runs whether or not a row was inserted, and an existing row keeps its statusb.
    if (!ctx.db.query_first("select * from beleg where belegnr = :belegnr and splittnr = :splittnr", key)) {
        ctx.db.execute("insert into beleg (belegnr, splittnr, statusb) values (:belegnr, :splittnr, :statusb)",
                       {{"belegnr", receipt_no}, {"splittnr", split_no}, {"statusb", "0"}});
    }
    ctx.db.commit();
}

void Settlement::create_bill_row(long long receipt_no, long long split_no) { tl::create_bill_row(ctx_, receipt_no, split_no); }

// Computes one sum per account, in kAccounts order, over every position of the receipt regardless
// of split part or status, so out[1] is the card balance.
std::array<double, 5> Settlement::balances() {
    std::array<double, 5> out{};
    for (size_t i = 0; i < kAccounts.size(); ++i)
        out[i] = ctx_.db.scalar("select sum(preis) summe from kasseb where belegnr = :belegnr and zahlart = :zahlart",
                                {{"belegnr", ctx_.till.receipt_no}, {"zahlart", kAccounts[i]}}, "summe");
    return out;
}

void Settlement::umbuchung(RebookMode mode, const std::string& from, const std::string& to, const std::string& amount_text,
                           long long posi) {
    // other_amount writes a pair of new rows through buche instead of changing existing ones. An
    // amount that does not parse is traced and nothing is booked.
    if (mode == RebookMode::other_amount) {
        const auto amount = parse_number(amount_text);
        if (!amount) {
            ctx_.meldung("Betrag " + amount_text + " unzulässig");
            return;
        }
        buche(from, to, *amount);
        ctx_.meldung("Betrag umgebucht");
        return;
    }
    // whole_receipt moves every position of the receipt with type from to type to, and
    // current_position narrows this to position posi; the split part is not part of the filter.
    db::Params p = {{"zahlart", to}, {"belegnr", ctx_.till.receipt_no}, {"zahlartalt", from}};
    std::string sql = "update KASSEB set ZAHLART = :zahlart where BELEGNR = :belegnr and ZAHLART = :zahlartalt";
    if (mode == RebookMode::current_position) {
        sql += " and posi = :posi";
        p.emplace_back("posi", posi);
    }
    ctx_.db.execute(sql, p);
    ctx_.db.commit();
    ctx_.meldung("Beleg/Position umgebucht");
}

void Settlement::buche(const std::string& from, const std::string& to, double amount) {
    auto& db = ctx_.db;
    const auto& s = ctx_.settings;
    const auto& till = ctx_.till;
    // The pair is placed after the highest position number on the receipt.
    const double p = db.scalar("select max(posi) pmax from kasseb where belegnr = :belegnr", {{"belegnr", till.receipt_no}}, "pmax");
    const std::string sql =
        "insert into kasseb (kassenr, datum, belegnr, posi, artikelnummer, text, preis, mwst, kassierer, menge, epreis, "
        "zahlart, tischnr, status) values (:kassenr, :datum, :belegnr, :posi, :artikelnummer, :text, :preis, :mwst, "
        ":kassierer, :menge, :epreis, :zahlart, :tischnr, :status)";
    const auto row = [&](double posi, const std::string& type, const std::string& text, double value) {
        db.execute(sql, {{"kassenr", s.till_number}, {"datum", s.business_date}, {"belegnr", till.receipt_no},
                         {"posi", posi}, {"artikelnummer", "0"}, {"text", text}, {"preis", value},
                         {"mwst", till.vat_rate}, {"kassierer", std::to_string(till.waiter_no)}, {"menge", 1},
                         {"epreis", value}, {"zahlart", type}, {"tischnr", till.table_no}, {"status", "U"}});
    };
    // Example: with highest posi 7, moving 20 from B to K writes posi 8 at -20 under B and posi 9
    // at +20 under K. The receipt total stays the same while each balance shifts by 20, and both
    // rows carry status U.
    row(p + 1, from, "Umbuchung " + from + "-", -amount);
    row(p + 2, to, "Umbuchung " + to + "+", amount);
    db.commit();
}

void Settlement::receipt_to_current_waiter() {
    // Every position of the receipt, across all split parts, takes the logged-in waiter's number
    // as text.
    ctx_.db.execute("update KASSEB set kassierer = :kassierer where BELEGNR = :belegnr",
                    {{"kassierer", std::to_string(ctx_.till.waiter_no)}, {"belegnr", ctx_.till.receipt_no}});
    ctx_.db.commit();
    ctx_.meldung("Beleg auf aktuellen Kellner gebucht !");
}

}  // namespace tl
