// The system printer as the printer's line output sees it: the installed
// printers by name and one open document with its page metrics in device
// dots, text in a named font at a line's top edge, a bitmap stretched into
// a rectangle, new pages. Texts are Windows-1252 bytes.
//
// The engine names no printing toolkit: the program attaches an
// implementation (QtSystemPrinter of system_printer/, over Qt Print Support)
// to the Printer; without one, a profile naming a system printer finds no
// printer and its lines are lost with the trace line of a printer that is
// not ready.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tl {

struct QrSymbol;

class SystemPrinter {
public:
    virtual ~SystemPrinter() = default;

    // Names of the installed printers in the platform's order.
    virtual std::vector<std::string> printer_names() const = 0;

    // Begins a portrait document on printer `index` of printer_names()
    // under the job title `name`. False when there is no such printer or the
    // printer refuses the document.
    virtual bool begin(int index, const std::string& name) = 0;
    virtual bool is_open() const = 0;

    // Resolution and printable page height of the open document, in dots.
    virtual int dpi_x() const = 0;
    virtual int dpi_y() const = 0;
    virtual int page_height() const = 0;

    // Fixed-pitch font by name; the size is in points.
    virtual void set_font(const std::string& name, int size_points, bool bold) = 0;
    // Draws the text with the top of its line at y.
    virtual void draw_text(int x, int y, const std::string& text) = 0;
    // Loads the image file and draws it stretched into the rectangle. False
    // when the file is not a readable image.
    virtual bool draw_image(const std::filesystem::path& file, int left, int top, int right, int bottom) = 0;
    // Draws the dark modules of the symbol stretched into the rectangle,
    // each module a filled black rectangle on the white page.
    virtual void draw_qr(const QrSymbol& symbol, int left, int top, int width, int height) = 0;
    virtual void new_page() = 0;
    // Releases the pages to the printer.
    // False when the printing system did not take the document.
    virtual bool end() = 0;
};

}  // namespace tl
