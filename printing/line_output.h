// The line output of the printer: the one operation `drucke` that writes a
// document's line to its target (parallel port, serial printer line, system
// printer page, e-receipt page), the font slots, the page state of an open
// system-printer document, the document end codes, the printer on/off
// switch, and the count and report of lines that did not reach their
// device. It prints with the profile the station settings hold (see
// printer_profile.h) and reaches the serial printer line through Devices.
//
// A document: begin_document, use_font for a slot, drucke per line, the
// end-code blocks it needs, end_print_document. Ports are opened and closed
// within each line; a system-printer document stays open from its first
// line to end_print_document. Single-threaded; nothing here is re-entrant.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/scoped_value.h"
#include "printing/devices.h"
#include "printing/output_target.h"
#include "printing/system_printer.h"

namespace tl {

// A size, line height or count of the printer settings that is not a
// number. The document being produced is abandoned; the calling event shows
// the message.
class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Code page 437 for the printers: the German umlauts, ß and é è ê move to
// their 437 positions, every other byte stays.
std::string umlaut(std::string_view text);

// A number of the printer settings held as decimal text ("10", "4").
// Throws PrintError with the German conversion message otherwise.
int print_number(const std::string& text);

class LineOutput {
public:
    LineOutput(Context& ctx, Devices& devices) : ctx_(ctx), devices_(devices) {}
    ~LineOutput();
    LineOutput(const LineOutput&) = delete;
    LineOutput& operator=(const LineOutput&) = delete;

    // The program's system printer; profiles that name an installed printer
    // print on it. Without one they find no printer.
    void attach_system_printer(SystemPrinter* system_printer) { system_ = system_printer; }
    const SystemPrinter* system_printer() const { return system_; }
    // The e-receipt page that takes the lines of documents printed to
    // OutputTarget::ereceipt.
    void attach_ereceipt_page(EreceiptTarget* page) { ereceipt_page_ = page; }
    bool has_ereceipt_page() const { return ereceipt_page_ != nullptr; }
    // The attached e-receipt page starts a new e-receipt, or finishes the
    // one printed; nothing without a page.
    void start_ereceipt() {
        if (ereceipt_page_) ereceipt_page_->start();
    }
    void finish_ereceipt() {
        if (ereceipt_page_) ereceipt_page_->finish();
    }

    // The target of the document printed now, until the returned guard ends;
    // documents print to the device unless they choose otherwise.
    [[nodiscard]] ScopedValue<OutputTarget> print_to(OutputTarget target) { return {target_, target}; }
    OutputTarget target() const { return target_; }

    // Printer state.
    bool append_crlf = true;   // serial printer: CR LF after the next line
    bool print_logo = false;   // draw logo.bmp when the next document opens
    std::string current_font_name;
    int current_font_size = 10;    // points
    int current_line_height = 4;   // millimetres
    // Page state of the open system-printer document, in device dots.
    int dots_per_mm_x = 0;
    int dots_per_mm_y = 0;
    int line_height_dots = 0;
    int print_y = 0;
    int page_height_dots = 0;
    std::string margin_prefix;
    // Job title of the next system-printer document.
    std::string document_name = "tablinker";
    // Writes a log-book row (device failures); empty in tests without one.
    std::function<void(const std::string& text)> log_book;

    // A new document begins on printer `printer_number` (named in the
    // failure report): its first device failure is reported again.
    void begin_document(int printer_number);
    int printer_number() const { return printer_number_; }
    // Slot 'k', 'p', 'b' or '4' becomes the current font. Throws PrintError
    // (and ends an open system-printer document there) when a size is no number.
    void use_font(char slot);
    // One line on the current target. A device that cannot be opened or
    // written loses the line and is reported once per document (trace line
    // and log-book row); only a settings text that is no number throws
    // PrintError.
    void drucke(const std::string& line);
    bool document_open() const { return system_ && system_->is_open(); }
    // Lines that did not reach their device since start. A document whose
    // lines all arrived leaves the count as it found it.
    std::uint64_t output_failures() const { return output_failures_; }
    // The receipt QR code in the open system-printer document: 3 mm below
    // the last line, a 35 mm square 20 mm from the left edge, the next line
    // 40 mm further down. A symbol that would cross the bottom margin starts
    // a new page. Nothing without an open document.
    void draw_qr(const QrSymbol& symbol);

    // Document end codes, each under its own station switch.
    void form_feed();
    void end_sequence();
    void driver_end_code();
    void end_print_document();

    // The console's printer on/off command (Ctrl+D); returns the new caption
    // of the menu item.
    std::string toggle_printer_on();

private:
    void drucke_system(const std::string& line);
    void drucke_port(const std::string& line);
    bool open_document();
    std::vector<std::string> system_printer_names() const;
    void draw_logo();
    void report_output_failure(const std::string& device, const std::string& what);

    Context& ctx_;
    Devices& devices_;
    SystemPrinter* system_ = nullptr;
    EreceiptTarget* ereceipt_page_ = nullptr;
    OutputTarget target_ = OutputTarget::device;

    int printer_number_ = 0;          // profile loaded last
    std::uint64_t output_failures_ = 0;
    bool failure_reported_ = false;   // the current document's failure is traced
};

}  // namespace tl
