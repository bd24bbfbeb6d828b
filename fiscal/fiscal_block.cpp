#include "fiscal/fiscal_block.h"

#include "db/database.h"

namespace tl {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Characters [from, from + count) of text; empty past its end.
std::string piece(const std::string& text, std::size_t from, std::size_t count) {
    if (from >= text.size()) return {};
    return text.substr(from, count);
}

void add_chunks(std::vector<std::string>& lines, const std::string& text, int count, int width) {
    for (int i = 0; i < count; ++i)
        lines.push_back(piece(text, static_cast<std::size_t>(i) * width, static_cast<std::size_t>(width)));
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0) return out;
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
    out += '=';
    return out;
}

std::optional<std::string> signature_to_base64(std::string_view hex_text) {
    // Half the length, halves to the even number: 1.5 -> 2 pairs, 2.5 -> 2.
    std::size_t pairs = hex_text.size() / 2;
    if (hex_text.size() % 2 == 1 && pairs % 2 == 1) ++pairs;
    if (pairs * 2 > hex_text.size()) return std::nullopt;
    std::string bytes;
    bytes.reserve(pairs);
    for (std::size_t i = 0; i < pairs; ++i) {
        const int high = hex_value(hex_text[2 * i]);
        const int low = hex_value(hex_text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high << 4 | low);
    }
    return base64_encode(bytes);
}

FiscalData read_fiscal_data(db::Database& db, long long receipt_no, long long split_no) {
    FiscalData d;
    const auto bill = db.query_first(
        "select signature, tnumber, logtimef, signaturect, process_data from beleg "
        "where belegnr = :belegnr and splittnr = :splittnr",
        {{"belegnr", receipt_no}, {"splittnr", split_no}});
    if (!bill) return d;
    d.bill_row = true;
    d.raw_signature = bill->text("signature");
    d.transaction_number = bill->integer("tnumber");
    d.finish_time = bill->text("logtimef");
    d.signature_counter = bill->integer("signaturect");
    d.process_data = bill->text("process_data");
    if (const auto order = db.query_first("select logtimes from bestellung where belegnr = :belegnr and bestellnr = 1",
                                          {{"belegnr", receipt_no}}))
        d.start_time = order->text("logtimes");
    if (const auto unit = db.query_first(
            "select tse_serialnumber, tse_hashalgorithmus, tse_publickey, tse_clientid from tse")) {
        d.serial_number = unit->text("tse_serialnumber");
        d.algorithm = unit->text("tse_hashalgorithmus");
        d.public_key = unit->text("tse_publickey");
        d.client_id = unit->text("tse_clientid");
    }
    if (d.raw_signature.empty()) return d;
    if (const auto b64 = signature_to_base64(d.raw_signature)) {
        d.signature = *b64;
    } else {
        d.malformed_signature = true;
    }
    return d;
}

FiscalChunking fiscal_chunking(int receipt_width, bool ebon) {
    return receipt_width < 38 || ebon ? kNarrowChunking : kWideChunking;
}

std::vector<std::string> fiscal_text_lines(const FiscalData& d, const FiscalChunking& chunking) {
    std::vector<std::string> lines;
    lines.push_back("Signatur:" + std::to_string(d.signature_counter) + " " + d.algorithm);
    add_chunks(lines, d.signature, chunking.signature_lines, chunking.signature_width);
    lines.push_back("TSE-Transaktion: " + std::to_string(d.transaction_number));
    lines.push_back("Start: " + d.start_time);
    lines.push_back("Stop:  " + d.finish_time);
    lines.push_back("TSE-Seriennummer:");
    lines.push_back(piece(d.serial_number, 0, 32));
    lines.push_back(piece(d.serial_number, 32, 64));
    lines.push_back("TSE-Zeitformat: unixTime");
    lines.push_back("TSE-PublicKey:");
    add_chunks(lines, d.public_key, chunking.key_lines, chunking.key_width);
    return lines;
}

std::optional<std::string> fiscal_fallback_line(bool tse_active, const FiscalData& data) {
    if (!tse_active) return "TSE wurde deaktiviert";
    if (!data.is_signed()) return "TSE nicht betriebsbereit";
    return std::nullopt;
}

std::string fiscal_qr_content(const FiscalData& d) {
    const std::string fields[] = {"V0",
                                  d.client_id,
                                  "Kassenbeleg-V1",
                                  d.process_data,
                                  std::to_string(d.transaction_number),
                                  std::to_string(d.signature_counter),
                                  d.start_time,
                                  d.finish_time,
                                  d.algorithm,
                                  "unixTime",
                                  d.signature,
                                  d.public_key};
    std::string out;
    for (const auto& f : fields) {
        if (&f != &fields[0]) out += ';';
        out += f;
    }
    return out;
}

}  // namespace tl
