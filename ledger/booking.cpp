/*
 * Books articles onto the selected table. article_enter checks the table selection, the business
 * date and the closed day, looks the article up in material and prices it into Edit2. book then
 * reads the table, validates price and quantity, and inside a unit of work opens a free table and
 * writes through book_position and insert_or_merge. insert_or_merge adds to one equal open
 * position or inserts a new one, raises the table sum, lowers stock and appends to the booking
 * list. ctx_.fields and ctx_.till carry the state between these steps. A linked article is booked
 * in a second pass after the first.
 */
#include "ledger/booking.h"

#include <cctype>

#include "catalogue/catalogue.h"
#include "core/business_date.h"
#include "core/format.h"
#include "core/scoped_value.h"
#include "db/database.h"
#include "ledger/position_row.h"
#include "ledger/vat.h"

namespace tl {

namespace {

constexpr const char* kNoTable = "Bitte zuerst Tisch anwählen!";

// Gives the text up to the first carriage return, or the whole text when there is none, because
// npos as the length keeps the rest.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\r')); }

// Strips leading and trailing blanks only; an empty or all-blank text gives an empty string.
std::string trimmed(const std::string& text) {
    const auto b = text.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

// Monday first, as the station file lists the days.
int day_index(const Date& d) { return (weekday(d) + 5) % 7; }

// The price entry and the surcharge belong to one Enter: whatever the
// booking made of them, the next article is priced afresh and not at the
// price left behind by the one before.
struct EntryReset {
    explicit EntryReset(Context& ctx)
        : price(ScopedValue<std::string>::ending_as(ctx.fields.Edit2, {})),
          surcharge(ScopedValue<double>::ending_as(ctx.till.surcharge, 0)) {}
    ScopedValue<std::string> price;
    ScopedValue<double> surcharge;
};

// The till state a booking changes before its position is written; restored
// when the position cannot be written.
struct Snapshot {
    // Receipt and order numbers, the table waiter, the item count and the guest fields that
    // opening a table or booking a position can change.
    long long receipt_no, order_no, table_waiter_no, item_count;
    bool order_open;
    std::string guest_name, table_waiter_name, edit4, edit18;

    Snapshot(const TillState& t, const ConsoleFields& f)
        : receipt_no(t.receipt_no), order_no(t.order_no), table_waiter_no(t.table_waiter_no),
          item_count(t.item_count), order_open(t.order_open), guest_name(t.guest_name),
          table_waiter_name(t.table_waiter_name), edit4(f.Edit4), edit18(f.Edit18) {}

    // item_count and last_posi are reset on every failure. The rest is reset only when this
    // booking opened the table, the case whose rollback also undoes that opening.
    void restore(TillState& t, ConsoleFields& f, bool opened) const {
        t.item_count = item_count;
        // A position that was not written has no number later operations
        // (kitchen text, variant text) could refer to.
        t.last_posi = 0;
        if (!opened) return;
        t.receipt_no = receipt_no;
        t.order_no = order_no;
        t.order_open = order_open;
        t.guest_name = guest_name;
        t.table_waiter_no = table_waiter_no;
        t.table_waiter_name = table_waiter_name;
        f.Edit4 = edit4;
        f.Edit18 = edit18;
    }
};

}  // namespace

// F5 and F6 each have two codes. Every other code, including 0, maps to other, which article_enter
// ignores.
ArticleKey Booking::article_key(int key_code) {
    switch (key_code) {
        case 13:
            return ArticleKey::enter;
        case 116:
        case 196:
            return ArticleKey::f5;
        case 117:
        case 197:
            return ArticleKey::f6;
        default:
            return ArticleKey::other;
    }
}

void Booking::update_business_date() {
    // When business_date_at yields nothing, the stored business date stays as it was.
    if (auto d = business_date_at(ctx_.clock.now(), ctx_.settings.day_change_time)) ctx_.settings.business_date = *d;
}

void Booking::article_enter(ArticleKey key) {
    auto& f = ctx_.fields;
    auto& till = ctx_.till;
    auto& db = ctx_.db;
    // Cleared first, so every early return below reports that nothing was written.
    written_ = false;
    if (key == ArticleKey::f5 || key == ArticleKey::f6) {
        // F5 and F6 refill an empty article field with the last article number. F6 does nothing
        // more, and F5 also starts the cancellation when a handler is set.
        if (f.Edit1.empty()) f.Edit1 = till.article_no;
        if (key == ArticleKey::f5 && on_cancel) on_cancel();
        return;
    }
    if (key != ArticleKey::enter) return;
    // A refused selection leaves table_no at the refused table; nothing may
    // be booked onto it.
    if (!tables_.selection.selection_ok()) {
        ctx_.meldung(kNoTable);
        return;
    }
    // Declared after the table check, so an Enter refused for a missing table keeps the price and
    // surcharge. From here on, every path resets them.
    const EntryReset reset(ctx_);

    db.commit();
    update_business_date();
    auto last = db.query_first("select * from lasttag");
    till.happy_hour = last && last->text("happyhour") == "1";
    // The day counts as closed when lasttag has a date and the business date is not after it, so a
    // business date equal to that date is closed. No lasttag row, or a null date, leaves booking
    // open.
    till.day_closed = last && !last->is_null("datum") && !(ctx_.settings.business_date > last->datetime("datum").date);
    if (till.day_closed) {
        ctx_.meldung("Tagesabschluss wurde bereits durchgeführt, keine Buchung möglich");
        return;
    }

    till.article_no = f.Edit1;
    // A free position skips the lookup and books the price and text already in the entries,
    // without a linked article.
    if (till.free_position) {
        till.article_found = false;
        till.linked_article_no.clear();
    } else if (!lookup_article()) {
        ctx_.meldung(catalogue_text(1035));
        return;
    }
    // Saved before book, which resets Edit9 to 1 after writing, so the linked article gets the
    // quantity typed for the main one.
    const std::string booked_quantity = f.Edit9;
    if (!book()) {
        // Drops a link found for an article that was then refused, so it is not carried into the
        // next booking.
        till.linked_article_no.clear();
        return;
    }
    if (!till.linked_article_no.empty()) {
        book_linked_article(booked_quantity);
        // The Enter booked its article, whatever became of the linked one.
        written_ = true;
    }
    ctx_.changed();
}

void Booking::book_linked_article(const std::string& booked_quantity) {
    auto& f = ctx_.fields;
    auto& till = ctx_.till;
    f.Edit1 = till.linked_article_no;
    till.article_no = f.Edit1;
    // The linked article gets the main article's quantity, taken from the copy saved before book
    // reset Edit9.
    f.Edit9 = std::to_string(round_half_even(number_or_zero(booked_quantity)));
    const bool found = lookup_article();
    // Only one level of linking: the linked article's own link is not followed.
    till.linked_article_no.clear();
    if (!found) {
        ctx_.meldung(catalogue_text(1035));
        return;
    }
    // Overrides whatever lookup_article priced: the linked article always gets its sale price less
    // the table discount, with no happy-hour or variant price. For example, 4.00 with a 10 %
    // discount gives 3.60.
    f.Edit2 = format_amount(article_.verkaufspreis * (1 - till.discount_percent / 100));
    book();
}

void Booking::article_changed() {
    auto& e = ctx_.fields.Edit1;
    // Only an exact "+" or a single blank is emptied; longer entries stay for lookup_article.
    if (e == "+" || e == " ") e.clear();
}

void Booking::article_key_released() {
    // An empty close_code falls back to the word close.
    const std::string& code = ctx_.settings.close_code.empty() ? std::string("close") : ctx_.settings.close_code;
    if (ctx_.fields.Edit1 == code) tables_.waiter.console_logout();
}

void Booking::lookup_key() {
    // Without a selected table, nothing is looked up and the window is not refreshed.
    if (!tables_.selection.require_table()) return;
    if (!lookup_article()) ctx_.meldung(catalogue_text(1035));
    ctx_.changed();
}

void Booking::apply_schedule() {
    const auto& s = ctx_.settings;
    // Without a schedule, happy_hour stays as the switch or the lasttag row set it.
    if (!s.happy_schedule) return;
    const DateTime now = ctx_.clock.now();
    // A day not marked "1" leaves happy_hour untouched rather than switching it off.
    if (s.happy_days[day_index(now.date)] != "1") return;
    const int t = seconds_of_day(now);
    // The settings hold hours and minutes, and ":00" adds the seconds. A time that does not parse
    // is negative and switches happy hour off. Both ends count: 17:00 to 19:00 includes 19:00:00
    // but not 19:00:01.
    const int from = parse_time_of_day(s.happy_from + ":00");
    const int to = parse_time_of_day(s.happy_to + ":00");
    ctx_.till.happy_hour = from >= 0 && to >= 0 && t >= from && t <= to;
}

bool Booking::in_happy_groups(long long warengrp) const {
    // Takes the group list for the business date's weekday, whereas apply_schedule checks the
    // clock's weekday.
    const std::string& entry = ctx_.settings.happy_groups[day_index(ctx_.settings.business_date)];
    size_t start = 0;
    // Splits on commas. The <= lets the last piece, after the final comma, be checked. For "3,7"
    // it checks 3, then 7, and then start passes the size and the loop ends. Empty or non-numeric
    // pieces match nothing.
    while (start <= entry.size()) {
        size_t comma = entry.find(',', start);
        if (comma == std::string::npos) comma = entry.size();
        const auto group = parse_integer(entry.substr(start, comma - start));
        if (group && *group == warengrp) return true;
        start = comma + 1;
    }
    return false;
}

bool Booking::lookup_article() {
    auto& f = ctx_.fields;
    auto& till = ctx_.till;
    auto& db = ctx_.db;
    // Cleared first, so a failed lookup leaves book seeing no article.
    till.article_found = false;
    f.Edit1 = remove_first(f.Edit1, "+");
    till.article_no = f.Edit1;
    // Longer than the column: no article can have that number.
    if (f.Edit1.size() > 30) return false;
    auto m = db.query_first("select * from material where artikelnummer = :artikelnummer", {{"artikelnummer", f.Edit1}});
    if (!m) return false;
    // The link is taken even when it is empty; article_enter books it only when it is not empty.
    till.linked_article_no = m->text("artikelnrp");
    till.article_found = true;
    article_.artikelnummer = m->text("artikelnummer");
    article_.text = m->text("text");
    article_.verkaufspreis = m->number("verkaufspreis");
    article_.listenpreis = m->number("listenpreis");
    article_.warengrp = m->integer("warengrp");
    article_.mwst = m->text("mwst");

    // A price typed before Enter is kept. Only a zero or non-numeric entry becomes the discounted
    // sale price: for example, 5.00 with a 20 % discount gives 4.00.
    const double entered = number_or_zero(f.Edit2);
    apply_schedule();
    const double factor = 1 - till.discount_percent / 100;
    if (entered == 0) f.Edit2 = format_amount(article_.verkaufspreis * factor);
    till.happy_price = false;
    // Happy hour replaces even a typed price with the discounted list price when the article has
    // one. Without a list price, the price from above stays, but happy_price is still set, so a
    // variant's happy price can apply below.
    if (till.happy_hour) {
        if (article_.listenpreis != 0) f.Edit2 = format_amount(article_.listenpreis * factor);
        till.happy_price = true;
        const std::string& groups = ctx_.settings.happy_groups[day_index(ctx_.settings.business_date)];
        // With a schedule and a non-blank group list for the day, an article outside those groups
        // falls back to the sale price. A blank list lets every group have happy prices.
        if (ctx_.settings.happy_schedule && !trimmed(groups).empty() && !in_happy_groups(article_.warengrp)) {
            f.Edit2 = format_amount(article_.verkaufspreis * factor);
            till.happy_price = false;
        }
    }
    // A variant booking overrides all of the above: it takes the variant's price, or its happy
    // price when happy pricing held and that price is not zero. Without a matching variant row,
    // the price from above stays.
    if (till.variant_booking) {
        auto v = db.query_first("select vpreis, vhappypreis, vtext from pvarianten where artikelnummer = :artikelnummer "
                                "and vpos = :vpos",
                                {{"artikelnummer", f.Edit1}, {"vpos", till.variant_pos}});
        if (v) {
            f.Edit2 = format_amount(v->number("vpreis") * factor);
            if (till.happy_price && v->number("vhappypreis") != 0)
                f.Edit2 = format_amount(v->number("vhappypreis") * factor);
        }
    }
    till.variant_group = m->integer("vgruppe");
    // A variant booking keeps its own text in Edit5. The flag applies to one lookup only and is
    // cleared for the next.
    if (!till.variant_booking) f.Edit5 = first_line(article_.text);
    till.variant_booking = false;
    // Takes only the first character of the kitchen column; an empty column gives an empty mark.
    till.kitchen_mark = m->text("kueche").substr(0, 1);
    return true;
}

// Books with the article looked up last or, when there is none, with the highlighted receipt row;
// the price and surcharge are reset afterwards.
void Booking::buchen() {
    const EntryReset reset(ctx_);
    book();
}

// The day counts as closed when the newest kasse date is not before the business date. No row, or
// a null maximum, leaves it open.
bool Booking::day_closed_by_kasse() {
    auto k = ctx_.db.query_first("select max(datum) datum from kasse");
    if (!k || k->is_null("datum")) return false;
    return !(ctx_.settings.business_date > k->datetime("datum").date);
}

bool Booking::book() {
    auto& f = ctx_.fields;
    auto& till = ctx_.till;
    written_ = false;
    // read_table yields nothing for a table it cannot read; the message names the number that was
    // asked for.
    auto table = tables_.selection.read_table();
    if (!table) {
        ctx_.meldung("falsche Tischnummer : " + std::to_string(till.table_no));
        return false;
    }
    till.receipt_no = table->belegnr;
    // Without a looked-up article, the highlighted position of the receipt view is booked again.
    // An out-of-range highlight returns without a message.
    if (!till.article_found && !till.free_position) {
        const int cur = f.receipt_view_current;
        if (cur < 0 || cur >= static_cast<int>(f.receipt_view.size())) return false;
        f.Edit1 = f.receipt_view[cur].artikelnummer;
        if (!lookup_article()) {
            ctx_.meldung(catalogue_text(1035));
            return false;
        }
    }

    // Every refusal comes before the first write, so a refused booking
    // leaves a free table free.
    if (f.Edit2.empty()) return false;
    const auto price = parse_number(f.Edit2);
    const auto quantity = parse_number(f.Edit9);
    // A number no receipt column can print (1e300) is as unusable as text.
    if (!price || !quantity || !printable_number(*price) || !printable_number(*quantity) ||
        !printable_number((*price + till.surcharge) * *quantity)) {
        ctx_.meldung(catalogue_text(1036));
        if (on_focus_price) on_focus_price();
        return false;
    }
    update_business_date();
    if (day_closed_by_kasse()) {
        ctx_.meldung("Tagesabschluss bereits gebucht, kein speichern möglich");
        return false;
    }

    // Taken before anything is opened or written, so that a failed write can put it back.
    const Snapshot before(till, f);
    db::UnitOfWork unit(ctx_.db);
    bool opened = false;
    // Status F is a free table. It is opened now, and opened tells the failure path that there is
    // an opening to undo.
    if (table->status == "F") {
        tables_.selection.open_table();
        opened = true;
    }
    // The surcharge applies per unit: price 3.00 with a 0.50 surcharge gives an epreis of 3.50,
    // and a quantity of 2 books 7.00.
    const double epreis = *price + till.surcharge;
    if (!book_position(epreis, *quantity, opened)) {
        // Only an opening of the table is there to undo; rolling back
        // otherwise would also throw away the caller's earlier work.
        if (opened)
            unit.rollback();
        else
            unit.commit();
        before.restore(till, f, opened);
        ctx_.changed();
        return false;
    }
    unit.commit();
    written_ = true;
    tables_.view.show_booked_position(till.last_posi, booked_amount_);
    return true;
}

bool Booking::book_position(double price, double quantity, bool& opened) {
    auto& f = ctx_.fields;
    auto& till = ctx_.till;
    const auto& s = ctx_.settings;
    if (f.Edit1 != catalogue_text(103)) till.item_count += round_half_even(quantity);
    double epreis = price;
    double preis = price * quantity;

    // The article's own VAT class is used unless VAT was set manually. A free position keeps the
    // class already set.
    if (till.article_found && !till.vat_manual) till.vat_class = article_.mwst;
    // With manual VAT, the goods kind of the article's group decides, ignoring case: G gives class
    // 1 and S gives class 2. Any other kind, or no group row, keeps the manual class.
    if (till.vat_manual && !till.free_position) {
        auto g = ctx_.db.query_first("select warenart from warengrp where warengrp = :warengrp",
                                     {{"warengrp", article_.warengrp}});
        std::string kind = g ? g->text("warenart") : "";
        for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (kind == "G") till.vat_class = "1";
        if (kind == "S") till.vat_class = "2";
    }
    const bool converts = apply_vat_class(ctx_) && till.vat_class != "0";
    // Net prices are grossed up only when apply_vat_class succeeded and the class is not 0. For
    // example, a net 10.00 at vat_rate 19 becomes 11.90.
    if (converts && s.net_prices) {
        preis *= 1 + till.vat_rate / 100;
        epreis *= 1 + till.vat_rate / 100;
    }

    // The customer display line is the amount and the VAT letter, padded to amount_width.
    till.display_line = pad_left(format_amount(preis) + " " + till.vat_letter, s.amount_width);

    f.Edit1 = remove_first(f.Edit1, "+");
    if (!insert_or_merge(epreis, preis, quantity, opened)) return false;
    // The guest sees only what was booked.
    if (on_customer_display) on_customer_display(till.display_line);

    // Passes the text from the first carriage return on, carriage return included. A one-line text
    // sends nothing.
    if (s.print_second_text_line && till.article_found && on_second_text_line) {
        const auto cr = article_.text.find('\r');
        if (cr != std::string::npos) on_second_text_line(article_.text.substr(cr));
    }
    // Cleared, so a later book without a lookup goes through the highlighted row instead of
    // rebooking this article. The quantity entry returns to 1.
    till.article_found = false;
    f.Edit9 = "1";
    return true;
}

bool Booking::insert_or_merge(double epreis, double preis, double quantity, bool& opened) {
    auto& f = ctx_.fields;
    auto& till = ctx_.till;
    auto& db = ctx_.db;
    const auto& s = ctx_.settings;
    const DateTime now = ctx_.clock.now();

    // Read again after book's opening, so the receipt number and status reflect the table as it
    // now stands.
    auto table = tables_.selection.read_table();
    if (!table) {
        ctx_.meldung("falsche Tischnummer : " + std::to_string(till.table_no));
        return false;
    }
    till.receipt_no = table->belegnr;
    if (table->status == "F") {
        tables_.selection.open_table();
        opened = true;
    } else {
        // In an occupied table, the order number is the table's own. statust 1 marks that order as
        // closed, so the new position starts the next order number.
        till.order_no = table->bestellnr;
        if (table->statust == "1") till.order_no = table->bestellnr + 1;
    }

    std::string artikelnummer = f.Edit1;
    bool merged = false;
    // A variant group and a free position both keep their own position.
    if (s.merge_positions && till.variant_group == 0 && !till.free_position) {
        // Equal means the same receipt, article, unit price, order, text and VAT rate, with status
        // 1 and no kitchen text.
        const auto rows = db.query("select * from kasseb where belegnr = :belegnr and artikelnummer = :artikelnummer and "
                                   "epreis = :epreis and status = '1' and bestellnr = :bestellnr and ktext = '' and "
                                   "text = :text and mwst = :mwst",
                                   {{"belegnr", till.receipt_no},
                                    {"artikelnummer", cut(artikelnummer, 30)},
                                    {"epreis", epreis},
                                    {"bestellnr", till.order_no},
                                    {"text", cut(f.Edit5, 100)},
                                    {"mwst", till.vat_rate}});
        // Merges only when exactly one row matches; none or several lead to a new position.
        if (rows.size() == 1) {
            till.last_posi = rows.front().integer("posi");
            // The merge raises quantity and amount and refreshes the kitchen mark and time. All
            // other values of the first booking stay.
            db.execute("update kasseb set menge = menge + :menge, preis = preis + :preis, kueche = :kueche, uhrzeit = "
                       ":uhrzeit where belegnr = :belegnr and posi = :posi",
                       {{"menge", quantity},
                        {"preis", preis},
                        {"kueche", till.kitchen_mark},
                        {"uhrzeit", format_time(now)},
                        {"belegnr", till.receipt_no},
                        {"posi", till.last_posi}});
            merged = true;
        }
    }
    if (!merged) {
        artikelnummer = remove_first(remove_first(artikelnummer, " "), " ");
        PositionRow row;
        // posi continues the receipt's numbering, and last_posi points later operations at this
        // row.
        row.posi = next_posi(db, till.receipt_no);
        till.last_posi = row.posi;
        row.kassenr = s.till_number;
        row.datum = s.business_date;
        row.belegnr = till.receipt_no;
        row.splittnr = 0;
        row.bestellnr = till.order_no;
        row.tischnr = till.table_no;
        row.artikelnummer = artikelnummer;
        row.preis = preis;
        row.epreis = epreis;
        row.menge = quantity;
        row.menged = 0;
        row.mwst = till.vat_rate;
        // The cashier is the table's waiter or the console's, depending on use_table_waiter.
        row.kassierer = std::to_string(s.use_table_waiter ? till.table_waiter_no : till.waiter_no);
        row.text = f.Edit5;
        row.zeit1 = now;
        row.uhrzeit = format_time(now);
        try {
            insert_position(db, row);
        } catch (const db::Error& e) {
            // A lost connection goes on to the caller. Any other insert error is reported and
            // returns false, so book rolls back a table it opened.
            if (e.connection_lost()) throw;
            ctx_.meldung(catalogue_text(1038));
            return false;
        }
    }

    // After a merge or an insert, the table sum grows by preis and statust 0 marks the table's
    // order as open.
    db.execute("update tisch set summe = summe + :menge, bestellnr = :bestellnr, statust = '0' where tischnr = :tischnr",
               {{"menge", preis}, {"bestellnr", till.order_no}, {"tischnr", till.table_no}});
    till.order_open = true;
    booked_amount_ = preis;
    // Stock is lowered only for a looked-up article, never for a free position.
    if (s.stock_keeping && till.article_found)
        db.execute("update material set lagerbestand = lagerbestand - :bestand where artikelnummer = :artikelnummer",
                   {{"bestand", quantity}, {"artikelnummer", till.article_no}});
    db.commit();

    // The booking list records the article number as it was written or merged, with the time,
    // waiter, table and receipt.
    ctx_.bookings.add({format_time(now), std::to_string(till.waiter_no), std::to_string(till.table_no),
                       std::to_string(till.receipt_no), format_whole(quantity), artikelnummer, f.Edit5,
                       format_amount(preis)});
    return true;
}

void Booking::vat_key(int key) { apply_vat_key(ctx_, key); }

void Booking::clear_entries() {
    auto& f = ctx_.fields;
    f.Edit1.clear();
    f.Edit2.clear();
    f.Edit5.clear();
    // The quantity entry goes back to 1, not to empty.
    f.Edit9 = "1";
    ctx_.changed();
}

void Booking::toggle_happy_hour() { set_happy_hour(!ctx_.till.happy_hour); }

void Booking::set_happy_hour(bool on) {
    ctx_.till.happy_hour = on;
    // The caption follows the switch; apply_schedule and the lasttag read change the flag without
    // touching it.
    ctx_.fields.discount_caption = on ? "Happy Hour" : "";
    ctx_.changed();
}

}  // namespace tl
