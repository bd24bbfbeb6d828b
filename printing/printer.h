// The printer of the running server: printer profiles (table `drucker`),
// the one line-output operation `drucke` with its targets (parallel port,
// serial port, system printer, e-receipt page), the font slots, the
// document end codes, and the device functions beside printing: code page
// 437 conversion, the three serial lines, the customer display, the cash
// drawer, continuation lines of article texts and the printer on/off switch.
//
// Every document producer (kitchen tickets, cancellation tickets, the guest
// receipt, reports) works the same way: lade_drucker for its profile,
// use_font for a slot, drucke per line, then the end-code blocks it needs
// and end_print_document. Ports are opened and closed within each line; a
// system-printer document stays open from its first line to
// end_print_document. Single-threaded; nothing here is re-entrant.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/scoped_value.h"
#include "printing/output_target.h"
#include "printing/ports.h"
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

class Printer {
public:
    explicit Printer(Context& ctx);
    // The program's system printer; profiles that name an installed printer
    // print on it. Without one they find no printer.
    void attach_system_printer(SystemPrinter* system_printer) { system_ = system_printer; }
    // The e-receipt page that takes the lines of documents printed to
    // OutputTarget::ereceipt.
    void attach_ereceipt_page(EreceiptTarget* page) { ereceipt_page_ = page; }

    // The target of the document printed now, until the returned guard ends;
    // documents print to the device unless they choose otherwise.
    [[nodiscard]] ScopedValue<OutputTarget> print_to(OutputTarget target) { return {target_, target}; }
    OutputTarget target() const { return target_; }
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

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

    // Loads profile (`pcnummer`, `druckernr`) into the station settings; a
    // missing profile changes nothing.
    void lade_drucker(int pc_number, int printer_number);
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

    // Serial lines: receipt printer, customer display, cash drawer.
    void open_com();
    void close_com();
    void open_com2();
    void close_com2();
    void open_com3();
    void close_com3();

    // Text on the customer display, row 1 or 2, at most 20 characters.
    void kundis(const std::string& text, int row);
    // Opens the cash drawer through its own serial line.
    void ladecom();
    // The console's open-drawer command (Ctrl+F10).
    void open_drawer();
    // Continuation lines of the article text of `article_no`.
    void print_mehrzeil(const std::string& article_no);
    // The console's printer on/off command (Ctrl+D); returns the new caption
    // of the menu item.
    std::string toggle_printer_on();

private:
    void drucke_system(const std::string& line);
    void drucke_port(const std::string& line);
    bool open_document();
    std::vector<std::string> system_printer_names() const;
    void draw_logo();
    std::filesystem::path device_of(const std::string& port) const;
    void open_line(SerialLine& line, SerialConfig& config, const std::string& port);

    Context& ctx_;
    SystemPrinter* system_ = nullptr;
    EreceiptTarget* ereceipt_page_ = nullptr;
    OutputTarget target_ = OutputTarget::device;
    SerialConfig printer_line_config_, display_line_config_, drawer_line_config_;
    SerialLine printer_line_, display_line_, drawer_line_;
    void report_output_failure(const std::string& device, const std::string& what);

    int printer_number_ = 0;          // profile loaded last
    std::uint64_t output_failures_ = 0;
    bool failure_reported_ = false;   // the current document's failure is traced
};

}  // namespace tl
