/*
 * Keeps a searched list of guests (list_, the index current_ and the open_ flag) mirrored against
 * the table gast, and books and settles receipts for the selected guest. The searches replace the
 * list. insert, save and remove change the table and then the list, with reload re-reading the
 * stored row. selected_guest gates konto, endabrechnung and abschliessen. statement_text is a pure
 * formatter of the printed statement.
 */
#include "backoffice/guest_accounts.h"

#include <cmath>

#include "backoffice/receipt_printer.h"
#include "catalogue/catalogue.h"
#include "core/format.h"
#include "db/database.h"

namespace tl {

namespace {

// Both the limit that name_fits checks and the cut that new_row applies to a typed name.
constexpr size_t kNameSize = 50;

// The typed text as a LIKE pattern that matches it literally anywhere in
// the name.
std::string contains_pattern(const std::string& text) {
    // Escapes the LIKE wildcards and the escape sign itself, to pair with escape '\\' in
    // search_name. The text 5%_a becomes %5\%\_a%.
    std::string p = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') p += '\\';
        p += c;
    }
    return p + "%";
}

std::vector<GuestListRow> guest_rows(const db::Rows& rows) {
    std::vector<GuestListRow> list;
    for (const auto& r : rows) list.push_back({r.integer("gastnr"), r.text("gastname"), r.integer("zimmernr")});
    return list;
}

// Pads amounts on the left to width 8, so they line up in a right-aligned column.
std::string amount_text(double value) { return pad_left(format_amount(value), 8); }

}  // namespace

StatementText statement_text(const StationSettings& s, const Date& today, const GuestListRow& guest,
                             const std::vector<StatementRow>& rows, bool einzelpos) {
    StatementText t;
    // Only non-empty head lines are kept, so unset head lines leave no blank rows.
    for (const auto& l : s.head_lines)
        if (!l.empty()) t.head.push_back(l);
    auto& b = t.body;
    b.push_back("");
    b.push_back(catalogue_text(1264));
    b.push_back("");
    b.push_back(catalogue_text(382) + ":    " + format_date(today));
    b.push_back(catalogue_text(1265) + ":     " + guest.gastname);
    b.push_back(catalogue_text(1266) + ":   " + std::to_string(guest.zimmernr));
    b.push_back(catalogue_text(75) + ": " + s.currency);
    b.push_back("");
    b.push_back(catalogue_text(1267) + ":");
    double sum = 0;
    for (const auto& r : rows) {
        const std::string date = format_date(r.datum);
        if (einzelpos)
            b.push_back(date.substr(0, 5) + " " + pad_left(format_whole(r.menge), 3) + " X " +
                        pad_right(r.text.substr(0, 15), 15) + " " + amount_text(r.preis));
        else
            b.push_back(date + "  " + amount_text(r.preis));
        sum += r.preis;
    }
    // In single-position mode 5+1+3+3+15+1+8 gives 36, matching the position lines while amounts
    // fit in 8 characters.
    const std::string rule = dashes(einzelpos ? 36 : 26);
    b.push_back(rule);
    b.push_back(catalogue_text(312) + ":      " + amount_text(sum));
    b.push_back(rule);
    // The VAT contained in the gross sum.
    b.push_back(catalogue_text(352) + ":       " + amount_text(sum * s.vat_rate_a / (100.0 + s.vat_rate_a)));
    return t;
}

void GuestAccounts::search_room() {
    const auto& room = ctx_.fields.Edit25;
    db::Rows rows;
    // An empty room field lists every guest with gastnr > 0. A room that is not an integer shows a
    // message and leaves the list untouched.
    if (room.empty()) {
        rows = ctx_.db.query("select gastnr, gastname, zimmernr from gast where gastnr > 0 order by gastnr, zimmernr");
    } else {
        const auto n = parse_integer(room);
        if (!n) {
            ctx_.dialogs.message(not_an_integer(room));
            return;
        }
        rows = ctx_.db.query(
            "select gastnr, gastname, zimmernr from gast where gastnr > 0 and zimmernr = :zimmernr order by gastnr, zimmernr",
            {{"zimmernr", *n}});
    }
    list_ = guest_rows(rows);
    // The first row is selected, or -1 when nothing was found.
    current_ = list_.empty() ? -1 : 0;
    open_ = true;
    ctx_.changed();
}

void GuestAccounts::search_name() {
    // The pattern is a parameter of its own width: a long typed text finds
    // nobody instead of failing on the width of the name column.
    list_ = guest_rows(ctx_.db.query(
        "select gastnr, gastname, zimmernr from gast where gastname like cast(:muster as varchar(1000)) escape '\\' "
        " order by gastname, zimmernr",
        {{"muster", contains_pattern(ctx_.fields.Edit32.substr(0, 400))}}));
    current_ = list_.empty() ? -1 : 0;
    open_ = true;
    ctx_.changed();
}

bool GuestAccounts::name_fits(const std::string& name) {
    // size() counts bytes, so a name with multibyte characters reaches the limit sooner than its
    // character count suggests.
    if (name.size() <= kNameSize) return true;
    ctx_.dialogs.message("Der Gastname ist zu lang (höchstens 50 Zeichen).");
    return false;
}

std::optional<GuestListRow> GuestAccounts::new_row() {
    GuestListRow row;
    const auto& f = ctx_.fields;
    // An empty room field leaves zimmernr at the GuestListRow default. A non-integer room stops
    // with a message.
    if (!f.Edit25.empty()) {
        const auto room = parse_integer(f.Edit25);
        if (!room) {
            ctx_.dialogs.message(not_an_integer(f.Edit25));
            return std::nullopt;
        }
        row.zimmernr = *room;
    }
    // The next number follows the highest stored one: a maximum of 41 gives 42.
    row.gastnr = static_cast<long long>(ctx_.db.scalar("select max(gastnr) maxi from gast", {}, "maxi")) + 1;
    // Cut to kNameSize, so a row built here always passes name_fits.
    row.gastname = f.Edit32.substr(0, kNameSize);
    return row;
}

void GuestAccounts::reload(long long gastnr) {
    // Overwrites every list entry with this number with the stored row. If the row is gone,
    // nothing changes and no change is signalled.
    const auto r = ctx_.db.query_first("select gastnr, gastname, zimmernr from gast where gastnr = :gastnr", {{"gastnr", gastnr}});
    if (!r) return;
    const GuestListRow row{r->integer("gastnr"), r->text("gastname"), r->integer("zimmernr")};
    for (auto& g : list_)
        if (g.gastnr == gastnr) g = row;
    ctx_.changed();
}

bool GuestAccounts::insert(const GuestListRow& row) {
    if (!name_fits(row.gastname)) return false;
    ctx_.db.execute("insert into gast (GASTNR, GASTNAME, ZIMMERNR) values (:gastnr, :gastname, :zimmernr)",
                    {{"gastnr", row.gastnr}, {"gastname", row.gastname}, {"zimmernr", row.zimmernr}});
    // The new row is appended and selected. reload then replaces it with what the database holds.
    list_.push_back(row);
    current_ = static_cast<int>(list_.size()) - 1;
    open_ = true;
    reload(row.gastnr);
    return true;
}

bool GuestAccounts::save(long long old_gastnr, const GuestListRow& row) {
    if (!name_fits(row.gastname)) return false;
    // The key itself may change. List entries are renumbered from old_gastnr first, so that reload
    // finds them under the new number.
    ctx_.db.execute("update gast set GASTNR = :gastnr, GASTNAME = :gastname, ZIMMERNR = :zimmernr where GASTNR = :old_gastnr",
                    {{"gastnr", row.gastnr}, {"gastname", row.gastname}, {"zimmernr", row.zimmernr}, {"old_gastnr", old_gastnr}});
    for (auto& g : list_)
        if (g.gastnr == old_gastnr) g.gastnr = row.gastnr;
    reload(row.gastnr);
    return true;
}

bool GuestAccounts::remove(long long gastnr) {
    ctx_.db.execute("delete from gast where GASTNR = :gastnr", {{"gastnr", gastnr}});
    // Removes every list entry with the number. current_ is then clamped to the last row, or -1
    // when the list is empty.
    std::erase_if(list_, [&](const GuestListRow& g) { return g.gastnr == gastnr; });
    if (current_ >= static_cast<int>(list_.size())) current_ = static_cast<int>(list_.size()) - 1;
    ctx_.changed();
    return true;
}

const GuestListRow* GuestAccounts::selected_guest() {
    // An open but empty list has no guest to book onto.
    if (!open_ || current_ < 0 || current_ >= static_cast<int>(list_.size())) {
        ctx_.meldung("Bitte zuerst Gast anwählen");
        return nullptr;
    }
    return &list_[static_cast<size_t>(current_)];
}

void GuestAccounts::konto(const std::string& zahlart) {
    const auto* guest = selected_guest();
    if (!guest) return;
    // A receipt number of 0 means no table is selected, so there is nothing to book.
    if (ctx_.till.receipt_no == 0) {
        ctx_.meldung("Bitte zuerst Tisch anwählen!");
        return;
    }
    db::UnitOfWork unit(ctx_.db);
    // Every position of the receipt is moved to the payment type and stamped with the guest,
    // inside one unit of work.
    ctx_.db.execute(
        "update kasseb set zahlart = :zahlart, gastnr = :gastnr, gastname = :gastname, zimmernr = :zimmernr "
        " where belegnr = :belegnr",
        {{"zahlart", zahlart},
         {"gastnr", guest->gastnr},
         {"gastname", guest->gastname},
         {"zimmernr", guest->zimmernr},
         {"belegnr", ctx_.till.receipt_no}});
    unit.commit();
    ctx_.meldung("Beleg wurde auf Gast/Zimmer gebucht !");
}

void GuestAccounts::endabrechnung(bool einzelpos) {
    const auto* guest = selected_guest();
    if (!guest) return;
    const db::Params key = {{"gastnr", guest->gastnr}, {"zimmernr", guest->zimmernr}};
    // Single positions, or one summed row per date. Positions with status 'X' are left out, so
    // after abschliessen they no longer appear.
    const auto rows = einzelpos
        ? ctx_.db.query("select datum, menge, text, preis from kasseb where gastnr = :gastnr and zimmernr = :zimmernr "
                        " and status <> 'X' order by datum, posi", key)
        : ctx_.db.query("select datum, sum(preis) preis from kasseb where gastnr = :gastnr and zimmernr = :zimmernr "
                        " and status <> 'X' group by datum order by datum", key);
    std::vector<StatementRow> lines;
    for (const auto& r : rows)
        lines.push_back({r.datetime("datum").date, einzelpos ? r.number("menge") : 0, einzelpos ? r.text("text") : "",
                         r.number("preis")});
    const auto& s = ctx_.settings;
    print_on_receipt_printer(ctx_, printer_, [&] {
        for (int i = 0; i < s.head_feed; ++i) printer_.drucke("");
        // Without positions only the head_feed empty lines are printed, and the callback returns
        // before the statement, feeds and document end.
        if (lines.empty()) return;
        const auto text = statement_text(s, ctx_.clock.now().date, *guest, lines, einzelpos);
        printer_.use_font('k');
        for (const auto& l : text.head) printer_.drucke(l);
        printer_.use_font('p');
        for (const auto& l : text.body) printer_.drucke(l);
        for (int i = 0; i < s.tail_feed; ++i) printer_.drucke("");
        printer_.form_feed();
        printer_.end_sequence();
        printer_.end_print_document();
    });
}

void GuestAccounts::abschliessen() {
    const auto* guest = selected_guest();
    if (!guest) return;
    db::UnitOfWork unit(ctx_.db);
    // Marks every still open position of this guest and room 'X'. This is what removes them from
    // later statements.
    ctx_.db.execute("update kasseb set status = 'X' where gastnr = :gastnr and zimmernr = :zimmernr and status <> 'X'",
                    {{"gastnr", guest->gastnr}, {"zimmernr", guest->zimmernr}});
    unit.commit();
    ctx_.meldung("Endabrechnung abgeschlossen, Status = X ");
}

}  // namespace tl
