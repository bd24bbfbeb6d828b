/*
 * Builds cancellation tickets as lists of lines and printer profiles, then prints them. render
 * looks up the article's group printer, chooses the single or standard form and can add a
 * receipt-printer copy priced at quantity times unit price. print loads each printout's profiles,
 * selects font slot 4, writes the lines and ends each ticket as the port or system printer needs.
 * Round numbers come from the kitchen tickets' shared counter, which rendering advances.
 */
#include "printing/storno_ticket.h"

#include <algorithm>

#include "catalogue/catalogue.h"
#include "core/format.h"
#include "db/database.h"

namespace tl {

namespace {

constexpr const char* kWord = " Storno ";
constexpr int kWordLength = 8;
constexpr int kWordStart = 9;  // the word fills characters 10 to 17
constexpr int kSingleBanner = 40;

// A printer number of the group columns; an empty or unreadable one is 0,
// which sends the ticket on to the next printer in line.
long long printer_column(const db::Row& row, const std::string& column) {
    if (row.is_null(column)) return 0;
    return parse_integer(row.text(column)).value_or(0);
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\r')); }

}  // namespace

std::string storno_banner(int length) {
    const int n = std::max(length, kWordLength);
    std::string banner(static_cast<size_t>(n), '!');
    // Example: length 12 gives start min(9, 4) = 4, so "!!!! Storno "; length 40 keeps the word at
    // index 9 with 23 "!" after it; length 3 widens to 8 and the banner is just the word.
    banner.replace(static_cast<size_t>(std::min(kWordStart, n - kWordLength)), kWordLength, kWord);
    return banner;
}

StornoTickets::Group StornoTickets::article_group(const StornoPosition& position) {
    Group g;
    auto row = ctx_.db.query_first(
        "select m.artikelnummer, m.text, w.shop, w.drucker3 from material m "
        " join warengrp w on w.warengrp = m.warengrp where m.artikelnummer = :artikelnummer",
        {{"artikelnummer", position.artikelnummer}});
    // Without a group the kitchen still reads what was cancelled: the
    // article columns come from the position.
    g.artikelnummer = position.artikelnummer;
    g.text = first_line(position.text);
    if (!row) return g;
    g.artikelnummer = row->text("artikelnummer");
    g.text = first_line(row->text("text"));
    g.printer = printer_column(*row, "shop");
    // The shop column wins; drucker3 only counts when shop is empty, unreadable or 0, and a group
    // with neither leaves printer 0.
    if (g.printer == 0) g.printer = printer_column(*row, "drucker3");
    return g;
}

void StornoTickets::round_line(std::vector<std::string>& lines) {
    const auto& s = ctx_.settings;
    if (!s.ticket_round_line) return;
    // Incremented before printing, so a counter at 0 shows round 1; each form rendered, including
    // a receipt copy, advances it once.
    ++kitchen_.ticket_counter;
    lines.push_back(s.ticket_round_label + " " + std::to_string(kitchen_.ticket_counter));
}

void StornoTickets::tail_lines(std::vector<std::string>& lines) const {
    const int feed = ctx_.settings.tail_feed;
    // With feed 3 the lines are " ", " " and "."; a feed of 0 or less adds nothing.
    for (int i = 1; i <= feed; ++i) lines.push_back(i == feed ? "." : " ");
}

// The standard form's head: time, table and waiter, table text, receipt
// number and round.
void StornoTickets::head_lines(std::vector<std::string>& lines, const StornoPosition& p) {
    const auto& s = ctx_.settings;
    lines.insert(lines.end(), static_cast<size_t>(std::max(s.head_feed, 0)), "");
    lines.push_back(pad_right("Uhrzeit:", 12) + format_datetime(ctx_.clock.now()));
    lines.push_back(s.table_label + ": " + std::to_string(p.tischnr) + "  " + pad_right(catalogue_text(1257) + ":", 10) +
                    ctx_.till.waiter_name);
    if (s.ticket_table_text) {
        auto table = ctx_.db.query_first("select text from tisch where tischnr = :tischnr", {{"tischnr", ctx_.till.table_no}});
        lines.push_back(table ? table->text("text") : "");
    }
    if (s.ticket_receipt_number) lines.push_back("Beleg: " + std::to_string(p.belegnr));
    round_line(lines);
}

TicketPrintout StornoTickets::standard_form(const StornoPosition& p, const std::string& q, const Group& group,
                                            int profile, const std::string& last_column) {
    const auto& s = ctx_.settings;
    TicketPrintout out;
    out.profiles = {profile};
    head_lines(out.lines, p);
    std::string line = q + "X ";
    if (!s.ticket_hide_article_number) line += group.artikelnummer + " ";
    // The article text is cut to ticket_article_width and padded to it, so the last column starts
    // at the same place on every ticket.
    line += pad_right(group.text.substr(0, static_cast<size_t>(std::max(s.ticket_article_width, 0))), s.ticket_article_width);
    line += last_column;
    // The banner matches the line's width, e.g. "2X 123 " plus a 10-wide text gives 17 characters
    // and a banner with the word at index 9.
    const std::string banner = storno_banner(static_cast<int>(line.size()));
    out.lines.insert(out.lines.end(), {"", banner, line, banner});
    for (const auto& l : text_lines(p.ktext)) out.lines.push_back(l);
    tail_lines(out.lines);
    return out;
}

TicketPrintout StornoTickets::single_form(const StornoPosition& p, const std::string& q, const Group& group) {
    const auto& s = ctx_.settings;
    TicketPrintout out;
    // Profiles load in order, so an existing group printer profile replaces the second printer's;
    // the second printer stays when the group has none or its profile is missing.
    out.profiles = {s.second_printer_number};
    if (group.printer != 0) out.profiles.push_back(static_cast<int>(group.printer));
    out.default_font = true;
    auto& lines = out.lines;
    lines.insert(lines.end(), static_cast<size_t>(std::max(s.head_feed, 0)), "");
    lines.push_back(pad_right("Uhrzeit:", 12) + format_datetime(ctx_.clock.now()));
    lines.push_back(s.table_label + ":   " + std::to_string(p.tischnr));
    lines.push_back(pad_right(catalogue_text(1257) + ":", 12) + ctx_.till.waiter_name);
    if (s.ticket_receipt_number) lines.push_back(pad_right(catalogue_text(9) + ":", 12) + std::to_string(p.belegnr));
    round_line(lines);
    // Unlike the standard form, a fixed 40-character banner, and the position's own number and
    // full text instead of the group's.
    const std::string banner = storno_banner(kSingleBanner);
    lines.push_back("");
    lines.push_back(banner);
    std::string line = q + "X ";
    if (!s.ticket_hide_article_number) line += p.artikelnummer + " ";
    line += p.text;
    if (s.ticket_unit_price) line += " " + format_amount(p.epreis);
    lines.push_back(line);
    for (const auto& l : text_lines(p.ktext)) lines.push_back(l);
    lines.push_back(banner);
    tail_lines(lines);
    return out;
}

std::vector<TicketPrintout> StornoTickets::render(const StornoPosition& p, double quantity) {
    const auto& s = ctx_.settings;
    // Both quantities are rounded half to even before comparing, so 2.5 and 2 both give 2 and
    // count as equal, while 3 against 2 suppresses every printout.
    if (s.storno_ticket_switch_1 && round_half_even(p.menged) != round_half_even(p.menge)) return {};
    const Group group = article_group(p);
    const std::string q = format_quantity(quantity);
    std::vector<TicketPrintout> out;
    if (s.single_tickets) {
        out.push_back(single_form(p, q, group));
    } else {
        const long long printer = group.printer != 0 ? group.printer : s.second_printer_number;
        const std::string unit = s.ticket_unit_price ? pad_left(format_amount(p.epreis), s.price_width) : "";
        out.push_back(standard_form(p, q, group, static_cast<int>(printer), unit));
    }
    // The copy's last column is the cancelled amount, quantity times unit price, right-aligned to
    // price_width.
    if (s.storno_ticket_receipt_profile)
        out.push_back(standard_form(p, q, group, s.receipt_printer_number,
                                    pad_left(format_amount(quantity * p.epreis), s.price_width)));
    return out;
}

void StornoTickets::print(const std::vector<TicketPrintout>& printouts) {
    const auto& s = ctx_.settings;
    printer_.print_logo = false;
    const auto target = printer_.print_to(OutputTarget::device);
    for (const auto& printout : printouts) {
        for (int profile : printout.profiles) printer_.lade_drucker(s.pc_number, profile);
        try {
            printer_.use_font('4');
        } catch (const PrintError& e) {
            if (!printout.default_font) {
                ctx_.meldung("Stornobon nicht gedruckt: " + std::string(e.what()));
                // The skipped printout is never ended, so no form feed or end code is sent for it.
                continue;
            }
            // Font slot 4's name with 8 points and 5 mm line height replaces the failed slot
            // settings.
            printer_.current_font_name = s.sart4;
            printer_.current_font_size = 8;
            printer_.current_line_height = 5;
        }
        for (const auto& line : printout.lines) printer_.drucke(line);
        end_of_ticket();
    }
}

void StornoTickets::end_of_ticket() {
    printer_.form_feed();
    // Both checks read the same setting, so exactly one end code runs: the end sequence on a port,
    // the driver end code on a system printer.
    if (!ctx_.settings.use_system_printer) printer_.end_sequence();
    if (ctx_.settings.use_system_printer) printer_.driver_end_code();
    printer_.end_print_document();
}

void StornoTickets::drucke_stornobon(const StornoPosition& position, double quantity) { print(render(position, quantity)); }

}  // namespace tl
