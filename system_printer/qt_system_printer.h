// The system printer over Qt Print Support (QPrinter, QPrinterInfo and
// QPainter; CUPS underneath). Only the program and this library's own tests
// link it, so the engine and its tests stay free of Qt Widgets, which Qt
// Print Support pulls in.
#pragma once

#include <memory>

#include "printing/system_printer.h"

namespace tl {

// Names of the installed printers in the platform's order.
std::vector<std::string> installed_printer_names();

class QtSystemPrinter final : public SystemPrinter {
public:
    QtSystemPrinter();
    ~QtSystemPrinter() override;
    QtSystemPrinter(const QtSystemPrinter&) = delete;
    QtSystemPrinter& operator=(const QtSystemPrinter&) = delete;

    std::vector<std::string> printer_names() const override { return installed_printer_names(); }
    bool begin(int index, const std::string& name) override;
    bool is_open() const override;
    int dpi_x() const override;
    int dpi_y() const override;
    int page_height() const override;
    void set_font(const std::string& name, int size_points, bool bold) override;
    void draw_text(int x, int y, const std::string& text) override;
    bool draw_image(const std::filesystem::path& file, int left, int top, int right, int bottom) override;
    void draw_qr(const QrSymbol& symbol, int left, int top, int width, int height) override;
    void new_page() override;
    bool end() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tl
