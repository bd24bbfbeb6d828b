// The QR image of an e-receipt: the till's QR symbol (fiscal/qr_symbol.h)
// holding the web address of the PDF, with the quiet zone of four modules
// that readers need, stretched into a square of 150 x 150 pixels and saved
// as a real JPEG, so that every phone and browser shows it.
#pragma once

#include <filesystem>
#include <string>

class QImage;

namespace tl {

inline constexpr int kEbonQrPixels = 150;

// The image; a null image when the text does not fit a QR symbol.
QImage ebon_qr_image(const std::string& text);
// Writes the image of `text` as a JPEG file; false when it cannot.
bool save_ebon_qr(const std::string& text, const std::filesystem::path& file);

}  // namespace tl
