/*
 * Prints the guest receipt of the current receipt and split part from its kasseb positions.
 * drucke_bon queries the positions grouped so that equal lines merge with summed quantity and
 * price. It then prints head, positions and end either through the printer or, when the dispatch
 * asks for the card terminal, through TerminalBill. print_pos adds each printed amount to totals_
 * per VAT rate, and endbearbeitung derives net and tax from those gross sums before the payment
 * line, fiscal block, footer and end codes. totals_ is cleared at the start of each drucke_bon,
 * and the private steps run only inside it.
 */
#include "printing/guest_receipt.h"

#include <cmath>

#include "catalogue/catalogue.h"
#include "core/format.h"
#include "db/database.h"
#include "fiscal/qr_symbol.h"

namespace tl {

namespace {

// The two trailing spaces count toward the width, so the amount ends two columns before the right
// edge of the field.
std::string amount_text(double value, int width) { return pad_left(format_amount(value) + "  ", width); }

std::string rate_text(double rate) { return pad_left(format_amount(rate), 5); }

}  // namespace

std::string GuestReceipt::waiter_name() const {
    // With use_table_waiter on, the table's waiter is named while that name is known; otherwise
    // the logged-in waiter is named.
    if (ctx_.settings.use_table_waiter && !ctx_.till.table_waiter_name.empty()) return ctx_.till.table_waiter_name;
    return ctx_.till.waiter_name;
}

void GuestReceipt::drucke_bon() {
    const auto& s = ctx_.settings;
    auto& till = ctx_.till;
    // Hidden positions (anzeige 'N') are left out; with show_hidden_priced on, hidden ones with
    // buart 'D' and a price above zero come back.
    std::string visible = "(k.anzeige <> 'N' or k.anzeige is null)";
    if (s.show_hidden_priced) visible = "(" + visible + " or (k.anzeige = 'N' and k.buart = 'D' and k.preis > 0))";
    // Every non-summed column of the select must also appear here. Rows that agree on all of them
    // merge into one line; two rows of the same article with different kitchen texts stay apart.
    std::string group =
        "k.belegnr, k.splittnr, k.text, k.text1, k.text2, k.text3, k.text4, k.artikelnummer, k.mwst, k.status, "
        "k.rechdru, k.zahlart, k.gastname, k.gastnr, k.datum, k.ktext, k.epreis, m.text, m.b_text";
    std::string order = s.sort_by_vat ? " order by k.mwst desc, k.artikelnummer" : " order by k.artikelnummer";
    // The literal 0 keeps a speisenfolge column in the result even when positions are not grouped
    // by course.
    std::string course_column = "0";
    if (s.group_by_course) {
        group += ", w.speisenfolge";
        course_column = "w.speisenfolge";
        order = s.sort_by_vat ? " order by k.mwst desc, w.speisenfolge, k.artikelnummer" : " order by w.speisenfolge, k.artikelnummer";
    }
    const std::string sql =
        "select k.belegnr, k.splittnr, k.text, k.text1, k.text2, k.text3, k.text4, k.artikelnummer, k.mwst, k.status, "
        " k.rechdru, k.zahlart, k.gastname, k.gastnr, k.datum, k.ktext, k.epreis, m.text mtext, m.b_text, " +
        course_column +
        " speisenfolge, sum(k.menge) menge, sum(k.preis) preis"
        " from kasseb k"
        " left outer join material m on m.artikelnummer = k.artikelnummer"
        " left outer join warengrp w on w.warengrp = m.warengrp"
        " where k.belegnr = :belegnr and k.splittnr = :splittnr"
        " and (k.status <> 'S' or k.status is null) and " +
        visible + " group by " + group + order;
    const db::Rows rows = ctx_.db.query(sql, {{"belegnr", till.bill_receipt_no}, {"splittnr", till.bill_split_no}});
    // With no matching positions nothing is printed and no e-receipt is started.
    if (rows.empty()) return;

    ctx_.fields.Edit4 = std::to_string(till.bill_receipt_no);
    ctx_.db.commit();
    // A row in ebonready sets the e-receipt key and mode. Without a row, the dispatch keeps the
    // values it already had. A lizenznr that is not an integer becomes 0.
    if (auto e = ctx_.db.query_first("select lizenznr, ebonon from ebonready where belegnr = :belegnr and splittnr = :splittnr",
                                     {{"belegnr", till.bill_receipt_no}, {"splittnr", till.bill_split_no}})) {
        ctx_.dispatch.ebon_key = parse_integer(e->text("lizenznr")).value_or(0);
        ctx_.dispatch.ebon_mode = e->text("ebonon") == "1";
    }
    if (ctx_.dispatch.ebon_mode) printer_.start_ereceipt();

    // The bill asked for an e-receipt or for paper.
    const auto target = printer_.print_to(ctx_.dispatch.ebon_mode ? OutputTarget::ereceipt : OutputTarget::device);
    // Totals start from zero, so a second receipt never carries sums from the first.
    totals_ = {};
    // A bill for the card terminal's printer has its own narrow layout.
    TerminalBill* const terminal = ctx_.dispatch.print_on_terminal ? terminal_bill : nullptr;
    if (terminal)
        terminal->print_kopf_ec();
    else
        print_kopf(rows.front());
    printer_.use_font('p');
    bool first = true;
    long long last_course = 0;
    const int width = s.receipt_width();
    for (const auto& row : rows) {
        if (s.group_by_course) {
            // A dashed line separates course groups. It is never drawn before the first row,
            // because of first, nor on the terminal layout.
            if (!first && row.integer("speisenfolge") != last_course && !terminal) printer_.drucke(dashes(width));
            last_course = row.integer("speisenfolge");
        }
        first = false;
        // Set from every row before the skip below, so the last row's zahlart wins.
        receipt_payment_type = row.text("zahlart");
        // Rows with this article number are neither printed, totalled nor shown on the display.
        if (row.text("artikelnummer") == catalogue_text(1052)) continue;
        if (terminal) {
            terminal->print_pos_ec(row);
        } else if (!unit_receipt) {
            print_pos(row, row.number("menge"), row.number("preis"));
        } else {
            // menge is rounded half to even. For example, menge 3 with epreis 4.50 prints three
            // lines of 1 × 4.50, while menge 2.5 prints two. The totals then follow epreis times
            // the printed units, not the summed preis.
            const long long units = round_half_even(row.number("menge"));
            for (long long i = 0; i < units; ++i) print_pos(row, 1, row.number("epreis"));
        }
        display_pos();
    }
    ctx_.db.commit();
    // The terminal path ends with the terminal's own closing and the print_on_terminal callback.
    // The paper end, and with it the fiscal block and footer, is not printed here.
    if (terminal) {
        terminal->endbearbeitung_ec();
        if (print_on_terminal) print_on_terminal();
        return;
    }
    endbearbeitung();
}

void GuestReceipt::print_kopf(const db::Row& first) {
    const auto& s = ctx_.settings;
    const std::string indent = spaces(s.header_indent);
    printer_.use_font('k');
    for (int i = 0; i < s.head_feed; ++i) printer_.drucke("");
    for (const auto& l : s.head_lines)
        if (!l.empty()) printer_.drucke(l);
    printer_.use_font('p');
    printer_.drucke(" ");
    print_guest_block(first);
    printer_.drucke(indent + catalogue_text(382) + ":    " + format_datetime_minutes(ctx_.clock.now()));
    if (s.print_till_line)
        printer_.drucke(indent + catalogue_text(997) + ":    " + std::to_string(s.till_number) + " " + catalogue_text(1257) +
                        ": " + waiter_name());
    std::string receipt = std::to_string(ctx_.till.bill_receipt_no);
    // The split part is shown only when it is not 0: receipt 1234 with split 2 prints "1234/2",
    // and with split 0 just "1234".
    if (ctx_.till.bill_split_no != 0) receipt += "/" + std::to_string(ctx_.till.bill_split_no);
    printer_.drucke(indent + catalogue_text(75) + ": " + s.currency + "  " + catalogue_text(487) + ": " + receipt);
    // The table line is printed unless hide_table_on_receipt is set.
    if (!s.hide_table_on_receipt) printer_.drucke(indent + s.table_label + ":    " + std::to_string(ctx_.till.table_no));
    printer_.drucke(dashes(s.receipt_width()));
}

void GuestReceipt::print_guest_block(const db::Row& first) {
    const auto& s = ctx_.settings;
    // When kasseb has no guest name, the till's guest name is used. If both are empty, no guest
    // block is printed at all.
    if (first.text("gastname").empty()) {
        if (ctx_.till.guest_name.empty()) return;
        printer_.drucke("Gastname: " + ctx_.till.guest_name);
        printer_.drucke("");
        return;
    }
    // A guest of the register: name, address, phone, info text, room and the
    // line for the signature of a guest who signs the bill.
    printer_.drucke(first.text("gastname"));
    // When no gast row matches, only the name and the signature part are printed.
    auto g = ctx_.db.query_first("select * from gast where gastnr = :gastnr", {{"gastnr", first.number("gastnr")}});
    if (g) {
        for (const char* column : {"adresse2", "adresse"})
            if (!g->text(column).empty()) printer_.drucke(g->text(column));
        // A space goes between postcode and town only when a postcode exists, so a town alone
        // prints without a leading space.
        const std::string town = g->text("plz") + (g->text("plz").empty() ? "" : " ") + g->text("ort");
        if (!town.empty()) printer_.drucke(town);
        if (!g->text("telefon").empty()) printer_.drucke("Tel.: " + g->text("telefon"));
        if (!g->text("infotext").empty()) printer_.drucke(g->text("infotext"));
        if (s.print_guest_number) printer_.drucke("Gast-Nr.: " + format_whole(g->number("gastnr")));
        if (!s.hide_room_number && g->number("zimmernr") != 0) printer_.drucke("Zimmer: " + format_whole(g->number("zimmernr")));
    }
    if (!s.hide_signature_line) {
        printer_.drucke("");
        printer_.drucke("Unterschrift:");
        printer_.drucke("");
        printer_.drucke(dashes(s.receipt_width()));
    }
    printer_.drucke("");
}

void GuestReceipt::print_pos(const db::Row& row, double menge, double preis) {
    const auto& s = ctx_.settings;
    // A skipped zero position adds nothing to the totals either.
    if (s.hide_zero_positions && preis == 0) return;
    printer_.use_font('p');
    // Quantity right-aligned in qty_width, a space, the text padded to article_width, then the
    // optional unit price and the amount.
    std::string line = pad_left(format_quantity(menge), s.qty_width) + " ";
    std::string text;
    if (s.print_article_number && !row.text("artikelnummer").empty()) text = row.text("artikelnummer") + " ";
    if (s.receipt_text_from_article) {
        std::string b = row.text("b_text");
        for (char& c : b)
            if (c == '_') c = ' ';
        text += b;
    } else {
        text += row.text("text");
    }
    // The text is cut to article_width; a negative width is treated as 0.
    if (static_cast<int>(text.size()) > s.article_width) text.resize(std::max(0, s.article_width));
    line += pad_right(text, s.article_width);
    if (s.price_width > 0) line += pad_left(format_amount(row.number("epreis")), s.price_width) + " ";
    // hide_zero_amounts blanks only the amount column, and the line is still printed.
    if (!(s.hide_zero_amounts && preis == 0)) line += pad_left(format_amount(preis), s.amount_width);

    const double rate = row.number("mwst");
    // A later match overrides an earlier one, and a rate matching none is counted under rate a. If
    // vat_rate_b is 0, a zero-rate row lands in b, not in no_vat.
    char code = '1';
    if (rate == 0) code = '0';
    if (rate == s.vat_rate_a) code = '1';
    if (rate == s.vat_rate_b) code = '2';
    if (rate == s.vat_rate_c) code = '3';
    switch (code) {
        case '0': totals_.no_vat += preis; break;
        case '2': totals_.b += preis; break;
        case '3': totals_.c += preis; break;
        default: totals_.a += preis; break;
    }
    totals_.receipt += preis;
    printer_.drucke(line);

    // Continuation lines start under the text column: qty_width plus the separating space.
    const std::string indent = spaces(s.qty_width + 1);
    if (s.print_second_text_line) {
        const std::string article = row.text("mtext");
        const size_t cr = article.find('\r');
        // The second text line is whatever follows the first carriage return and the character
        // after it. std::min keeps substr in range when the return is at the very end.
        if (cr != std::string::npos) printer_.drucke(indent + article.substr(std::min(cr + 2, article.size())));
    }
    if (s.kitchen_text_on_receipt && !row.text("ktext").empty())
        for (const auto& l : text_lines(row.text("ktext"))) printer_.drucke(indent + l);
}

void GuestReceipt::display_pos() {
    if (!ctx_.settings.customer_display) return;
    // Each position shows Edit5 on display row 1 and the till's display_line, prefixed by the
    // currency, on row 2.
    printer_.kundis(ctx_.fields.Edit5, 1);
    printer_.kundis(ctx_.settings.currency + " " + ctx_.till.display_line, 2);
}

void GuestReceipt::endbearbeitung() {
    const auto& s = ctx_.settings;
    const int width = s.receipt_width();
    printer_.use_font('p');
    const std::string total = pad_left(format_amount(totals_.receipt), s.amount_width);
    if (s.customer_display) {
        printer_.kundis("Gesamtsumme", 1);
        printer_.kundis(s.currency + " " + total, 2);
    }
    printer_.drucke(dashes(width));
    std::string total_line = catalogue_text(312) + " " + s.currency + " :" + total;
    // On the system printer the total line is indented by lrbeleg spaces, with a non-numeric value
    // counting as 0; otherwise it is right-aligned to the receipt width.
    if (s.use_system_printer)
        total_line = spaces(static_cast<int>(number_or_zero(s.lrbeleg))) + total_line;
    else
        total_line = pad_left(total_line, width);
    printer_.use_font('b');
    printer_.drucke(total_line);
    printer_.use_font('p');
    printer_.drucke(dashes(width));

    // Net from gross: a gross of 119 at 19 % gives 119 / 1.19 = 100, and the tax line then shows
    // 100 × 19 / 100 = 19.
    const auto net = [](double gross, double rate) { return gross / (rate / 100 + 1); };
    const double net_a = net(totals_.a, s.vat_rate_a), net_b = net(totals_.b, s.vat_rate_b), net_c = net(totals_.c, s.vat_rate_c);
    const int aw = s.amount_width;
    // The tax-free sum gets a line only when it is not zero.
    if (totals_.no_vat != 0) printer_.drucke(pad_right(catalogue_text(1040) + "  " + amount_text(totals_.no_vat, aw), width));
    const auto three_lines = [&](double gross, double n, double rate) {
        printer_.drucke("Brutto " + rate_text(rate) + "%   " + amount_text(gross, aw));
        printer_.drucke(catalogue_text(1105) + "  " + rate_text(rate) + "%   " + amount_text(n, aw));
        printer_.drucke(catalogue_text(352) + "   " + rate_text(rate) + "%   " + amount_text(n * rate / 100, aw));
    };
    // A rate is skipped when its net, and so its gross, is zero.
    if (net_a != 0) three_lines(totals_.a, net_a, s.vat_rate_a);
    if (net_b != 0) three_lines(totals_.b, net_b, s.vat_rate_b);
    // Rate c prints only its net and tax lines, with no Brutto line.
    if (net_c != 0) {
        printer_.drucke(catalogue_text(1105) + " " + rate_text(s.vat_rate_c) + "%   " + amount_text(net_c, aw));
        printer_.drucke(catalogue_text(352) + "  " + rate_text(s.vat_rate_c) + "%   " + amount_text(net_c * s.vat_rate_c / 100, aw));
    }
    printer_.drucke(dashes(width));

    if (s.print_payment_line) {
        // An empty payment type counts as cash ("B"). An unknown code prints no text, but the
        // dashed line still follows.
        const std::string type = receipt_payment_type.empty() ? "B" : receipt_payment_type;
        std::string line;
        if (type == "B") line = "Betrag in Bar erhalten";
        if (type == "K") line = "Betrag per EC-Karte erhalten";
        if (type == "R") line = "Betrag per Rechnung erhoben";
        if (type == "S") line = "Betrag über " + s.account_name_s + " abgerechnet";
        if (type == "A") line = "Betrag über " + s.account_name_a + " abgerechnet";
        if (type == "V") line = "Betrag über " + s.account_name_v + " abgerechnet";
        if (type == "H") line = "Betrag über " + s.account_name_h + " abgerechnet";
        if (!line.empty()) printer_.drucke(line);
        printer_.drucke(dashes(width));
    }

    fiscal_block();

    if (s.print_served_by) {
        printer_.drucke("Es bediente Sie " + waiter_name());
        printer_.drucke("");
    }
    printer_.use_font('k');
    for (const auto& l : s.foot_lines)
        if (!l.empty()) printer_.drucke(l);

    auto& d = ctx_.dispatch;
    if (d.hospitality_form) {
        // The form is printed once: the flag is cleared here, so the next receipt does not repeat
        // it.
        d.hospitality_form = false;
        printer_.use_font('b');
        printer_.drucke("");
        printer_.drucke(catalogue_text(1259));
        printer_.use_font('p');
        for (int label : {1260, 1261, 1262}) {
            printer_.drucke(dashes(width));
            printer_.drucke(catalogue_text(label) + ":");
            printer_.drucke("");
        }
        // hospitality_lines adds that many empty lines, each under a dashed line.
        for (int i = 0; i < d.hospitality_lines; ++i) {
            printer_.drucke(dashes(width));
            printer_.drucke("");
        }
        printer_.drucke("Leistungsdatum ist Rechnungsdatum.");
        if (!s.tax_number.empty()) printer_.drucke("Steuernummer: " + s.tax_number);
    }

    for (int i = 0; i < s.tail_feed; ++i) printer_.drucke("");
    printer_.drucke(".");
    printer_.form_feed();
    printer_.end_sequence();
    // The item count is reset only once the end codes have been sent.
    ctx_.till.item_count = 0;
    printer_.end_print_document();
    // The e-receipt is finished only after the print document has ended.
    if (d.ebon_mode) printer_.finish_ereceipt();
}

// The fiscal block between the payment line and "Es bediente Sie": the
// signing unit's data as text lines or as the QR code, then the line that
// says why there is none. A signature that is not hexadecimal text is the
// service's fault, not the guest's: the receipt is printed as unsigned and
// the fault goes to the trace and the log book.
void GuestReceipt::fiscal_block() {
    const auto& s = ctx_.settings;
    const auto& till = ctx_.till;
    FiscalData data;
    // Fiscal data is read and printed only when the signing unit is active.
    if (s.tse_active) {
        data = read_fiscal_data(ctx_.db, till.bill_receipt_no, till.bill_split_no);
        if (data.malformed_signature) {
            // At most 40 characters of the raw signature go into the message and the log book.
            const std::string text = "TSE-Signatur von Beleg " + std::to_string(till.bill_receipt_no) + "/" +
                                     std::to_string(till.bill_split_no) + " ist keine Hexadezimalzahl: " +
                                     data.raw_signature.substr(0, 40);
            ctx_.meldung(text);
            if (log_book) log_book(text);
        }
        if (data.is_signed()) print_fiscal_data(data);
    }
    // fiscal_fallback_line gets the default FiscalData when the signing unit is off; if it returns
    // a line, that line is printed with a dashed line under it.
    if (const auto line = fiscal_fallback_line(s.tse_active, data)) {
        printer_.drucke(*line);
        printer_.drucke(dashes(s.receipt_width()));
    }
}

void GuestReceipt::print_fiscal_data(const FiscalData& data) {
    const auto& s = ctx_.settings;
    const bool ebon = ctx_.dispatch.ebon_mode;
    // The small Courier font is used only on an open system-printer page and never for an
    // e-receipt.
    const bool on_page = s.use_system_printer && !ebon && printer_.document_open();
    if (on_page) {
        printer_.current_font_name = "Courier";
        printer_.current_font_size = 7;
        printer_.current_line_height = 3;
    }
    // The text form prints the fiscal lines chunked to the receipt width, or to the e-receipt
    // width, and then a dashed line.
    if (!s.print_fiscal_qr) {
        for (const auto& line : fiscal_text_lines(data, fiscal_chunking(s.receipt_width(), ebon))) printer_.drucke(line);
        printer_.use_font('p');
        printer_.drucke(dashes(s.receipt_width()));
        return;
    }
    // In QR mode nothing fiscal is printed unless the output is an open system-printer page.
    if (!on_page) return;
    // When make_qr_symbol yields no symbol, the till reports it and the receipt goes on without a
    // code.
    if (const auto symbol = make_qr_symbol(fiscal_qr_content(data))) {
        printer_.draw_qr(*symbol);
    } else {
        ctx_.meldung("TSE-QR-Code von Beleg " + std::to_string(ctx_.till.bill_receipt_no) + " zu lang, nicht gedruckt");
    }
    printer_.use_font('p');
}

}  // namespace tl
