#include "printing/line_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "catalogue/catalogue.h"
#include "core/format.h"

namespace tl {

namespace {

int dots_per_mm(int dots_per_inch) { return static_cast<int>(std::lround(dots_per_inch / 25.4)); }

}  // namespace

std::string umlaut(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        switch (static_cast<unsigned char>(c)) {
        case 0xE4: c = '\x84'; break;  // ä
        case 0xFC: c = '\x81'; break;  // ü
        case 0xF6: c = '\x94'; break;  // ö
        case 0xC4: c = '\x8E'; break;  // Ä
        case 0xDC: c = '\x9A'; break;  // Ü
        case 0xD6: c = '\x99'; break;  // Ö
        case 0xDF: c = '\xE1'; break;  // ß
        case 0xE9: c = '\x82'; break;  // é
        case 0xE8: c = '\x8A'; break;  // è
        case 0xEA: c = '\x88'; break;  // ê
        default: break;
        }
    }
    return out;
}

int print_number(const std::string& text) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        throw PrintError(not_an_integer(text));
    }
    return value;
}

LineOutput::~LineOutput() { end_print_document(); }

void LineOutput::begin_document(int printer_number) {
    printer_number_ = printer_number;
    failure_reported_ = false;
}

void LineOutput::use_font(char slot) {
    const StationSettings& s = ctx_.settings;
    const std::string* name = &s.sartp;
    const std::string* size = &s.sgrop;
    const std::string* height = &s.zhoep;
    switch (slot) {
    case 'k': name = &s.sartk; size = &s.sgrok; height = &s.zhoek; break;
    case 'b': name = &s.sartb; size = &s.sgrob; height = &s.zhoeb; break;
    case '4': name = &s.sart4; size = &s.sgro4; height = &s.shoe4; break;
    default: break;
    }
    int font_size = 0;
    int line_height = 0;
    try {
        font_size = print_number(*size);
        line_height = print_number(*height);
    } catch (const PrintError&) {
        // The document is abandoned here. What was drawn is released, as a
        // port printer has printed its lines by now; the next document must
        // not run on in the same pages.
        end_print_document();
        throw;
    }
    current_font_name = *name;
    current_font_size = font_size;
    current_line_height = line_height;
}

void LineOutput::drucke(const std::string& line) {
    // The printer switch is about paper: an e-receipt is made whatever it
    // says, or the guest would be sent an empty page. Until the e-receipt
    // page is attached, an e-receipt is printed on paper instead of being
    // lost.
    if (target_ == OutputTarget::ereceipt && ereceipt_page_) {
        ereceipt_page_->line(line);
        return;
    }
    if (ctx_.settings.printer_on != "1") return;
    if (ctx_.settings.use_system_printer) {
        drucke_system(line);
        return;
    }
    drucke_port(line);
}

bool LineOutput::open_document() {
    const StationSettings& s = ctx_.settings;
    const int count = static_cast<int>(system_printer_names().size());
    const int index = s.system_printer_index >= 0 && s.system_printer_index < count ? s.system_printer_index : 0;
    if (!system_ || !system_->begin(index, document_name)) {
        report_output_failure(s.printer_port, "Systemdrucker nicht bereit");
        return false;
    }
    print_y = 0;
    dots_per_mm_x = dots_per_mm(system_->dpi_x());
    dots_per_mm_y = dots_per_mm(system_->dpi_y());
    line_height_dots = 4 * dots_per_mm_y;
    page_height_dots = system_->page_height();
    if (print_logo && std::filesystem::exists(ctx_.workdir / "logo.bmp")) {
        try {
            draw_logo();
        } catch (const PrintError&) {
            system_->end();
            throw;
        }
    }
    margin_prefix.assign(static_cast<std::size_t>(std::max(s.lrbon, 0)), ' ');
    return true;
}

void LineOutput::draw_logo() {
    const StationSettings& s = ctx_.settings;
    try {
        const int width = print_number(s.logob);
        const int height = print_number(s.logoh);
        system_->draw_image(ctx_.workdir / "logo.bmp", s.blattb, 0, s.blattb + width, height);
    } catch (const PrintError&) {
        // A logo that cannot be drawn is left out; the receipt goes on.
    }
    line_height_dots = current_line_height * dots_per_mm_y;
    print_y = print_number(s.logolehr) * line_height_dots;
}

void LineOutput::drucke_system(const std::string& line) {
    if (!document_open() && !open_document()) return;
    system_->set_font(current_font_name, current_font_size, true);
    line_height_dots = current_line_height * dots_per_mm_y;
    if (current_font_name.empty()) use_font('p');
    system_->draw_text(0, print_y, margin_prefix + line);
    print_y += line_height_dots;
    if (print_y >= page_height_dots - 10 * dots_per_mm_y) {
        system_->new_page();
        print_y = dots_per_mm_y;
    }
}

void LineOutput::draw_qr(const QrSymbol& symbol) {
    if (!document_open()) return;
    if (print_y + 43 * dots_per_mm_y >= page_height_dots - 10 * dots_per_mm_y) {
        system_->new_page();
        print_y = dots_per_mm_y;
    }
    print_y += 3 * dots_per_mm_y;
    system_->draw_qr(symbol, 20 * dots_per_mm_x, print_y, 35 * dots_per_mm_x, 35 * dots_per_mm_y);
    print_y += 40 * dots_per_mm_y;
}

void LineOutput::drucke_port(const std::string& line) {
    const StationSettings& s = ctx_.settings;
    const std::string bytes = umlaut(line);
    if (s.printer_port.starts_with("lpt")) {
        const auto device = devices_.device_of(s.printer_port);
        const std::string failure = append_to_device(device, bytes + "\r\n");
        if (!failure.empty()) report_output_failure(device.string(), failure);
        pause_ms(s.parallel_line_pause_ms);
        return;
    }
    if (!s.printer_port.starts_with("com")) {
        report_output_failure("", "kein Anschluss lpt oder com");
        return;
    }
    devices_.open_com();
    bool written = devices_.printer_line().write(bytes);
    pause_ms(s.serial_line_pause_ms);
    if (append_crlf && written) written = devices_.printer_line().write("\r\n");
    append_crlf = true;
    devices_.close_com();
    if (!written) report_output_failure(devices_.device_of(s.printer_port).string(), devices_.printer_line().error());
}

// The first line of a document that does not reach its device is reported:
// one trace line naming the printer and the device, and the same text in the
// log book. Later lines of the document fail alike and are only counted, so
// the callers can tell a document that was not printed.
void LineOutput::report_output_failure(const std::string& device, const std::string& what) {
    ++output_failures_;
    if (failure_reported_) return;
    failure_reported_ = true;
    std::string text = "Druckfehler";
    if (printer_number_ != 0) text += " Drucker " + std::to_string(printer_number_) + ",";
    text += " " + ctx_.settings.printer_port;
    if (!device.empty() && device != ctx_.settings.printer_port) text += " (" + device + ")";
    text += ": " + what;
    ctx_.meldung(text);
    if (!log_book) return;
    try {
        log_book(text);
    } catch (const std::exception&) {
        // The trace line stands; the printout must not fail a second time.
    }
}

void LineOutput::form_feed() {
    if (ctx_.settings.form_feed_at_end) drucke(std::string(1, '\x0C'));
}

void LineOutput::end_sequence() {
    if (!ctx_.settings.send_end_sequence) return;
    const ScopedValue crlf(append_crlf, false, true);
    drucke(ctx_.settings.end_sequence);
}

// The end code of the Windows drivers is drawn in their device font
// "Control". CUPS drivers have no such font: the text "PEe" would come out
// as three letters at the top of the page, or as a page of its own. So on
// this platform the driver end code sends nothing; cutting and drawer
// opening come from the printer's PPD options and from `end_sequence`.
void LineOutput::driver_end_code() {}

void LineOutput::end_print_document() {
    if (system_ && !system_->end()) report_output_failure(ctx_.settings.printer_port, "Druckauftrag nicht abgeschlossen");
    failure_reported_ = false;
}

std::vector<std::string> LineOutput::system_printer_names() const {
    return system_ ? system_->printer_names() : std::vector<std::string>{};
}

std::string LineOutput::toggle_printer_on() {
    StationSettings& s = ctx_.settings;
    if (s.printer_on != "1") {
        s.printer_on = "1";
        return catalogue_text(1005);
    }
    s.printer_on = "0";
    return catalogue_text(1006);
}

}  // namespace tl
