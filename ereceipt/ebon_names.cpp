/*
 * Builds the names of one e-receipt from its three numbers and reads them back from a base name.
 * parse_ebon_base decodes the base with a local Base64 decoder, splits the key into three decimals
 * and accepts it only when rebuilding the names gives the same base.
 */
#include "ereceipt/ebon_names.h"

#include <algorithm>
#include <charconv>

#include "fiscal/fiscal_block.h"

namespace tl {

namespace {

// A character's index is its 6-bit value.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Groups of four; "=" only at position 2 or 3 of the last group, and nothing else after it. E.g.
// "Nw==": 13<<18 | 48<<12 with two pads gives the one byte "7".
std::optional<std::string> unbase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        unsigned v = 0;
        int pad = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            if (c == '=' && i + 4 == text.size() && j >= 2) {
                ++pad;
                v <<= 6;
                continue;
            }
            const auto pos = kAlphabet.find(c);
            if (pos == std::string_view::npos || pad > 0) return std::nullopt;
            v = v << 6 | static_cast<unsigned>(pos);
        }
        out += static_cast<char>(v >> 16 & 255);
        if (pad < 2) out += static_cast<char>(v >> 8 & 255);
        if (pad < 1) out += static_cast<char>(v & 255);
    }
    return out;
}

// The whole text must be a number; from_chars accepts a leading "-" but not "+".
std::optional<long long> decimal(std::string_view text) {
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string ebon_base_name(std::string_view key) {
    std::string base = base64_encode(key);
    std::replace(base.begin(), base.end(), '/', '-');
    return base;
}

EbonNames ebon_names(long long ebon_key, long long receipt_no, long long split_no, const std::string& web_base) {
    EbonNames n;
    n.ebon_key = ebon_key;
    n.receipt_no = receipt_no;
    n.split_no = split_no;
    // E.g. 7, 1234, 0 give "7-1234-0".
    n.key = std::to_string(ebon_key) + "-" + std::to_string(receipt_no) + "-" + std::to_string(split_no);
    n.base = ebon_base_name(n.key);
    n.pdf_name = n.base + ".pdf";
    n.image_name = n.base + ".jpg";
    n.remote_folder = "ebon/" + std::to_string(ebon_key) + "/";
    n.web_address = web_base + n.remote_folder + n.pdf_name;
    return n;
}

std::optional<EbonKey> parse_ebon_base(const std::string& base) {
    std::string text = base;
    std::replace(text.begin(), text.end(), '-', '/');
    const auto key = unbase64(text);
    if (!key) return std::nullopt;
    // The search starts at 1 and first + 2 so a minus sign is not taken as a separator: "7--3-0"
    // gives first 1, second 4, receipt -3.
    const auto first = key->find('-', 1);
    if (first == std::string::npos) return std::nullopt;
    const auto second = key->find('-', first + 2);
    if (second == std::string::npos) return std::nullopt;
    const auto k = decimal(std::string_view(*key).substr(0, first));
    const auto r = decimal(std::string_view(*key).substr(first + 1, second - first - 1));
    const auto s = decimal(std::string_view(*key).substr(second + 1));
    if (!k || !r || !s) return std::nullopt;
    // Only a name this server made reads back to itself.
    if (ebon_names(*k, *r, *s, "").base != base) return std::nullopt;
    return EbonKey{*k, *r, *s};
}

}  // namespace tl
