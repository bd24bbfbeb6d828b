/*
 * Joins a printer profile load to the start of a document, drives the cash drawer through the
 * receipt printer or the serial line, and prints the continuation lines of an article's stored
 * text, indented under the price column.
 */
#include "printing/printer.h"

#include <algorithm>
#include <vector>

#include "db/database.h"
#include "printing/printer_profile.h"

namespace tl {

void Printer::lade_drucker(int pc_number, int printer_number) {
    const bool loaded = load_printer_profile(ctx_, system_printer(), pc_number, printer_number);
    // A missing profile keeps the printer number the line output already has, so the new document
    // begins on the previous printer.
    begin_document(loaded ? printer_number : LineOutput::printer_number());
}

void Printer::open_drawer() {
    StationSettings& s = ctx_.settings;
    if (s.drawer_via_printer) {
        lade_drucker(s.pc_number, s.receipt_printer_number);
        const ScopedValue crlf(append_crlf, false, true);
        const auto target = print_to(OutputTarget::device);
        drucke(s.drawer_sequence);
    }
    if (s.drawer_serial) ladecom();
}

void Printer::print_mehrzeil(const std::string& article_no) {
    auto row = ctx_.db.query_first("select text from material where artikelnummer = :nr", {{"nr", article_no}});
    if (!row) return;
    const std::string text = row->text("text");
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    while (pieces.size() < 10) {
        const std::size_t cr = text.find('\r', pos);
        if (cr == std::string::npos) break;
        pieces.push_back(text.substr(pos, cr - pos));
        // Skips the carriage return and the character after it, the line feed of a CR LF pair.
        pos = cr + 2;
    }
    if (pieces.size() < 2) return;
    const std::string indent(static_cast<std::size_t>(std::max(ctx_.settings.price_width - 1, 0)), ' ');
    for (std::size_t i = 1; i < pieces.size(); ++i) drucke(indent + pieces[i]);
}

}  // namespace tl
