/*
 * Builds and parses the terminal's telegrams: a class byte, an instruction byte, a length and
 * data. Builders assemble fixed byte sequences around BCD amounts and hex fields through apdu;
 * read_header and TelegramReader cut a byte stream into whole telegrams; classify sorts them.
 * read_status_information and print_text_lines pull values out of the data through the BMP field
 * table and a BER-TLV walker, stopping at malformed input and returning what was read so far.
 */
#include "terminal/zvt.h"

#include <array>
#include <cstdint>

#include "core/format.h"

namespace tl::zvt {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

Bytes bytes(std::initializer_list<unsigned> values) {
    Bytes out;
    for (unsigned v : values) out.push_back(static_cast<char>(v));
    return out;
}

std::uint8_t at(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// A telegram of class, instruction and data with its single length byte.
Bytes apdu(unsigned cls, unsigned ins, const Bytes& data) {
    // The length is a single byte; the extended FF form that read_header accepts is never produced
    // here.
    Bytes out = bytes({cls, ins, static_cast<unsigned>(data.size() & 0xFF)});
    return out + data;
}

const Bytes kZeroPassword(3, '\0');
const Bytes kEuro = bytes({0x09, 0x78});

// How the data of a bitmap (BMP) field of a terminal telegram is sized.
enum class Size : std::uint8_t { unknown, fixed, llvar, lllvar, tlv };
struct Field {
    Size size = Size::unknown;
    std::uint8_t length = 0;
};

// Built at compile time; a BMP byte absent from the table stays unknown, and
// read_status_information stops there.
constexpr std::array<Field, 256> field_table() {
    std::array<Field, 256> t{};
    const auto fixed = [&t](unsigned bmp, std::uint8_t n) { t[bmp] = {Size::fixed, n}; };
    const auto ll = [&t](unsigned bmp) { t[bmp] = {Size::llvar, 0}; };
    const auto lll = [&t](unsigned bmp) { t[bmp] = {Size::lllvar, 0}; };
    fixed(0x01, 1); fixed(0x02, 1); fixed(0x03, 1); fixed(0x04, 6); fixed(0x05, 1);
    t[0x06] = {Size::tlv, 0};
    fixed(0x0B, 3); fixed(0x0C, 3); fixed(0x0D, 2); fixed(0x0E, 2); fixed(0x17, 2);
    fixed(0x19, 1); ll(0x22); ll(0x23); lll(0x24); fixed(0x27, 1); fixed(0x29, 4);
    fixed(0x2A, 15); ll(0x2D); lll(0x2E); fixed(0x37, 3); fixed(0x3A, 2); fixed(0x3B, 8);
    lll(0x3C); fixed(0x3D, 3); fixed(0x49, 2); lll(0x60); fixed(0x87, 2); fixed(0x88, 3);
    fixed(0x8A, 1); ll(0x8B); fixed(0x8C, 1); lll(0x92); lll(0x9A); fixed(0xA0, 1);
    ll(0xA7); fixed(0xAA, 3); lll(0xAF); fixed(0xBA, 5); fixed(0xD0, 1); ll(0xD1);
    fixed(0xD2, 10); fixed(0xE0, 1); for (unsigned b = 0xE1; b <= 0xE8; ++b) ll(b);
    fixed(0xE9, 1); fixed(0xF0, 1); for (unsigned b = 0xF1; b <= 0xF8; ++b) ll(b);
    fixed(0xF9, 1); fixed(0xFA, 1); fixed(0xFB, 1);
    return t;
}
constexpr std::array<Field, 256> kFields = field_table();

// The length of an LLVAR (2) or LLLVAR (3) prefix: each byte F0 + one digit.
std::optional<std::size_t> var_length(std::string_view s, std::size_t pos, int digits) {
    // Each prefix byte must be F0 to F9: F1 F2 gives 12, F0 F0 F5 gives 5; any other byte or a
    // short input fails.
    if (pos + digits > s.size()) return std::nullopt;
    std::size_t n = 0;
    for (int i = 0; i < digits; ++i) {
        const std::uint8_t b = at(s, pos + i);
        if ((b & 0xF0) != 0xF0 || (b & 0x0F) > 9) return std::nullopt;
        n = n * 10 + (b & 0x0F);
    }
    return n;
}

// One BER-TLV element: tag bytes, value position and length.
struct Tlv {
    unsigned tag = 0;
    bool constructed = false;
    std::size_t value_pos = 0;
    std::size_t value_length = 0;
};

std::optional<Tlv> read_tlv(std::string_view s, std::size_t pos) {
    Tlv e;
    if (pos >= s.size()) return std::nullopt;
    // Bit 0x20 of the first tag byte marks a constructed element.
    std::uint8_t b = at(s, pos++);
    e.constructed = (b & 0x20) != 0;
    e.tag = b;
    // All five low bits set means more tag bytes follow, each with bit 0x80 set except the last;
    // 1F 36 gives tag 0x1F36. Tags longer than four bytes fail.
    if ((b & 0x1F) == 0x1F) {
        do {
            if (pos >= s.size() || e.tag > 0xFFFFFF) return std::nullopt;
            b = at(s, pos++);
            e.tag = (e.tag << 8) | b;
        } while (b & 0x80);
    }
    if (pos >= s.size()) return std::nullopt;
    std::uint8_t l = at(s, pos++);
    std::size_t length = l;
    // A length below 0x80 is one byte; 81 or 82 is followed by one or two length bytes, so 82 01
    // 00 gives 256. Longer forms and values past the input fail.
    if (l & 0x80) {
        const int n = l & 0x7F;
        if (n == 0 || n > 2 || pos + n > s.size()) return std::nullopt;
        length = 0;
        for (int i = 0; i < n; ++i) length = (length << 8) | at(s, pos++);
    }
    if (length > s.size() - pos) return std::nullopt;
    e.value_pos = pos;
    e.value_length = length;
    return e;
}

// Visits every primitive element of a TLV list, descending into constructed
// ones. Stops quietly at the first element that does not fit.
template <typename Visit>
void walk_tlv(std::string_view s, Visit&& visit, int depth = 0) {
    // Nesting deeper than eight levels is skipped, which bounds the recursion.
    if (depth > 8) return;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const auto e = read_tlv(s, pos);
        if (!e) return;
        const std::string_view value = s.substr(e->value_pos, e->value_length);
        // The container 06 of a terminal telegram holds a TLV list although
        // its tag byte is not marked constructed.
        if (e->constructed || (depth == 0 && e->tag == 0x06))
            walk_tlv(value, visit, depth + 1);
        else
            visit(e->tag, value);
        pos = e->value_pos + e->value_length;
    }
}

std::string_view data_of(std::string_view telegram) {
    const auto h = read_header(telegram);
    if (!h) return {};
    // A telegram shorter than its length field says yields only the data that is there.
    const std::size_t end = std::min(telegram.size(), h->header_size + h->data_length);
    return telegram.substr(h->header_size, end - h->header_size);
}

}  // namespace

std::string String2Hex(std::string_view in) {
    std::string out;
    out.reserve(in.size() * 2);
    for (char c : in) {
        const auto b = static_cast<std::uint8_t>(c);
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0F]);
    }
    return out;
}

Bytes hex2string(std::string_view text) {
    const auto digit = [](char c) {
        const int code = static_cast<std::uint8_t>(c);
        // Decodes '0'-'9' and 'A'-'F': 'A' (65) gives 10 and '9' (57) gives 9; send_hex checks its
        // text with is_hex_text first.
        return code > 64 ? code - 55 : code - 48;
    };
    Bytes out;
    // An odd last digit is dropped: "ABC" gives the single byte 0xAB.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<char>((digit(text[i]) * 16 + digit(text[i + 1])) & 0xFF));
    return out;
}

bool is_hex_text(std::string_view text) {
    if (text.size() % 2 != 0) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

std::optional<Bytes> amount_bcd(std::string_view amount_text) {
    const auto value = parse_number(amount_text);
    if (!value || *value < 0) return std::nullopt;
    // The amount becomes whole cents, rounded half to even, as 12 BCD digits in 6 bytes: 12.34
    // gives 000000001234, sent as 00 00 00 00 12 34.
    const double scaled = *value * 100;
    // Written as a negation, so NaN and infinity fail too; 10^10 euros and more do not fit 12
    // digits.
    if (!(scaled < 1e12)) return std::nullopt;
    const long long cents = round_half_even(scaled);
    // Rounding can lift a value just below 1e12 to 1e12 cents, so the limit is checked again.
    if (cents >= 1000000000000LL) return std::nullopt;
    const std::string digits = pad_left(std::to_string(cents), 12, '0');
    Bytes out;
    for (int k = 0; k < 6; ++k) out.push_back(static_cast<char>((digits[2 * k] - '0') * 16 + (digits[2 * k + 1] - '0')));
    return out;
}

Bytes hex_field(std::string_view hex_text, std::size_t n) {
    // An empty text gives n zero bytes; otherwise it is cut to 2n digits and zero-padded on the
    // left, so "12" with n = 2 gives 00 12.
    if (hex_text.empty()) return Bytes(n, '\0');
    std::string digits(hex_text.substr(0, 2 * n));
    digits = pad_left(digits, static_cast<int>(2 * n), '0');
    return hex2string(digits);
}

std::optional<Bytes> password_bcd(std::string_view digits) {
    if (digits.size() != 6) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // Six decimal digits read as hex give three BCD bytes: "123456" gives 12 34 56.
    return hex2string(digits);
}

Bytes registration(bool till_prints_receipt) {
    // Only the flag byte between the zero password and the currency field depends on
    // till_prints_receipt.
    return apdu(0x06, 0x00, kZeroPassword + bytes({till_prints_receipt ? 0x82u : 0x00u}) + kEuro);
}

Bytes authorisation(const Bytes& amount) {
    return apdu(0x06, 0x01, bytes({0x04}) + amount + bytes({0x49}) + kEuro + bytes({0x19, 0x30}) +
                                bytes({0x06, 0x04, 0x40, 0x02, 0xFF, 0x00}));
}

Bytes tip(const Bytes& amount, const Bytes& receipt_number, const Bytes& trace_number) {
    // Receipt and trace numbers come from hex_field as 2 and 3 bytes, matching BMP 87 and 0B in
    // the field table.
    return apdu(0x06, 0x0C, bytes({0x04}) + amount + bytes({0x49}) + kEuro + bytes({0x87}) + receipt_number +
                                bytes({0x0B}) + trace_number);
}

Bytes reversal(const Bytes& receipt_number) { return apdu(0x06, 0x30, kZeroPassword + bytes({0x87}) + receipt_number); }
Bytes end_of_day() { return apdu(0x06, 0x50, kZeroPassword); }
Bytes diagnosis() { return bytes({0x06, 0x70, 0x00}); }
Bytes abort() { return bytes({0x06, 0xB0, 0x00}); }
Bytes repeat_receipt(const Bytes& password) { return apdu(0x06, 0x20, password); }

Bytes print_text_block(const Bytes& content) {
    // Cutting at 122 bytes keeps the TLV lengths n+5 (container 06) and n+3 (element 25) below
    // 0x80, the single-byte BER form: 122 gives 127 and 125, and the telegram length n+7 gives
    // 129.
    Bytes c = content.substr(0, 122);
    const auto n = static_cast<unsigned>(c.size());
    return bytes({0x06, 0xD3, n + 7, 0x06, n + 5, 0x25, n + 3}) + c + bytes({0x09, 0x01, 0x81});
}

Bytes text_line_tlv(std::string_view text) {
    // 120 text bytes plus tag and length byte stay within the 122 that print_text_block keeps.
    const std::string_view t = text.substr(0, 120);
    return bytes({0x07, static_cast<unsigned>(t.size())}) + std::string(t);
}

Bytes sample_print_text_block() { return print_text_block(text_line_tlv("Das ist die erste Zeile")); }

Bytes print_line(std::string_view text) {
    const std::string_view t = text.substr(0, 254);
    // The length byte counts the text plus the one leading 00 byte.
    return bytes({0x06, 0xD1, static_cast<unsigned>(t.size() + 1), 0x00}) + std::string(t);
}

Bytes ack() { return bytes({0x80, 0x00, 0x00}); }
Bytes tlv_container() { return bytes({0x06, 0x00}); }

std::optional<Header> read_header(std::string_view b) {
    if (b.size() < 3) return std::nullopt;
    // A length byte other than FF is the data length; FF means two more bytes, low byte first, so
    // 80 00 FF 2C 01 gives 300 data bytes after a 5-byte header.
    if (at(b, 2) != 0xFF) return Header{3, at(b, 2)};
    if (b.size() < 5) return std::nullopt;
    return Header{5, static_cast<std::size_t>(at(b, 3)) | (static_cast<std::size_t>(at(b, 4)) << 8)};
}

std::optional<Bytes> TelegramReader::next() {
    const auto h = read_header(buffer_);
    if (!h) return std::nullopt;
    const std::size_t total = h->header_size + h->data_length;
    // An incomplete telegram stays buffered until more bytes arrive.
    if (buffer_.size() < total) return std::nullopt;
    Bytes t = buffer_.substr(0, total);
    buffer_.erase(0, total);
    return t;
}

Response classify(std::string_view t) {
    if (t.size() < 2) return Response::other;
    const std::uint8_t c = at(t, 0), i = at(t, 1);
    if (c == 0x80 && i == 0x00) return Response::ack;
    if (c == 0x84) return Response::nack;
    if (c == 0x04 && i == 0x0F) return Response::status_information;
    if (c == 0x04 && i == 0xFF) return Response::intermediate_status;
    if (c == 0x06 && i == 0xD3) return Response::print_text_block;
    if (c == 0x06 && i == 0xD1) return Response::print_line;
    if (c == 0x06 && i == 0x0F) return Response::completion;
    if (c == 0x06 && i == 0x1E) return Response::abort;
    return Response::other;
}

bool needs_ack(std::string_view t) {
    const Response r = classify(t);
    // Everything except acknowledgements and negative acknowledgements is answered, unknown
    // telegrams included.
    return r != Response::ack && r != Response::nack;
}

StatusInformation read_status_information(std::string_view telegram) {
    StatusInformation out;
    const std::string_view d = data_of(telegram);
    std::size_t pos = 0;
    while (pos < d.size()) {
        const std::uint8_t bmp = at(d, pos++);
        // Status data is a run of BMP byte plus value, and the table decides how long each value
        // is.
        const Field f = kFields[bmp];
        std::size_t start = pos, length = 0;
        if (f.size == Size::fixed) {
            length = f.length;
        } else if (f.size == Size::llvar || f.size == Size::lllvar) {
            const int digits = f.size == Size::llvar ? 2 : 3;
            const auto n = var_length(d, pos, digits);
            if (!n) {
                out.incomplete = true;
                break;
            }
            start = pos + digits;
            length = *n;
        } else if (f.size == Size::tlv) {
            // A TLV field is read from its BMP byte, which doubles as its tag, hence pos - 1.
            const auto e = read_tlv(d, pos - 1);
            if (!e) {
                out.incomplete = true;
                break;
            }
            start = e->value_pos;
            length = e->value_length;
        } else {
            out.incomplete = true;
            break;
        }
        // Guards the subtraction: a start past the end leaves no room.
        if (length > d.size() - std::min(start, d.size())) {
            out.incomplete = true;
            break;
        }
        const std::string_view value = d.substr(start, length);
        switch (bmp) {
            // Values are kept as hex text: a receipt number 00 12 becomes "0012".
            case 0x0B: out.trace_number = String2Hex(value); break;
            case 0x8A: out.card_type = String2Hex(value); break;
            case 0x87: out.receipt_number = String2Hex(value); break;
            case 0x06:
                walk_tlv(value, [&out](unsigned tag, std::string_view v) {
                    // Only the first tag 1F36 found is kept, cut to 6 bytes.
                    if (tag == 0x1F36 && out.tip.empty()) out.tip = String2Hex(v.substr(0, 6));
                });
                break;
            default: break;
        }
        pos = start + length;
    }
    return out;
}

std::vector<std::string> print_text_lines(std::string_view telegram) {
    std::vector<std::string> lines;
    const std::string_view d = data_of(telegram);
    walk_tlv(d, [&lines](unsigned tag, std::string_view v) {
        // Each tag 07 element is one line; the walk descends through container 06 and through any
        // constructed element.
        if (tag == 0x07) lines.emplace_back(v);
    });
    return lines;
}

std::string abort_result_code(std::string_view telegram) {
    const std::string_view d = data_of(telegram);
    return d.empty() ? std::string() : String2Hex(d.substr(0, 1));
}

}  // namespace tl::zvt
