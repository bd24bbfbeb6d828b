#include "ereceipt/qr_image.h"

#include <QImage>
#include <QString>

#include "fiscal/qr_symbol.h"

namespace tl {

namespace {

constexpr int kQuietZone = 4;  // modules

}  // namespace

QImage ebon_qr_image(const std::string& text) {
    const auto symbol = make_qr_symbol(text);
    if (!symbol) return {};
    const int modules = symbol->size + 2 * kQuietZone;
    QImage image(kEbonQrPixels, kEbonQrPixels, QImage::Format_Grayscale8);
    for (int y = 0; y < kEbonQrPixels; ++y) {
        uchar* row = image.scanLine(y);
        const int my = y * modules / kEbonQrPixels - kQuietZone;
        for (int x = 0; x < kEbonQrPixels; ++x) {
            const int mx = x * modules / kEbonQrPixels - kQuietZone;
            const bool inside = mx >= 0 && my >= 0 && mx < symbol->size && my < symbol->size;
            row[x] = inside && symbol->dark(mx, my) ? 0 : 255;
        }
    }
    return image;
}

bool save_ebon_qr(const std::string& text, const std::filesystem::path& file) {
    const QImage image = ebon_qr_image(text);
    if (image.isNull()) return false;
    return image.save(QString::fromStdString(file.string()), "JPG", 100);
}

}  // namespace tl
