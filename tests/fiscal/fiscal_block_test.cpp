// The fiscal block as text: Base64 and the signature conversion, the lines
// of the block in both chunkings, the fallback lines and the QR content.
#include <gtest/gtest.h>

#include "fiscal/fiscal_block.h"

namespace {

using Lines = std::vector<std::string>;

TEST(Base64, StandardAlphabetAndPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},           {"f", "Zg=="},          {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "+/+/"},
        {std::string("\0\0", 2), "AAA="},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(tl::base64_encode(bytes), text) << bytes;
}

TEST(SignatureToBase64, PairsOfHexDigitsEitherCase) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"", ""},
        {"00", "AA=="},
        {"4d616e", "TWFu"},
        {"4D616E", "TWFu"},
        {"FFfe", "//4="},
        // Half the length rounded to even: 1 digit -> 0 pairs, 5 -> 2 pairs.
        {"4", ""},
        {"4d616", "TWE="},
        // 3 or 7 digits would need a digit past the end.
        {"4d6", std::nullopt},
        {"4d616e0", std::nullopt},
        {"4g", std::nullopt},
        {"zz00", std::nullopt},
        {"4d 61e", std::nullopt},
        {"4d61-e", std::nullopt},
    };
    for (const auto& [hex, b64] : cases) EXPECT_EQ(tl::signature_to_base64(hex), b64) << hex;
}

TEST(SignatureToBase64, TenThousandDigits) {
    const auto b64 = tl::signature_to_base64(std::string(10000, 'a'));
    ASSERT_TRUE(b64);
    EXPECT_EQ(b64->size(), 6668u);
}

// A signed bill of a unit with a 64-character serial number and a
// 132-character public key; the signature is 96 bytes.
tl::FiscalData signed_bill() {
    tl::FiscalData d;
    d.bill_row = true;
    std::string hex;
    for (int i = 0; i < 96; ++i) hex += "0123456789abcdef"[i % 16] + std::string(1, "fedcba9876543210"[i % 16]);
    d.raw_signature = hex;
    d.signature = *tl::signature_to_base64(hex);
    d.transaction_number = 118;
    d.finish_time = "1765289130";
    d.signature_counter = 240;
    d.process_data = "Beleg^0.00_17.15_0.00_0.00_0.00^17.15:Bar";
    d.start_time = "1765289101";
    d.serial_number = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    d.algorithm = "ecdsa-plain-SHA384";
    for (int i = 0; i < 132; ++i) d.public_key += "BCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/abcdefghijklmnopqrstuvwxyz"[i % 63];
    d.client_id = "KASSE-1";
    return d;
}

TEST(FiscalTextLines, WideReceiptThreeChunksOf43And44) {
    const auto d = signed_bill();
    ASSERT_EQ(d.signature.size(), 128u);
    const Lines lines = tl::fiscal_text_lines(d, tl::fiscal_chunking(42, false));
    EXPECT_EQ(lines, (Lines{
                         "Signatur:240 ecdsa-plain-SHA384",
                         d.signature.substr(0, 43),
                         d.signature.substr(43, 43),
                         d.signature.substr(86),
                         "TSE-Transaktion: 118",
                         "Start: 1765289101",
                         "Stop:  1765289130",
                         "TSE-Seriennummer:",
                         "9f86d081884c7d659a2feaa0c55ad015",
                         "a3bf4f1b2b0b822cd15d6c15b0f00a08",
                         "TSE-Zeitformat: unixTime",
                         "TSE-PublicKey:",
                         d.public_key.substr(0, 44),
                         d.public_key.substr(44, 44),
                         d.public_key.substr(88),
                     }));
    EXPECT_EQ(lines[3].size(), 42u);
    EXPECT_EQ(lines[14].size(), 44u);
}

TEST(FiscalTextLines, ChunkingByWidthAndEReceipt) {
    struct Case {
        int width;
        bool ebon;
        std::vector<std::size_t> signature_lengths;
        std::vector<std::size_t> key_lengths;
    };
    const Case cases[] = {
        {42, false, {43, 43, 42}, {44, 44, 44}},
        {38, false, {43, 43, 42}, {44, 44, 44}},
        {37, false, {32, 32, 32, 32}, {33, 33, 33, 33}},
        {24, false, {32, 32, 32, 32}, {33, 33, 33, 33}},
        {42, true, {32, 32, 32, 32}, {33, 33, 33, 33}},
    };
    const auto d = signed_bill();
    for (const auto& c : cases) {
        const auto chunking = tl::fiscal_chunking(c.width, c.ebon);
        const Lines lines = tl::fiscal_text_lines(d, chunking);
        const std::size_t n = c.signature_lengths.size();
        std::vector<std::size_t> sig, key;
        for (std::size_t i = 0; i < n; ++i) sig.push_back(lines[1 + i].size());
        for (std::size_t i = 0; i < c.key_lengths.size(); ++i) key.push_back(lines[lines.size() - c.key_lengths.size() + i].size());
        EXPECT_EQ(sig, c.signature_lengths) << c.width << " " << c.ebon;
        EXPECT_EQ(key, c.key_lengths) << c.width << " " << c.ebon;
        EXPECT_EQ(lines[1] + lines[2] + lines[3] + (n == 4 ? lines[4] : ""), d.signature);
        EXPECT_EQ(lines.size(), 9 + n + c.key_lengths.size());
    }
}

TEST(FiscalTextLines, LongValuesAreCutShortOnesGiveEmptyLines) {
    tl::FiscalData d;
    d.signature = std::string(200, 'S');
    d.public_key = "abc";
    d.serial_number = std::string(100, 's');
    const Lines lines = tl::fiscal_text_lines(d, tl::kNarrowChunking);
    EXPECT_EQ(lines, (Lines{"Signatur:0 ", std::string(32, 'S'), std::string(32, 'S'), std::string(32, 'S'),
                            std::string(32, 'S'), "TSE-Transaktion: 0", "Start: ", "Stop:  ", "TSE-Seriennummer:",
                            std::string(32, 's'), std::string(64, 's'), "TSE-Zeitformat: unixTime", "TSE-PublicKey:",
                            "abc", "", "", ""}));
}

TEST(FiscalFallback, DeactivatedNotReadyOrNothing) {
    tl::FiscalData unsigned_bill;
    tl::FiscalData malformed;
    malformed.raw_signature = "xyz";
    malformed.malformed_signature = true;
    tl::FiscalData one_digit;  // "4": no whole pair, nothing to print
    one_digit.raw_signature = "4";
    EXPECT_EQ(tl::fiscal_fallback_line(false, signed_bill()), "TSE wurde deaktiviert");
    EXPECT_EQ(tl::fiscal_fallback_line(true, unsigned_bill), "TSE nicht betriebsbereit");
    EXPECT_EQ(tl::fiscal_fallback_line(true, malformed), "TSE nicht betriebsbereit");
    EXPECT_EQ(tl::fiscal_fallback_line(true, one_digit), "TSE nicht betriebsbereit");
    EXPECT_EQ(tl::fiscal_fallback_line(true, signed_bill()), std::nullopt);
}

TEST(FiscalQrContent, TwelveFieldsInOrder) {
    const auto d = signed_bill();
    EXPECT_EQ(tl::fiscal_qr_content(d), "V0;KASSE-1;Kassenbeleg-V1;Beleg^0.00_17.15_0.00_0.00_0.00^17.15:Bar;118;240;"
                                        "1765289101;1765289130;ecdsa-plain-SHA384;unixTime;" +
                                            d.signature + ";" + d.public_key);
    auto empty = d;
    empty.process_data.clear();
    const std::string content = tl::fiscal_qr_content(empty);
    EXPECT_NE(content.find(";Kassenbeleg-V1;;118;"), std::string::npos);
    EXPECT_EQ(std::count(content.begin(), content.end(), ';'), 11);
    EXPECT_EQ(tl::fiscal_qr_content(tl::FiscalData{}), "V0;;Kassenbeleg-V1;;0;0;;;;unixTime;;");
}

}  // namespace
