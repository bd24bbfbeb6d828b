/*
 * Executes the tablet messages the dispatcher handles itself: article and free-position bookings,
 * variant texts appended to the last position, the hospitality form and guest data. Every other
 * command goes to the handlers registered in commands_. The handlers check numbers and lengths
 * before booking or storing, then put the values into the console fields and till state and call
 * the booking or storage routine. The outcome is reported as a trace line prefixed with the
 * message's table.
 */
#include "jobs/dispatcher.h"

#include "backoffice/guests.h"
#include "catalogue/catalogue.h"
#include "core/format.h"
#include "core/scoped_value.h"
#include "db/database.h"

namespace tl {

namespace {

// A quantity or price field the booking can take: a number that the receipt
// columns can print. Checked before the booking, so that a refused line
// costs nothing (no table opened, no receipt number drawn).
bool usable_number(const std::string& text) {
    const auto v = parse_number(text);
    return v && printable_number(*v);
}

// Where the fields of a guest-data message are stored.
struct StoredField {
    int field;
    const char* table;
    const char* column;
    const char* label;
};
// Field 3 is checked against both the gast and the kasseb column.
constexpr StoredField kGuestFields[] = {
    {3, "gast", "gastname", "Gastname"},   {3, "kasseb", "gastname", "Gastname"}, {4, "gast", "adresse2", "Straße"},
    {6, "gast", "plz", "Postleitzahl"},    {7, "gast", "ort", "Ort"},             {8, "gast", "telefon", "Telefon"},
    {9, "gast", "adresse", "Adresszusatz"}, {10, "gast", "infotext", "Info"},
};

std::string too_long(const char* label, size_t length, int size) {
    return std::string(label) + " zu lang (" + std::to_string(length) + " Zeichen, höchstens " + std::to_string(size) + ")";
}

}  // namespace

void Dispatcher::execute(const Message& m) {
    switch (m.command()) {
        case 'D': book_article(m); return;
        case 'F': book_free_position(m); return;
        case 'L': append_variant_text(m); return;
        case 'W':
            ctx_.dispatch.hospitality_form = true;
            // Marks the hospitality form with 8 lines; nothing is booked.
            ctx_.dispatch.hospitality_lines = 8;
            ctx_.meldung(table_prefix(m) + " Bewirtungsnachweis");
            return;
        case 'T': store_guest(m); return;
        case 'K': ctx_.meldung("K-Telegramm erhalten"); return;
        case 'M':
        case 'Q':
            return;  // the table selection of the preamble is all they do
        default: break;
    }
    // A command that is neither handled above nor registered is ignored.
    auto it = commands_.find(m.command());
    if (it != commands_.end()) it->second(m);
}

void Dispatcher::book_article(const Message& m) {
    const std::string line = table_prefix(m) + " " + m.field(3) + "*" + m.field(4);
    // The quantity is checked before the console fields are set, so a refused booking leaves them
    // unchanged.
    if (!usable_number(m.field(3))) {
        ctx_.meldung(line + " nicht gebucht: " + catalogue_text(1036));
        return;
    }
    ctx_.fields.Edit9 = m.field(3);
    ctx_.fields.Edit1 = m.field(4);
    booking_.article_enter();
    ctx_.meldung(booking_.last_booking_written() ? line + " " + ctx_.fields.Edit5 : line + " nicht gebucht");
}

void Dispatcher::book_free_position(const Message& m) {
    // These fields are filled before the price check, so a refused price leaves them holding the
    // message's values.
    ctx_.fields.Edit9 = m.field(3);
    ctx_.fields.Edit5 = m.field(4);
    std::string price = m.field(6);
    // Decimal points become commas before the number check, e.g. "3.50" is checked and booked as
    // "3,50". The trace shows the field as it was sent.
    for (char& c : price)
        if (c == '.') c = ',';
    ctx_.fields.Edit2 = price;
    if (!usable_number(price)) {
        ctx_.meldung(table_prefix(m) + " " + m.field(6) + " Preis falsch");
        return;
    }
    const std::string line = table_prefix(m) + " " + m.field(3) + "*" + m.field(4);
    if (!usable_number(m.field(3))) {
        ctx_.meldung(line + " nicht gebucht: " + catalogue_text(1036));
        return;
    }
    // Field 7 "1" books VAT key 1 as article FF01; any other value books key 2 as FF02.
    if (m.field(7) == "1") {
        booking_.vat_key(1);
        ctx_.fields.Edit1 = "FF01";
    } else {
        booking_.vat_key(2);
        ctx_.fields.Edit1 = "FF02";
    }
    {
        const ScopedValue free_position(ctx_.till.free_position, true, false);
        booking_.article_enter();
    }
    ctx_.meldung(booking_.last_booking_written() ? line + " " + m.field(6) : line + " nicht gebucht");
}

void Dispatcher::append_variant_text(const Message& m) {
    const std::string text = tablet_text(m.field(4));
    // The lookup uses the first 50 characters of the text. No matching variant means no surcharge.
    auto row = ctx_.db.query_first("select vpreis from varianten where vtext = :vtext", {{"vtext", text.substr(0, 50)}});
    const double surcharge = row ? row->number("vpreis") : 0.0;
    // The variant belongs to the receipt the console shows; a table without an
    // open receipt has nothing to append to.
    const auto receipt = parse_integer(ctx_.fields.Edit18);
    // Edit18 must hold a positive receipt number; otherwise the message throws instead of writing
    // a trace line.
    if (!receipt || *receipt <= 0)
        throw std::runtime_error(table_prefix(m) + ": kein offener Beleg für den Variantentext");
    // The texts pile up in one column; what would not fit is refused whole.
    const auto size = ctx_.db.column_sizes().size("kasseb", "ktext");
    if (size) {
        auto pos = ctx_.db.query_first("select ktext from kasseb where belegnr = :belegnr and posi = :posi",
                                       {{"belegnr", *receipt}, {"posi", ctx_.till.last_posi}});
        // Counts the existing text, the new text and the appended "\r\n". E.g. 40 + 9 + 2 = 51 is
        // refused for a column of 50. Without a known column size, nothing is checked.
        const size_t length = (pos ? pos->text("ktext").size() : 0) + text.size() + 2;
        if (length > static_cast<size_t>(*size)) {
            ctx_.meldung(table_prefix(m) + " " + too_long("Variantentext", length, *size) + ", nicht angefügt");
            return;
        }
    }
    // The surcharge is added to both epreis and preis of the last position, and the change is
    // committed at once.
    ctx_.db.execute(
        "update kasseb set ktext  = ktext || :ktext, epreis = epreis + :aufpreis, preis = preis + :aufpreis "
        " where belegnr = :belegnr "
        " and posi = :posi ",
        {{"ktext", text + "\r\n"}, {"aufpreis", surcharge}, {"belegnr", *receipt}, {"posi", ctx_.till.last_posi}});
    ctx_.db.commit();
    ctx_.meldung(table_prefix(m) + " --> " + text);
}

void Dispatcher::store_guest(const Message& m) {
    const auto& sizes = ctx_.db.column_sizes();
    for (const auto& f : kGuestFields) {
        const auto size = sizes.size(f.table, f.column);
        const size_t length = m.field(f.field).size();
        if (size && length > static_cast<size_t>(*size)) {
            ctx_.meldung(table_prefix(m) + " " + too_long(f.label, length, *size) + ", Gastdaten nicht gespeichert");
            return;
        }
    }
    // The values are taken over only after every length has passed, so guest data is stored whole
    // or not at all.
    ctx_.till.guest_name = m.field(3);
    ctx_.dispatch.guest_street = m.field(4);
    ctx_.dispatch.guest_postcode = m.field(6);
    ctx_.dispatch.guest_city = m.field(7);
    ctx_.dispatch.guest_phone = m.field(8);
    ctx_.dispatch.guest_addition = m.field(9);
    ctx_.dispatch.guest_info = m.field(10);
    store_gast(ctx_);
}

}  // namespace tl
