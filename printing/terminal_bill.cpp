/*
 * Fills the card terminal's print buffer with a narrow bill. print_kopf_ec clears the buffer and
 * totals and writes the head; print_pos_ec adds each position and sums its price into a total and
 * one of three VAT groups; endbearbeitung_ec writes the sum, net and tax per group, payment,
 * fiscal block, foot and an optional hospitality form, then zeroes the totals. The head must come
 * first, since only it clears the buffer before the positions accumulate.
 */
#include "printing/terminal_bill.h"

#include "catalogue/catalogue.h"
#include "core/format.h"
#include "db/database.h"
#include "fiscal/fiscal_block.h"

namespace tl {

namespace {

std::string piece(const std::string& text, std::size_t from, std::size_t n) {
    // A start past the end gives an empty string, so a fixed count of chunks can run beyond short
    // data.
    return from < text.size() ? text.substr(from, n) : std::string();
}

}  // namespace

void TerminalBill::drucke_ec(const std::string& line) {
    // Sets the state's created flag on every appended line.
    s_.created = true;
    s_.druckpuffer.push_back(line.substr(0, static_cast<std::size_t>(width())));
}

std::string TerminalBill::waiter_name() const {
    if (ctx_.settings.use_table_waiter && !ctx_.till.table_waiter_name.empty()) return ctx_.till.table_waiter_name;
    return ctx_.till.waiter_name;
}

void TerminalBill::print_kopf_ec() {
    const auto& st = ctx_.settings;
    const auto& till = ctx_.till;
    s_.druckpuffer.clear();
    total_ = total_a_ = total_b_ = total_c_ = 0;
    for (const auto& l : st.terminal_head_lines)
        if (!l.empty()) drucke_ec(l);
    drucke_ec(" ");
    const DateTime now = ctx_.clock.now();
    drucke_ec("Datum:    " + format_date(now.date));
    drucke_ec("Zeit :    " + format_time(now).substr(0, 5));
    drucke_ec("Kasse :   " + std::to_string(st.till_number));
    if (st.print_till_line) drucke_ec(catalogue_text(1257) + ":  " + waiter_name());
    drucke_ec(catalogue_text(75) + ": " + st.currency);
    std::string receipt = catalogue_text(487) + ":    " + std::to_string(till.bill_receipt_no);
    // A split bill shows its split number after a slash, e.g. 4711/2.
    if (till.bill_split_no != 0) receipt += "/" + std::to_string(till.bill_split_no);
    drucke_ec(receipt);
    drucke_ec(st.table_label + ":    " + std::to_string(till.table_no));
    drucke_ec(dashes(width()));
}

void TerminalBill::print_pos_ec(const db::Row& row) {
    const auto& st = ctx_.settings;
    const int w = width();
    const double preis = row.number("preis");
    if (st.hide_zero_positions && preis == 0) return;
    std::string text = row.text("text");
    if (static_cast<int>(text.size()) > w - 9) text.resize(static_cast<std::size_t>(std::max(0, w - 9)));
    // The widths add up to W: 2 for the quantity, 1 space, W - 9 for the text and 6 for the price,
    // e.g. 2 + 1 + 11 + 6 = 20.
    drucke_ec(pad_left(format_quantity(row.number("menge")), 2) + " " + pad_right(text, w - 9) +
              pad_left(format_amount(preis), 6));

    const double rate = row.number("mwst");
    int which = 0;
    if (rate == st.vat_rate_a) which = 0;
    if (rate == st.vat_rate_b) which = 1;
    // Later matches win, so with equal rates B and C a position counts under C; a rate matching
    // none counts under A.
    if (rate == st.vat_rate_c) which = 2;
    (which == 1 ? total_b_ : which == 2 ? total_c_ : total_a_) += preis;
    total_ += preis;

    if (st.print_second_text_line) {
        const std::string article = row.text("mtext");
        const std::size_t cr = article.find('\r');
        // Eleven characters starting after the CR and the character following it.
        if (cr != std::string::npos) drucke_ec("   " + piece(article, cr + 2, 11));
    }
    if (st.kitchen_text_on_receipt && !row.text("ktext").empty())
        for (const auto& l : text_lines(row.text("ktext"))) drucke_ec("   " + l.substr(0, static_cast<std::size_t>(std::max(0, w - 9))));
}

void TerminalBill::endbearbeitung_ec() {
    const auto& st = ctx_.settings;
    const int w = width();
    drucke_ec(dashes(w));
    drucke_ec("Summe " + st.currency + " :" + pad_left(format_amount(total_), w - 12));
    drucke_ec(dashes(w));
    const auto amount = [&](double v) { return pad_left(format_amount(v) + "  ", st.amount_width + w - 20); };
    for (const auto& [gross, rate] : {std::pair{total_a_, st.vat_rate_a}, {total_b_, st.vat_rate_b}, {total_c_, st.vat_rate_c}}) {
        // Net comes from gross, e.g. 11.90 at 19 % gives 10.00 net and 1.90 tax; a group whose net
        // is 0 prints no lines.
        const double net = gross / (rate / 100 + 1);
        if (net == 0) continue;
        const std::string r = pad_left(format_amount(rate), 5);
        drucke_ec(catalogue_text(1105) + " " + r + "%   " + amount(net));
        drucke_ec(catalogue_text(352) + "  " + r + "%   " + amount(net * rate / 100));
    }
    drucke_ec(dashes(w));
    if (st.print_payment_line) {
        // An empty payment type counts as cash; an unknown type prints only the dash line.
        const std::string type = ctx_.till.payment_type.empty() ? "B" : ctx_.till.payment_type;
        if (type == "B") drucke_ec("Barzahlung");
        if (type == "K") drucke_ec("EC-Karten-Zahlung");
        if (type == "V") drucke_ec("Kreditkartenzahlung");
        drucke_ec(dashes(w));
    }
    fiscal_block_ec();
    if (st.print_served_by) {
        drucke_ec("Es bediente Sie:");
        drucke_ec(waiter_name());
        drucke_ec("    ");
    }
    for (const auto& l : st.terminal_foot_lines)
        if (!l.empty()) drucke_ec(l);
    for (int i = 0; i < 5; ++i) drucke_ec(" ");

    auto& d = ctx_.dispatch;
    if (d.hospitality_form) {
        // The flag is cleared here, so the hospitality form is added to this one bill only.
        d.hospitality_form = false;
        const auto blank = [this](int n) {
            for (int i = 0; i < n; ++i) drucke_ec(" ");
        };
        blank(1);
        drucke_ec(std::string(static_cast<std::size_t>(w), '*'));
        drucke_ec("Bewirtungsnachweis");
        drucke_ec(std::string(static_cast<std::size_t>(w), '*'));
        drucke_ec("Anzahl Personen:");
        blank(2);
        drucke_ec("Anlass der Bewirtung:");
        blank(4);
        drucke_ec("Bewirtete Personen:");
        blank(6);
        drucke_ec("Leistungsdatum");
        drucke_ec("ist ");
        drucke_ec("Rechnungsdatum");
        blank(1);
        if (!st.tax_number.empty()) {
            drucke_ec("Steuernummer:");
            drucke_ec(st.tax_number);
        }
    }
    // Zeroed again so the next bill's sums start from zero even before its head runs.
    total_ = total_a_ = total_b_ = total_c_ = 0;
    ctx_.till.item_count = 0;
}

void TerminalBill::fiscal_block_ec() {
    const int w = width();
    if (!ctx_.settings.tse_active) {
        drucke_ec("TSE deaktiviert");
        drucke_ec(dashes(w));
        return;
    }
    const FiscalData f = read_fiscal_data(ctx_.db, ctx_.till.bill_receipt_no, ctx_.till.bill_split_no);
    const std::string& sig = f.raw_signature;
    if (!f.bill_row || sig.empty()) {
        drucke_ec("TSE nicht bereit");
        drucke_ec(dashes(w));
        return;
    }
    const auto W = static_cast<std::size_t>(w);
    drucke_ec("Sig-Zäler: " + std::to_string(f.signature_counter));
    drucke_ec(f.algorithm);
    drucke_ec("Signatur:");
    // The first eight chunks always print, blank past the signature's end; the ninth and tenth
    // only while signature data remains, e.g. at W 20 a 170-character signature gives nine lines.
    for (std::size_t i = 0; i < 8; ++i) drucke_ec(piece(sig, i * W, W));
    for (std::size_t i = 8; i < 10 && i * W < sig.size(); ++i) drucke_ec(piece(sig, i * W, W));
    drucke_ec("Transaktion: " + std::to_string(f.transaction_number));
    drucke_ec("Start:");
    drucke_ec(piece(f.start_time, 0, 20));
    drucke_ec("Stop:");
    drucke_ec(piece(f.finish_time, 0, 20));
    drucke_ec("TSE-Seriennummer:");
    // The serial number prints in four fixed 20-character chunks, whatever W is.
    for (std::size_t i = 0; i < 4; ++i) drucke_ec(piece(f.serial_number, i * 20, 20));
    drucke_ec("generalizedTime");
    drucke_ec("TSE-PublicKey:");
    for (std::size_t i = 0; i < 7; ++i) drucke_ec(piece(f.public_key, i * W, W));
    drucke_ec(dashes(w));
}

}  // namespace tl
