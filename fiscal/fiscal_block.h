// The fiscal data of one bill and its printed forms: the values the signing
// service left in `beleg` (signature, transaction number, finish time,
// signature counter, process data), the start time of order round 1 in
// `bestellung`, the unit identity in `tse`; the signature in Base64; the
// block as text lines in the chunking of a receipt width; the two fallback
// lines; and the content of the receipt QR code in the DSFinV-K layout
// ("V0;...;Kassenbeleg-V1;...;unixTime;...").
//
// Everything here except read_fiscal_data is pure text work, so the paper
// receipt, the e-receipt page and the card terminal's receipt build their
// fiscal block from the same lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db {
class Database;
}

namespace tl {

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64_encode(std::string_view bytes);

// The signature as stored by the signing service (hexadecimal digits, either
// case) in Base64. The text is read as round-half-even(length / 2) pairs of
// digits, so a trailing odd digit after an even number of pairs is dropped.
// Nothing when a character is not a hexadecimal digit or a pair would reach
// past the end of the text (lengths 3, 7, 11, ...): such a signature cannot
// be the unit's and is not printed.
std::optional<std::string> signature_to_base64(std::string_view hex_text);

struct FiscalData {
    // The `beleg` row of the bill exists.
    bool bill_row = false;
    // As stored: hexadecimal, empty while the bill is not signed.
    std::string raw_signature;
    // raw_signature in Base64; empty when raw_signature is empty or malformed.
    std::string signature;
    // raw_signature is not empty but not hexadecimal text.
    bool malformed_signature = false;
    long long transaction_number = 0;  // tnumber
    std::string finish_time;           // logtimef, as stored
    long long signature_counter = 0;   // signaturect
    std::string process_data;
    std::string start_time;            // logtimes of order round 1, as stored
    std::string serial_number;         // tse_serialnumber
    std::string algorithm;             // tse_hashalgorithmus
    std::string public_key;            // tse_publickey, Base64 as stored
    std::string client_id;             // tse_clientid

    // A signature to print: the bill is signed and its signature readable.
    bool is_signed() const { return !signature.empty(); }
};

// Reads the fiscal data of bill (receipt_no, split_no). A missing `beleg`
// row leaves the signature empty; a missing `bestellung` or `tse` row leaves
// the start time or the unit values empty. NULL columns read as empty or 0.
FiscalData read_fiscal_data(db::Database& db, long long receipt_no, long long split_no);

// How the signature and the public key are cut into lines.
struct FiscalChunking {
    int signature_lines;
    int signature_width;
    int key_lines;
    int key_width;
};
// Receipts of 38 characters and more: 3 x 43 signature, 3 x 44 key.
inline constexpr FiscalChunking kWideChunking{3, 43, 3, 44};
// Narrow receipts and e-receipt pages: 4 x 32 signature, 4 x 33 key.
inline constexpr FiscalChunking kNarrowChunking{4, 32, 4, 33};
// The chunking of receipt width W; e-receipt pages are always narrow.
FiscalChunking fiscal_chunking(int receipt_width, bool ebon);

// The text form of the fiscal block, one entry per printed line, without
// the closing dash line (printed in font slot p by the caller). Longer
// values are cut at the last chunk; shorter ones give short or empty lines.
std::vector<std::string> fiscal_text_lines(const FiscalData& data, const FiscalChunking& chunking);

// The line after the block when there is no signature to print:
// "TSE wurde deaktiviert" without signing, "TSE nicht betriebsbereit" with
// signing and no printable signature; nothing when the bill is signed.
std::optional<std::string> fiscal_fallback_line(bool tse_active, const FiscalData& data);

// The twelve fields of the receipt QR code joined by ";" (no trailing
// separator); the whole Base64 signature, the public key as stored.
std::string fiscal_qr_content(const FiscalData& data);

}  // namespace tl
