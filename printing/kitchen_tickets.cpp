/*
 * Prints kitchen tickets for the positions of till.receipt_no whose quantity still exceeds what
 * was already sent (menged). drucke_arbeitsbon prints one collective ticket per distinct printer
 * value of the set's column; drucke_einzelarbeitsbon prints a ticket per position, or per unit.
 * Each ticket loads its printer, then prints kopfdaten_abon, the position lines and end_of_ticket.
 * When printer_.output_failures() changes across a ticket, that ticket's rows go into the returned
 * Unsent map, keyed by posi with their menged. ticket_counter is shared by both kinds of ticket,
 * and only set 1 advances it.
 */
#include "printing/kitchen_tickets.h"

#include <stdexcept>

#include "core/format.h"
#include "db/database.h"

namespace tl {

namespace {

// Set 1 selects the first column of each pair; any other set number selects the second.
const char* collective_column(int set) { return set == 1 ? "w.shop" : "w.drucker2"; }
const char* single_column(int set) { return set == 1 ? "w.drucker3" : "w.drucker4"; }

// Positions of the receipt that still have to go to the kitchen.
constexpr const char* kOpenPositions =
    " from kasseb k "
    " left outer join material m on m.artikelnummer = k.artikelnummer "
    " left outer join warengrp w on w.warengrp = m.warengrp "
    " where k.belegnr = :belegnr "
    " and k.menge > coalesce(k.menged, 0) "
    " and (k.status <> 'S' or k.status is null) "
    " and (m.kein_abon <> 'X' or m.kein_abon is null) ";

// Everything after the first carriage return and the character after it.
std::optional<std::string> after_first_break(const std::string& text) {
    const size_t cr = text.find('\r');
    if (cr == std::string::npos) return std::nullopt;
    // Returns nullopt when there is no carriage return, and an empty string when nothing follows
    // the pair. For example, "Soup\r\nwith bread" gives "with bread".
    return cr + 2 <= text.size() ? text.substr(cr + 2) : std::string();
}

// Remembers the positions of a ticket that did not reach its printer.
void keep_unsent(KitchenTickets::Unsent& unsent, const db::Rows& rows) {
    // emplace keeps the first entry for a posi that is already in the map.
    for (const auto& row : rows) unsent.emplace(row.integer("posi"), row.number("menged"));
}

std::string order_by(const StationSettings& s) {
    if (s.ticket_sort_by_vat) {
        if (s.ticket_sort_by_article) return " order by k.mwst desc, k.artikelnummer";
        if (s.ticket_sort_by_position) return " order by k.mwst desc, k.posi";
        return " order by k.mwst desc, w.speisenfolge, k.artikelnummer";
    }
    if (s.ticket_sort_by_article) return " order by k.artikelnummer, k.posi";
    if (s.ticket_sort_by_position) return " order by k.posi";
    return " order by w.speisenfolge, k.posi";
}

}  // namespace

db::Rows KitchenTickets::printer_values(const std::string& column) {
    // Printer value '0' is left out. NULL stays in as its own group, which printer_number then
    // sends to the default kitchen printer.
    return ctx_.db.query("select distinct " + column + " drucker " + kOpenPositions + " and (" + column + " <> '0' or " +
                             column + " is null) order by 1",
                         {{"belegnr", ctx_.till.receipt_no}});
}

db::Rows KitchenTickets::positions(const std::string& column, const db::Row& printer_value) {
    // The NULL group is matched with "is null", since "= :drucker" never matches NULL in SQL.
    const bool null_group = printer_value.is_null("drucker");
    std::string sql =
        "select k.tischnr, k.kassierer, k.menge - coalesce(k.menged, 0) menge, k.artikelnummer, k.text, k.mwst, "
        " k.ktext, k.epreis, k.preis, m.b_text, w.speisenfolge, m.text mtext, m.zusatztext, "
        " m.artikelnummer martikel, k.posi, coalesce(k.menged, 0) menged";
    sql += kOpenPositions;
    sql += null_group ? " and " + column + " is null" : " and " + column + " = :drucker";
    sql += order_by(ctx_.settings);
    db::Params params = {{"belegnr", ctx_.till.receipt_no}};
    if (!null_group) params.emplace_back("drucker", printer_value.text("drucker"));
    return ctx_.db.query(sql, params);
}

long long KitchenTickets::printer_number(const db::Row& printer_value) const {
    const std::string text = printer_value.is_null("drucker") ? ctx_.settings.default_kitchen_printer
                                                               : printer_value.text("drucker");
    const auto number = parse_integer(text);
    // A value that is not an integer throws and ends the whole run. Tickets already printed stay
    // printed, and the Unsent gathered so far is lost with the exception.
    if (!number) throw std::runtime_error("'" + text + "' ist keine gültige Druckernummer für den Arbeitsbon");
    return *number;
}

std::string KitchenTickets::waiter_name() const {
    if (ctx_.settings.use_table_waiter && !ctx_.till.table_waiter_name.empty()) return ctx_.till.table_waiter_name;
    return ctx_.till.waiter_name;
}

KitchenTickets::Unsent KitchenTickets::drucke_arbeitsbon(int set) {
    const auto& s = ctx_.settings;
    Unsent unsent;
    printer_.print_logo = false;
    // target is held for every printer group of this run.
    const auto target = printer_.print_to(OutputTarget::device);
    const std::string column = collective_column(set);
    for (const auto& value : printer_values(column)) {
        printer_.lade_drucker(s.pc_number, printer_number(value));
        // The failure count is taken before the ticket, so any output failure during it marks all
        // of the group's rows as unsent.
        const auto failures = printer_.output_failures();
        const db::Rows rows = positions(column, value);
        printer_.use_font('4');
        for (int i = 0; i < s.head_feed; ++i) printer_.drucke("");
        kopfdaten_abon(set);
        if (!s.ticket_extra_line_1.empty() || !s.ticket_extra_line_2.empty()) {
            printer_.drucke("");
            if (!s.ticket_extra_line_1.empty()) printer_.drucke(s.ticket_extra_line_1);
            if (!s.ticket_extra_line_2.empty()) printer_.drucke(s.ticket_extra_line_2);
        }
        printer_.drucke("");

        double sum = 0;
        long long last_course = 0;
        std::string line;
        for (const auto& row : rows) {
            const long long course = row.integer("speisenfolge");
            // Each change of course draws a dashed line, and courses 1 to 3 also get a heading.
            // last_course starts at 0, so courses 1, 1, 2 give Vorspeise before the first row and
            // Hauptspeise before the third.
            if (!s.no_course_headings && course != last_course) {
                last_course = course;
                static const char* const headings[] = {"          Vorspeise", "          Hauptspeise", "          Nachspeise"};
                printer_.drucke(dashes(32));
                if (course >= 1 && course <= 3) {
                    printer_.drucke(headings[course - 1]);
                    printer_.drucke(dashes(32));
                }
            }
            line = positionsdaten_abon(row, Kind::collective);
            printer_.drucke(line);
            // The ticket sum uses the open quantity times the unit price, not the stored preis.
            sum += row.number("menge") * row.number("epreis");
            print_position_extras(row, line);
        }
        if (s.ticket_total) {
            // The dashes are as long as the last position line; with no rows they are empty.
            printer_.drucke(dashes(static_cast<int>(line.size())));
            printer_.drucke("Summe:    " + format_amount(sum));
            printer_.drucke(dashes(static_cast<int>(line.size())));
        }
        if (s.ticket_department_summary) {
            // The department summary counts every non-'S' position of the receipt with its full
            // quantity, not only this printer's open ones.
            const auto departments = ctx_.db.query(
                "select w.abteilung, sum(k.menge) menge from kasseb k "
                " left outer join material m on m.artikelnummer = k.artikelnummer "
                " left outer join warengrp w on w.warengrp = m.warengrp "
                " where k.belegnr = :belegnr and (k.status <> 'S' or k.status is null) "
                " group by w.abteilung",
                {{"belegnr", ctx_.till.receipt_no}});
            for (const auto& d : departments) {
                const std::string name = d.text("abteilung");
                // The quantity is aligned after a 15-column name field.
                printer_.drucke(name + ":" + spaces(15 - static_cast<int>(name.size())) + format_number(d.number("menge")));
            }
        }
        end_of_ticket();
        if (printer_.output_failures() != failures) keep_unsent(unsent, rows);
    }
    return unsent;
}

KitchenTickets::Unsent KitchenTickets::drucke_einzelarbeitsbon(int set) {
    const auto& s = ctx_.settings;
    Unsent unsent;
    printer_.print_logo = false;
    const auto target = printer_.print_to(OutputTarget::device);
    const std::string column = single_column(set);
    for (const auto& value : printer_values(column)) {
        printer_.lade_drucker(s.pc_number, printer_number(value));
        printer_.use_font('4');
        for (const auto& row : positions(column, value)) {
            // With both_ticket_kinds on, the NULL printer group gets no single tickets: the break
            // leaves all of its positions.
            if (s.both_ticket_kinds && value.is_null("drucker")) break;
            const auto failures = printer_.output_failures();
            // With ticket_per_unit, the quantity is rounded half to even: 3 gives three tickets,
            // 2.5 gives two and 0.4 gives none.
            const long long tickets = s.ticket_per_unit ? round_half_even(row.number("menge")) : 1;
            for (long long t = 0; t < tickets; ++t) {
                for (int i = 0; i < s.head_feed; ++i) printer_.drucke("");
                kopfdaten_abon(set);
                if (!s.ticket_extra_line_1.empty()) printer_.drucke(s.ticket_extra_line_1);
                if (!s.ticket_extra_line_2.empty()) printer_.drucke(s.ticket_extra_line_2);
                printer_.drucke("");
                const std::string line = positionsdaten_abon(row, Kind::single);
                printer_.drucke(line);
                print_position_extras(row, line);
                end_of_ticket();
            }
            // A position counts as unsent when any output failure occurred across all of its
            // tickets.
            if (printer_.output_failures() != failures) keep_unsent(unsent, {row});
        }
    }
    printer_.print_logo = true;
    return unsent;
}

void KitchenTickets::kopfdaten_abon(int set) {
    const auto& s = ctx_.settings;
    for (int i = 0; i < s.ticket_head_feed; ++i) printer_.drucke(" ");
    std::string first;
    // Keeps the first 16 characters of the formatted date and time.
    if (!s.ticket_hide_date) first = format_datetime(ctx_.clock.now()).substr(0, 16);
    if (!s.ticket_hide_waiter_table) first += "     " + waiter_name();
    if (!first.empty()) printer_.drucke(first);
    if (!s.ticket_hide_waiter_table) {
        std::string line = s.table_label + ": " + std::to_string(ctx_.till.table_no);
        if (s.ticket_number_on_table_line) {
            // Each set-1 ticket gets a new number; a set-2 ticket repeats the latest one.
            if (set == 1) ++ticket_counter;
            line += "  #" + std::to_string(ticket_counter);
        }
        // The table line prints in Arial 4 points larger, then the previous font name and size are
        // restored.
        const std::string font = printer_.current_font_name;
        const int size = printer_.current_font_size;
        printer_.current_font_name = "Arial";
        printer_.current_font_size = size + 4;
        printer_.drucke(line);
        printer_.current_font_name = font;
        printer_.current_font_size = size;
    }
    if (s.ticket_table_text) {
        auto table = ctx_.db.query_first("select text from tisch where tischnr = :tischnr", {{"tischnr", ctx_.till.table_no}});
        printer_.drucke("");
        printer_.drucke(table ? table->text("text") : "");
    }
    if (s.ticket_receipt_number) printer_.drucke("Beleg: " + std::to_string(ctx_.till.receipt_no));
    // The round line appears only when the number is not already on the table line; it follows the
    // same counting rule.
    if (s.ticket_round_line && !s.ticket_number_on_table_line) {
        if (set == 1) ++ticket_counter;
        printer_.drucke(s.ticket_round_label + " " + std::to_string(ticket_counter));
    }
}

std::string KitchenTickets::positionsdaten_abon(const db::Row& row, Kind kind) const {
    const auto& s = ctx_.settings;
    std::string line;
    // Per-unit single tickets show 1 instead of the open quantity, since each unit has its own
    // ticket.
    if (kind == Kind::single && s.ticket_per_unit && s.single_tickets)
        line = "1";
    else
        line = format_quantity(row.number("menge"));
    line += " X ";
    if (!s.ticket_hide_article_number) line += row.text("artikelnummer") + " ";
    std::string text = row.text("text");
    if (s.ticket_text_from_article && !row.text("b_text").empty()) {
        text = row.text("b_text");
        for (char& c : text)
            if (c == '_') c = ' ';
    }
    // The text is cut to ticket_article_width; a width of 0 or less cuts it to nothing.
    if (static_cast<int>(text.size()) > s.ticket_article_width) text.resize(s.ticket_article_width > 0 ? s.ticket_article_width : 0);
    // The additional text replaces the text after the cut, so it is not cut to the width.
    if (s.ticket_additional_text && !s.single_tickets && !row.text("zusatztext").empty()) text = row.text("zusatztext");
    line += pad_right(text, s.ticket_article_width);
    if (s.ticket_unit_price) line += pad_left(format_amount(row.number("epreis")), s.price_width);
    if (s.ticket_amount) line += pad_left(format_amount(row.number("preis")), s.amount_width);
    return line;
}

void KitchenTickets::print_position_extras(const db::Row& row, const std::string& line) {
    const auto& s = ctx_.settings;
    const std::string article_text = row.text("mtext");
    if (s.ticket_second_text_line) {
        if (auto rest = after_first_break(article_text)) printer_.drucke(*rest);
    }
    // Kitchen text lines are always printed, whatever the settings.
    for (const auto& l : text_lines(row.text("ktext"))) printer_.drucke(l);
    if (!s.no_ingredient_list) {
        // The parts list comes from stueli for the position's article, and its header is printed
        // only when parts exist.
        const auto parts = ctx_.db.query(
            "select s.stmenge, m.mengeneinheit, m.text from stueli s "
            " left outer join material m on m.artikelnummer = s.startikel "
            " where s.artikelnummer = :artikelnummer",
            {{"artikelnummer", row.text("artikelnummer")}});
        if (!parts.empty()) {
            printer_.drucke("-------- Zutatenliste: --------");
            for (const auto& p : parts)
                printer_.drucke(format_whole(p.number("stmenge")) + " " + p.text("mengeneinheit") + " " + p.text("text"));
            printer_.drucke(dashes(31));
            printer_.drucke("");
        }
    }
    if (s.ticket_position_separator) {
        // The separator matches the position line. With second text lines on and a material row,
        // it matches the second text instead, or the whole article text when that has no carriage
        // return.
        size_t length = line.size();
        if (s.ticket_second_text_line && !row.is_null("martikel")) {
            auto rest = after_first_break(article_text);
            length = rest ? rest->size() : article_text.size();
        }
        printer_.drucke(dashes(static_cast<int>(length)));
    }
}

void KitchenTickets::end_of_ticket() {
    const int feed = ctx_.settings.ticket_tail_feed;
    // ticket_tail_feed lines are printed, the last as "."; a feed of 0 or less prints none.
    for (int i = 1; i <= feed; ++i) printer_.drucke(i == feed ? "." : " ");
    printer_.form_feed();
    // End codes are sent only when printing directly, not through the system printer.
    if (!ctx_.settings.use_system_printer) printer_.end_sequence();
    printer_.driver_end_code();
    printer_.end_print_document();
}

}  // namespace tl
