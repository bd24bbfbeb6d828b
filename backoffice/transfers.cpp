/*
 * Moves receipts, waiters and single positions between tables of the station's table group. Every
 * public action first reads the entry fields through `number_field`/`sum_field` and the tables
 * through `find_table`. Each stops at the first refusal with a message and nothing written. Only
 * then does it open a `db::UnitOfWork`, write through `set_table`, `move_receipt` or direct
 * statements, and commit. Afterwards it refreshes the selection, the receipt view or the waiter
 * login through `tables_`.
 */
#include "backoffice/transfers.h"

#include <algorithm>
#include <cmath>

#include "catalogue/catalogue.h"
#include "core/format.h"
#include "db/database.h"
#include "ledger/position_row.h"

namespace tl {

// Shows the non-integer message itself, so callers only return on an empty result.
std::optional<long long> Transfers::number_field(const std::string& text) {
    auto n = parse_integer(text);
    if (!n) ctx_.dialogs.message(not_an_integer(text));
    return n;
}

// The sum always comes from Edit3, whichever transfer runs.
std::optional<double> Transfers::sum_field() {
    auto n = parse_number(ctx_.fields.Edit3);
    if (!n) ctx_.dialogs.message(not_a_number(ctx_.fields.Edit3));
    return n;
}

// A miss in the station's group triggers a second lookup without the group. That picks between the
// "other group" text and the caller's `missing_text`.
std::optional<Transfers::TableRow> Transfers::find_table(long long tischnr, const std::string& missing_text) {
    auto& db = ctx_.db;
    auto row = db.query_first(
        "select tischnr, status, kellnernr, belegnr, summe from tisch where tischnr = :tischnr and gruppennr = :gruppennr",
        {{"tischnr", tischnr}, {"gruppennr", ctx_.settings.table_group}});
    if (!row) {
        const bool elsewhere = db.query_first("select tischnr from tisch where tischnr = :tischnr", {{"tischnr", tischnr}}).has_value();
        ctx_.meldung(elsewhere ? "Tisch " + std::to_string(tischnr) + " gehört zu einer anderen Tischgruppe !" : missing_text);
        return std::nullopt;
    }
    return TableRow{row->integer("tischnr"), row->text("status"), row->integer("kellnernr"), row->integer("belegnr"),
                    row->number("summe")};
}

// Overwrites all four columns, so callers pass a complete row; freeing a table is status "F" with
// waiter, receipt and sum 0.
void Transfers::set_table(const TableRow& row) {
    ctx_.db.execute(
        "update tisch set status = :status, belegnr = :belegnr, kellnernr = :kellnernr, summe = :summe "
        " where tischnr = :tischnr and gruppennr = :gruppennr",
        {{"status", row.status},
         {"belegnr", row.belegnr},
         {"kellnernr", row.kellnernr},
         {"summe", row.summe},
         {"tischnr", row.tischnr},
         {"gruppennr", ctx_.settings.table_group}});
}

// The positions follow their receipt by rewriting `tischnr` on every kasseb row of that receipt.
void Transfers::move_receipt(long long belegnr, long long to_table) {
    if (belegnr == 0) return;  // a free table has no positions to follow it
    ctx_.db.execute("update kasseb set tischnr = :tischnr where belegnr = :belegnr",
                    {{"tischnr", to_table}, {"belegnr", belegnr}});
}

// Edit6 and Edit8 are the own-table fields of "wechseln" and "tauschen"; both start from the
// selected table in Edit16.
void Transfers::prefill() {
    ctx_.fields.Edit6 = ctx_.fields.Edit16;
    ctx_.fields.Edit8 = ctx_.fields.Edit16;
    ctx_.changed();
}

// The source table's own status, receipt and sum are not used: the target gets the till's waiter,
// receipt and the entered Edit3 sum.
void Transfers::wechseln() {
    auto& f = ctx_.fields;
    auto& till = ctx_.till;
    if (!tables_.selection.require_table()) return;
    const auto from = number_field(f.Edit6);
    if (!from) return;
    const auto to = number_field(f.Edit7);
    if (!to) return;
    const auto sum = sum_field();
    if (!sum) return;
    const auto source = find_table(*from, "Tisch " + f.Edit6 + " existiert nicht !");
    if (!source) return;
    const auto target = find_table(*to, "Tisch " + f.Edit7 + " existiert nicht !");
    if (!target) return;
    // Only a free table ("F") can take the receipt; an occupied one would lose its own receipt
    // number.
    if (target->status != "F") {
        ctx_.meldung("Tisch " + f.Edit7 + " ist nicht frei!");
        return;
    }
    db::UnitOfWork unit(ctx_.db);
    set_table({*to, "B", till.waiter_no, till.receipt_no, *sum});
    set_table({*from, "F", 0, 0, 0});
    move_receipt(till.receipt_no, *to);
    unit.commit();
    // Edit16 becomes the target, so `select_table` reselects the table the receipt now sits on.
    f.Edit16 = f.Edit7;
    tables_.selection.select_table();
}

// Swaps the own table's receipt with whatever the other table holds. When the other table is free,
// its "F" status and receipt 0 land on the own table, and `move_receipt` skips the 0.
void Transfers::tauschen() {
    auto& f = ctx_.fields;
    auto& till = ctx_.till;
    if (!tables_.selection.require_table()) return;
    const auto own = number_field(f.Edit8);
    if (!own) return;
    const auto other_no = number_field(f.Edit20);
    if (!other_no) return;
    const auto sum = sum_field();
    if (!sum) return;
    if (!find_table(*own, "Tisch " + f.Edit8 + " existiert nicht !")) return;
    auto other = find_table(*other_no, "Tisch " + f.Edit20 + " existiert nicht !");
    if (!other) return;
    // Saved before any write, because `till.receipt_no` is replaced with the other table's receipt
    // at the end.
    const long long own_receipt = till.receipt_no;
    db::UnitOfWork unit(ctx_.db);
    set_table({*other_no, "B", till.waiter_no, own_receipt, *sum});
    // The own table takes over the other table's status, waiter, receipt and sum unchanged.
    set_table({*own, other->status, other->kellnernr, other->belegnr, other->summe});
    move_receipt(other->belegnr, *own);
    move_receipt(own_receipt, *other_no);
    unit.commit();
    // The till continues with the receipt that now belongs to the own table's number.
    till.receipt_no = other->belegnr;
    tables_.selection.select_table();
}

// Shared by both "geben" buttons. With `all_tables` no table needs to be selected, since every
// table of the logged-in waiter moves.
bool Transfers::give_to_waiter(const std::string& field, bool all_tables) {
    auto& till = ctx_.till;
    if (!all_tables && !tables_.selection.require_table()) return false;
    const auto waiter = number_field(field);
    if (!waiter) return false;
    const auto row = ctx_.db.query_first("select status from kellner where kellnernr = :kellnernr", {{"kellnernr", *waiter}});
    if (!row) {
        ctx_.meldung("Kellner " + field + " existiert nicht !");
        return false;
    }
    // Waiter status "G" refuses the hand-over; any other status is accepted.
    if (row->text("status") == "G") {
        ctx_.meldung("Kellner " + field + " ist gesperrt!");
        return false;
    }
    db::UnitOfWork unit(ctx_.db);
    // Matches by the logged-in waiter's number only.
    if (all_tables) {
        ctx_.db.execute("update tisch set kellnernr = :kellnernr_neu where kellnernr = :kellnernr",
                        {{"kellnernr_neu", *waiter}, {"kellnernr", till.waiter_no}});
    } else {
        ctx_.db.execute("update tisch set kellnernr = :kellnernr where tischnr = :tischnr and gruppennr = :gruppennr",
                        {{"kellnernr", *waiter}, {"tischnr", till.table_no}, {"gruppennr", ctx_.settings.table_group}});
    }
    unit.commit();
    // After handing tables away, the console's waiter is logged out.
    tables_.waiter.console_logout();
    return true;
}

void Transfers::geben_tisch() { give_to_waiter(ctx_.fields.Edit21, false); }

void Transfers::geben_alle() { give_to_waiter(ctx_.fields.Edit22, true); }

// Splits position `posi` of the selected receipt. Edit23 pieces become a new position on the
// target table's receipt; the rest stays, or the position is deleted when nothing is left.
void Transfers::umbuchen_an_tisch(long long posi) {
    auto& f = ctx_.fields;
    auto& till = ctx_.till;
    auto& db = ctx_.db;
    if (!tables_.selection.require_table()) return;
    const auto target_no = number_field(f.Edit24);
    if (!target_no) return;
    // Compared before any lookup; the own table would match every later check.
    if (*target_no == till.table_no) {
        ctx_.meldung("Position kann nicht an eigenen Tisch übergeben werden! ");
        return;
    }
    const auto target = find_table(*target_no, "Tischnummer falsch !");
    if (!target) return;
    // Only an open table ("B") has a receipt number to book onto.
    if (target->status != "B") {
        ctx_.meldung("Tisch nicht geöffnet!");
        return;
    }
    const auto q = number_field(f.Edit23);
    if (!q) return;
    const auto source = db.query_first("select * from kasseb where belegnr = :belegnr and posi = :posi",
                                       {{"belegnr", till.receipt_no}, {"posi", posi}});
    if (!source) {
        ctx_.meldung("Bitte zuerst Position anwählen!");
        return;
    }
    // The quantity is rounded to whole pieces. Example: menge 5 allows Edit23 from 1 to 5, and 0
    // or 6 is refused.
    const long long have = std::llround(source->number("menge"));
    if (*q < 1 || *q > have) {
        ctx_.meldung("Menge " + std::to_string(*q) + " nicht möglich, Position hat " + std::to_string(have) + " !");
        return;
    }
    const double epreis = source->number("epreis");
    const double amount = static_cast<double>(*q) * epreis;
    // Pieces already sent to the kitchen go with the move first, so neither
    // table sends them again; the unsent rest stays with the source.
    const double sent = std::clamp(source->number("menged"), 0.0, static_cast<double>(have));
    // Example: menge 5 with menged 3. Moving 2 gives the new row menged 2 and leaves 3 with menged
    // 1. Moving 4 gives menged 3 and leaves 1 with menged 0.
    const double moved_sent = std::min(static_cast<double>(*q), sent);

    db::UnitOfWork unit(db);
    // The target's order number may be missing; the new row then gets bestellnr 0.
    const auto order = db.query_first("select bestellnr from tisch where tischnr = :tischnr and gruppennr = :gruppennr",
                                      {{"tischnr", *target_no}, {"gruppennr", ctx_.settings.table_group}});
    PositionRow row;
    row.kassenr = static_cast<int>(source->integer("kassenr"));
    row.datum = source->datetime("datum").date;
    row.belegnr = target->belegnr;
    row.bestellnr = order ? order->integer("bestellnr") : 0;
    // Taken inside the unit, so the number is the next free one on the target receipt at the time
    // of the insert.
    row.posi = next_posi(db, target->belegnr);
    row.artikelnummer = source->text("artikelnummer");
    row.epreis = epreis;
    row.mwst = source->number("mwst");
    row.kassierer = source->text("kassierer");
    row.text = source->text("text");
    row.tischnr = *target_no;
    row.menge = static_cast<double>(*q);
    row.menged = moved_sent;
    row.preis = amount;
    row.status = "1";
    row.zeit1 = ctx_.clock.now();
    row.bondru = "0";
    row.rechdru = "0";
    row.gastname = source->text("gastname");
    // Empty source values fall back to zahlart "B", buart "U" and inhaus "1"; other fields are
    // copied as they are.
    row.zahlart = source->text("zahlart").empty() ? "B" : source->text("zahlart");
    row.ktext = source->text("ktext");
    row.uhrzeit = source->text("uhrzeit");
    row.buart = source->text("buart").empty() ? "U" : source->text("buart");
    row.anzeige = source->text("anzeige");
    row.gastnr = source->number("gastnr");
    row.zimmernr = source->number("zimmernr");
    row.inhaus = source->text("inhaus").empty() ? "1" : source->text("inhaus");
    // A failed insert rolls back the whole unit, and nothing on either table changes. The
    // catalogue text is shown as a trace line.
    try {
        insert_position(db, row);
    } catch (const db::Error&) {
        unit.rollback();
        ctx_.meldung(catalogue_text(1038));
        return;
    }
    const long long rest = have - *q;
    if (rest == 0) {
        db.execute("delete from kasseb where belegnr = :belegnr and posi = :posi", {{"belegnr", till.receipt_no}, {"posi", posi}});
    } else {
        // The remaining row's price is recomputed from epreis: 3 pieces at 2.50 give 7.50.
        db.execute("update kasseb set menge = :menge, preis = :preis, menged = :menged where belegnr = :belegnr and posi = :posi",
                   {{"menge", rest},
                    {"preis", epreis * static_cast<double>(rest)},
                    {"menged", sent - moved_sent},
                    {"belegnr", till.receipt_no},
                    {"posi", posi}});
    }
    // Both table sums shift by the same `amount` (pieces times epreis), so the combined sum stays
    // unchanged.
    db.execute("update tisch set summe = summe - :betrag where tischnr = :tischnr and gruppennr = :gruppennr",
               {{"betrag", amount}, {"tischnr", till.table_no}, {"gruppennr", ctx_.settings.table_group}});
    db.execute("update tisch set summe = summe + :betrag where tischnr = :tischnr and gruppennr = :gruppennr",
               {{"betrag", amount}, {"tischnr", *target_no}, {"gruppennr", ctx_.settings.table_group}});
    unit.commit();
    // Redraws the selected receipt, which now lacks the moved pieces.
    tables_.view.show_receipt();
}

}  // namespace tl
