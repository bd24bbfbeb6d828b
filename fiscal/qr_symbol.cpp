/*
 * Builds a QR symbol from text. The text is split into numeric, alphanumeric and byte segments by
 * a cheapest-cost search, and those segments go to the qrcodegen encoder. cheapest_modes picks a
 * mode for each character, using one version's count-field widths. runs merges equal neighbours,
 * and segments turns each run into a QrSegment; qr_segments reports the same runs as letters and
 * lengths. make_qr_symbol tries three version ranges in turn and copies the first symbol that fits
 * into a QrSymbol, row by row.
 */
#include "fiscal/qr_symbol.h"

#include <array>
#include <cstdint>
#include <limits>

#include <qrcodegen/qrcodegen.hpp>

namespace tl {

namespace {

using qrcodegen::QrCode;
using qrcodegen::QrSegment;

constexpr int kModes = 3;  // byte, alphanumeric, numeric
constexpr char kModeLetter[kModes] = {'B', 'A', 'N'};

const QrSegment::Mode& mode_of(int m) {
    if (m == 1) return QrSegment::Mode::ALPHANUMERIC;
    if (m == 2) return QrSegment::Mode::NUMERIC;
    return QrSegment::Mode::BYTE;
}

bool is_alphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || std::string_view(" $%*+-./:").find(c) != std::string_view::npos;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The mode of every character in the cheapest split for `version`. Costs are
// counted in sixths of a bit (numeric 10/3, alphanumeric 11/2, byte 8 bits
// per character); a segment costs its mode indicator and character count.
std::vector<int> cheapest_modes(std::string_view text, int version) {
    const std::size_t n = text.size();
    std::array<long, kModes> head{};
    // A segment's fixed cost in sixths of a bit is the 4-bit mode indicator plus this version's
    // character-count field. With qrcodegen's widths at versions 1 to 9 (byte 8, alphanumeric 9,
    // numeric 10 bits), this gives 72, 78 and 84.
    for (int m = 0; m < kModes; ++m) head[m] = (4 + mode_of(m).numCharCountBits(version)) * 6L;
    std::vector<std::array<int, kModes>> from(n);
    std::array<long, kModes> prev = head;
    // Placeholder for a mode the character cannot take. The switching loop below replaces it in
    // every slot, because byte mode always applies and gives each slot a value.
    constexpr long kNone = std::numeric_limits<long>::max() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        std::array<long, kModes> cur{kNone, kNone, kNone};
        from[i].fill(-1);
        // Continuing a mode with this character costs 48 sixths (8 bits) in byte mode, which
        // always applies. Alphanumeric costs 33 and numeric 20, but only for characters that mode
        // can hold.
        cur[0] = prev[0] + 48;
        from[i][0] = 0;
        if (is_alphanumeric(text[i])) {
            cur[1] = prev[1] + 33;
            from[i][1] = 1;
        }
        if (is_digit(text[i])) {
            cur[2] = prev[2] + 20;
            from[i][2] = 2;
        }
        // Ending a segment here and starting one of another mode.
        const std::array<long, kModes> ended = cur;
        const std::array<int, kModes> ended_from = from[i];
        for (int to = 0; to < kModes; ++to) {
            for (int fm = 0; fm < kModes; ++fm) {
                if (ended_from[fm] < 0) continue;
                // A segment ended after character i is rounded up to whole bits before the next
                // segment's fixed cost is added. E.g. one digit in numeric at version 1 costs 84 +
                // 20 = 104 sixths, rounded up to 108, and a following byte segment adds 72.
                const long cost = (ended[fm] + 5) / 6 * 6 + head[to];
                // from[i][to] < 0 means character i cannot be in mode to, so the cheapest switch
                // takes the slot. Afterwards cur[to] is the cost of a state whose next character
                // starts or continues mode to.
                if (from[i][to] < 0 || cost < cur[to]) {
                    cur[to] = cost;
                    from[i][to] = fm;
                }
            }
        }
        prev = cur;
    }
    // The cheapest final state gives the last character's mode. On empty text this is byte mode
    // and the result is empty.
    int mode = 0;
    for (int m = 1; m < kModes; ++m)
        if (prev[m] < prev[mode]) mode = m;
    std::vector<int> modes(n);
    // Walks back along the cheapest path: from[i][mode] is the mode character i was encoded in on
    // the way to the current state.
    for (std::size_t i = n; i-- > 0;) {
        mode = from[i][mode];
        modes[i] = mode;
    }
    return modes;
}

// Runs of equal modes as (mode, first character, length).
struct Run {
    int mode;
    std::size_t first;
    std::size_t length;
};

std::vector<Run> runs(std::string_view text, int version) {
    const std::vector<int> modes = cheapest_modes(text, version);
    std::vector<Run> out;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        if (!out.empty() && out.back().mode == modes[i]) {
            ++out.back().length;
            continue;
        }
        out.push_back({modes[i], i, 1});
    }
    return out;
}

std::vector<QrSegment> segments(std::string_view text, int version) {
    std::vector<QrSegment> segs;
    for (const Run& r : runs(text, version)) {
        const std::string part(text.substr(r.first, r.length));
        if (r.mode == 2) {
            segs.push_back(QrSegment::makeNumeric(part.c_str()));
        } else if (r.mode == 1) {
            segs.push_back(QrSegment::makeAlphanumeric(part.c_str()));
        } else {
            // Byte mode takes each char as one byte, unchanged.
            segs.push_back(QrSegment::makeBytes(std::vector<std::uint8_t>(part.begin(), part.end())));
        }
    }
    return segs;
}

char level_letter(QrCode::Ecc ecc) {
    switch (ecc) {
    case QrCode::Ecc::MEDIUM: return 'M';
    case QrCode::Ecc::QUARTILE: return 'Q';
    case QrCode::Ecc::HIGH: return 'H';
    default: return 'L';
    }
}

}  // namespace

std::vector<std::pair<char, int>> qr_segments(std::string_view text, int version) {
    std::vector<std::pair<char, int>> out;
    for (const Run& r : runs(text, version)) out.emplace_back(kModeLetter[r.mode], static_cast<int>(r.length));
    return out;
}

std::optional<QrSymbol> make_qr_symbol(std::string_view text) {
    // The character-count fields grow at versions 10 and 27, so the cheapest
    // split is the same within each of the three version ranges.
    constexpr std::pair<int, int> kRanges[] = {{1, 9}, {10, 26}, {27, 40}};
    for (const auto& [low, high] : kRanges) {
        try {
            // Segments are costed for the range's highest version, whose count fields are the
            // widest in the range. The encoder picks the smallest version from low to high,
            // chooses the mask itself (-1) and raises the level above LOW while it still fits. A
            // range that is too small throws data_too_long, and the next range is tried.
            const QrCode code = QrCode::encodeSegments(segments(text, high), QrCode::Ecc::LOW, low, high, -1, true);
            QrSymbol s;
            s.version = code.getVersion();
            s.level = level_letter(code.getErrorCorrectionLevel());
            s.size = code.getSize();
            // Stored row-major as y * size + x, the layout QrSymbol::dark reads.
            s.modules.resize(static_cast<std::size_t>(s.size) * s.size);
            for (int y = 0; y < s.size; ++y)
                for (int x = 0; x < s.size; ++x) s.modules[static_cast<std::size_t>(y) * s.size + x] = code.getModule(x, y);
            return s;
        } catch (const qrcodegen::data_too_long&) {
        }
    }
    return std::nullopt;
}

}  // namespace tl
