// QR symbols of the till (the receipt's fiscal QR code, the e-receipt
// address): symbol version 1 to 40 chosen by the content, error-correction
// level L raised while the chosen version has room for a higher level, and
// the content split into numeric, alphanumeric and byte segments so that the
// symbol is as small as the content allows. The text is taken byte for byte
// (Windows-1252 is ISO 8859-1 for everything a fiscal code holds).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tl {

struct QrSymbol {
    int version = 0;
    char level = 'L';  // L, M, Q or H
    int size = 0;      // modules per side, without quiet zone
    std::vector<bool> modules;  // row by row, true = dark

    bool dark(int x, int y) const { return modules[static_cast<std::size_t>(y) * size + x]; }
};

// The symbol of `text`; nothing when the text does not fit version 40 at L.
std::optional<QrSymbol> make_qr_symbol(std::string_view text);

// The segments the text is split into for a symbol of `version`: mode
// ('N' numeric, 'A' alphanumeric, 'B' byte) and number of characters.
std::vector<std::pair<char, int>> qr_segments(std::string_view text, int version);

}  // namespace tl
