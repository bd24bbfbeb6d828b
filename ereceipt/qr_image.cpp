#include "ereceipt/qr_image.h"

#include <qrcodegen/qrcodegen.hpp>

#include <QImage>
#include <QString>

namespace tl {

namespace {

constexpr int kQuietZone = 4;  // modules

}  // namespace

QImage ebon_qr_image(const std::string& text) {
    std::optional<qrcodegen::QrCode> symbol;
    try {
        symbol = qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::LOW);
    } catch (const qrcodegen::data_too_long&) {
        return {};
    }
    const int modules = symbol->getSize() + 2 * kQuietZone;
    QImage image(kEbonQrPixels, kEbonQrPixels, QImage::Format_Grayscale8);
    for (int y = 0; y < kEbonQrPixels; ++y) {
        uchar* row = image.scanLine(y);
        const int my = y * modules / kEbonQrPixels - kQuietZone;
        for (int x = 0; x < kEbonQrPixels; ++x) {
            const int mx = x * modules / kEbonQrPixels - kQuietZone;
            row[x] = symbol->getModule(mx, my) ? 0 : 255;  // outside the symbol: light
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
