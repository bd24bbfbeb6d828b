/*
 * Implements the system printer over Qt Print Support: begin opens a QPrinter and a QPainter on an
 * installed printer by index, the drawing calls paint into that open document, and end finishes
 * and releases both. Texts and names cross between Windows-1252 and Qt's Unicode strings. Drawing
 * calls do nothing while no document is open, and the metrics then report 0.
 */
#include "system_printer/qt_system_printer.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "core/win1252.h"
#include "fiscal/qr_symbol.h"

namespace tl {

namespace {

QString to_qt(const std::string& text) { return QString::fromStdString(win1252_to_utf8(text)); }

}  // namespace

std::vector<std::string> installed_printer_names() {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        // Names are converted back to Windows-1252 so they compare with the profile's port name.
        names.push_back(utf8_to_win1252(name.toStdString()));
    }
    return names;
}

struct QtSystemPrinter::Impl {
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> painter;
};

QtSystemPrinter::QtSystemPrinter() : impl_(std::make_unique<Impl>()) {}

QtSystemPrinter::~QtSystemPrinter() { end(); }

bool QtSystemPrinter::begin(int index, const std::string& name) {
    // Any open document is finished first; a failed begin leaves the printer closed.
    end();
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (index < 0 || index >= names.size()) return false;
    const QPrinterInfo info = QPrinterInfo::printerInfo(names[index]);
    if (info.isNull()) return false;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setDocName(to_qt(name));
    auto painter = std::make_unique<QPainter>();
    // On failure the local printer and painter are destroyed and nothing is stored.
    if (!painter->begin(printer.get())) return false;
    QFont font;
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    painter->setFont(font);
    impl_->printer = std::move(printer);
    impl_->painter = std::move(painter);
    return true;
}

// Openness is tied to the painter, which is only stored after a successful begin.
bool QtSystemPrinter::is_open() const { return impl_->painter != nullptr; }

int QtSystemPrinter::dpi_x() const { return is_open() ? impl_->printer->logicalDpiX() : 0; }

int QtSystemPrinter::dpi_y() const { return is_open() ? impl_->printer->logicalDpiY() : 0; }

int QtSystemPrinter::page_height() const { return is_open() ? impl_->printer->height() : 0; }

void QtSystemPrinter::set_font(const std::string& name, int size_points, bool bold) {
    if (!is_open()) return;
    QFont font(to_qt(name));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // A size of 0 or less keeps the font's default point size.
    if (size_points > 0) font.setPointSize(size_points);
    font.setBold(bold);
    impl_->painter->setFont(font);
}

void QtSystemPrinter::draw_text(int x, int y, const std::string& text) {
    if (!is_open()) return;
    QPainter& p = *impl_->painter;
    // Qt draws at the baseline, so the ascent is added to make y the top of the line.
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), to_qt(text));
}

bool QtSystemPrinter::draw_image(const std::filesystem::path& file, int left, int top, int right, int bottom) {
    if (!is_open()) return false;
    QImage image;
    if (!image.load(QString::fromStdString(file.string()))) return false;
    impl_->painter->drawImage(QRect(left, top, right - left, bottom - top), image);
    return true;
}

void QtSystemPrinter::draw_qr(const QrSymbol& symbol, int left, int top, int width, int height) {
    if (!is_open() || symbol.size <= 0) return;
    QPainter& p = *impl_->painter;
    const int n = symbol.size;
    // Module edges at whole dots, so neighbouring modules neither overlap
    // nor leave hairlines between them.
    const auto edge_x = [&](int i) { return left + i * width / n; };
    const auto edge_y = [&](int i) { return top + i * height / n; };
    // Edges use integer division, e.g. width 100 over 21 modules puts column edges at left + 4 and
    // left + 9.
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n;) {
            if (!symbol.dark(x, y)) {
                ++x;
                continue;
            }
            // A run of dark modules in a row becomes one filled rectangle, from the run's left
            // edge to one dot before the next module's edge.
            int end = x;
            while (end < n && symbol.dark(end, y)) ++end;
            p.fillRect(QRect(QPoint(edge_x(x), edge_y(y)), QPoint(edge_x(end) - 1, edge_y(y + 1) - 1)), Qt::black);
            x = end;
        }
    }
}

void QtSystemPrinter::new_page() {
    if (is_open()) impl_->printer->newPage();
}

bool QtSystemPrinter::end() {
    if (!is_open()) return true;
    // Both the painter's end and the printer's state must succeed; the objects are released either
    // way.
    const bool ended = impl_->painter->end() && impl_->printer->printerState() != QPrinter::Error;
    impl_->painter.reset();
    impl_->printer.reset();
    return ended;
}

}  // namespace tl
