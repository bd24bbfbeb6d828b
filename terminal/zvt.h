// The ZVT codec: the telegrams the till sends to the card terminal and the
// reading of what the terminal answers, as pure functions over bytes. The
// socket glue (terminal/link) stays thin around it.
//
// A telegram (an APDU) is: class byte, instruction byte, a length byte
// counting the bytes that follow, then the data. A length byte FF announces
// an extended length in the next two bytes, low byte first. Bytes are held
// in std::string, one char per byte.
//
// Limits: amounts of 10^12 cents and more and negative amounts do not fit
// the six BCD bytes and are refused; print-text-block contents over 122
// bytes and print lines over 254 bytes do not fit their single length bytes
// and are cut (the till never produces them).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tl::zvt {

using Bytes = std::string;

// Each byte as two upper-case hex digits: "\x06\x0F" -> "060F".
std::string String2Hex(std::string_view bytes);
// Each pair of characters to one byte; a character above '@' counts as a
// letter digit (code - 55), any other as a decimal digit (code - 48). A
// trailing odd character is ignored.
Bytes hex2string(std::string_view text);
// Even number of digits 0-9, A-F (what hex2string reads exactly).
bool is_hex_text(std::string_view text);

// The six BCD bytes of an amount text with a decimal comma ("12,34" ->
// 00 00 00 00 12 34). Nothing when the text is not a number, negative, or
// 10^12 cents or more.
std::optional<Bytes> amount_bcd(std::string_view amount_text);
// A field of hex digits (the terminal receipt number "0042", the trace
// number "001234") as `n` bytes; an empty text gives n zero bytes, a short
// one is padded with "0" on the left, a long one cut after 2n digits.
Bytes hex_field(std::string_view hex_text, std::size_t n);
// Six decimal digits as three BCD bytes ("123456" -> 12 34 56); nothing
// when the text is anything else.
std::optional<Bytes> password_bcd(std::string_view digits);

// Command telegrams.
Bytes registration(bool till_prints_receipt);
Bytes authorisation(const Bytes& amount);
Bytes tip(const Bytes& amount, const Bytes& receipt_number, const Bytes& trace_number);
Bytes reversal(const Bytes& receipt_number);
Bytes end_of_day();
Bytes diagnosis();
Bytes abort();
Bytes repeat_receipt(const Bytes& password);
// Content is TLV already; the telegram wraps it in 06 (container) and 25
// (print texts) and closes it with 09 01 81.
Bytes print_text_block(const Bytes& content);
// One TLV text line (tag 07) for print_text_block.
Bytes text_line_tlv(std::string_view text);
// The fixed block of job kind "8".
Bytes sample_print_text_block();
Bytes print_line(std::string_view text);
Bytes ack();
// Two bytes 06 00: the service send "TLV-Container".
Bytes tlv_container();

// Reassembles the telegrams of a byte stream however TCP cuts it: bytes go
// in as they arrive, whole telegrams come out in order. A length that lies
// makes the reader wait for bytes that never come; the caller's watchdog
// ends that. At most 3 + 2 + 65535 bytes are ever held for one telegram.
class TelegramReader {
public:
    void feed(std::string_view bytes) { buffer_.append(bytes); }
    // The next whole telegram, or nothing while it is incomplete.
    std::optional<Bytes> next();
    std::size_t pending() const { return buffer_.size(); }
    void clear() { buffer_.clear(); }

private:
    Bytes buffer_;
};

// Header size (3 or 5) and data length of a telegram's start; nothing while
// the header is incomplete.
struct Header {
    std::size_t header_size;
    std::size_t data_length;
};
std::optional<Header> read_header(std::string_view bytes);

enum class Response {
    status_information,  // 04 0F
    intermediate_status, // 04 FF
    print_text_block,    // 06 D3
    print_line,          // 06 D1
    completion,          // 06 0F
    abort,               // 06 1E
    ack,                 // 80 00 00
    nack,                // 84 xx 00
    other,
};
Response classify(std::string_view telegram);
// Whether the till answers the telegram with 80 00 00: everything except
// acknowledgements themselves.
bool needs_ack(std::string_view telegram);

// The transaction data of a status information (04 0F) as hex text, each
// empty when its field is missing: trace number (BMP 0B), card type (8A),
// terminal receipt number (87), the tip field (TLV tag 1F36 in the
// container 06). The fields are walked by their ZVT lengths, so a tag byte
// inside another field's data is never taken for a field.
struct StatusInformation {
    std::string trace_number;
    std::string card_type;
    std::string receipt_number;
    std::string tip;
    // The walk met a field it does not know or a length past the end; the
    // fields after that point are not read.
    bool incomplete = false;
};
StatusInformation read_status_information(std::string_view telegram);

// The text lines (TLV tag 07, in order) of a print-text block (06 D3).
std::vector<std::string> print_text_lines(std::string_view telegram);

// The result code of an abort (06 1E 01 6C -> "6C"); empty without one.
std::string abort_result_code(std::string_view telegram);

}  // namespace tl::zvt
