// The ZVT codec against golden byte strings: every command telegram, the
// amount and hex conversions, the reassembly of a byte stream into
// telegrams and the reading of status information and print-text blocks.
// Bytes are written as hex text, blanks between fields for the reader.
#include "terminal/zvt.h"

#include <gtest/gtest.h>

#include <random>

namespace tl::zvt {
namespace {

Bytes hex(std::string text) {
    std::erase(text, ' ');
    std::erase(text, '|');
    return hex2string(text);
}

std::string bcd(const char* amount) { return String2Hex(amount_bcd(amount).value_or("?")); }

TEST(Zvt, AmountBcd) {
    struct Case {
        const char* text;
        const char* bytes;
    };
    for (const Case& c : {Case{"12,34", "000000001234"}, Case{"0,01", "000000000001"}, Case{"1234,50", "000000123450"},
                          Case{"0,00", "000000000000"}, Case{"28", "000000002800"}, Case{"9999999999,99", "999999999999"},
                          Case{"0,005", "000000000000"}, Case{"0,015", "000000000002"}})
        EXPECT_EQ(bcd(c.text), c.bytes) << c.text;
    for (const char* bad : {"", "12.34", "abc", "-1,00", "10000000000,00"})
        EXPECT_FALSE(amount_bcd(bad)) << bad;
}

TEST(Zvt, HexConversions) {
    EXPECT_EQ(String2Hex(std::string("\x06\x0f\x00\xff\x8a", 5)), "060F00FF8A");
    EXPECT_EQ(hex2string("060F00FF8A"), std::string("\x06\x0f\x00\xff\x8a", 5));
    EXPECT_EQ(hex2string("ABC"), "\xAB");  // a trailing odd digit is ignored
    EXPECT_TRUE(is_hex_text("0042FF"));
    EXPECT_FALSE(is_hex_text("0042F"));
    EXPECT_FALSE(is_hex_text("00zz"));
    EXPECT_FALSE(is_hex_text("00ab"));
    EXPECT_EQ(String2Hex(hex_field("", 2)), "0000");
    EXPECT_EQ(String2Hex(hex_field("0042", 2)), "0042");
    EXPECT_EQ(String2Hex(hex_field("42", 2)), "0042");
    EXPECT_EQ(String2Hex(hex_field("001234", 3)), "001234");
    EXPECT_EQ(String2Hex(hex_field("", 3)), "000000");
    EXPECT_EQ(String2Hex(password_bcd("123456").value()), "123456");
    EXPECT_FALSE(password_bcd("12345"));
    EXPECT_FALSE(password_bcd("12a456"));
}

TEST(Zvt, CommandTelegrams) {
    const Bytes amount = amount_bcd("12,34").value();
    struct Case {
        const char* name;
        Bytes telegram;
        const char* golden;
    };
    const Case cases[] = {
        // class instr len | password | config | currency
        {"registration", registration(false), "06 00 06 | 000000 | 00 | 0978"},
        {"registration, till prints", registration(true), "06 00 06 | 000000 | 82 | 0978"},
        // | 04 amount | 49 currency | 19 payment type | 06 TLV: 40 02 FF00
        {"authorisation", authorisation(amount), "06 01 12 | 04 000000001234 | 49 0978 | 19 30 | 06 04 40 02 FF 00"},
        // | 04 amount | 49 currency | 87 receipt number | 0B trace number
        {"tip", tip(amount, hex_field("0042", 2), hex_field("001234", 3)),
         "06 0C 11 | 04 000000001234 | 49 0978 | 87 0042 | 0B 001234"},
        {"tip without receipt and trace", tip(amount, hex_field("", 2), hex_field("", 3)),
         "06 0C 11 | 04 000000001234 | 49 0978 | 87 0000 | 0B 000000"},
        {"reversal", reversal(hex_field("0042", 2)), "06 30 06 | 000000 | 87 0042"},
        {"reversal without receipt", reversal(hex_field("", 2)), "06 30 06 | 000000 | 87 0000"},
        {"end of day", end_of_day(), "06 50 03 | 000000"},
        {"diagnosis", diagnosis(), "06 70 00"},
        {"abort", abort(), "06 B0 00"},
        {"repeat receipt", repeat_receipt(password_bcd("123456").value()), "06 20 03 | 123456"},
        {"print line", print_line("Zeile"), "06 D1 06 | 00 | 5A65696C65"},
        {"ack", ack(), "80 00 00"},
        {"TLV container", tlv_container(), "06 00"},
    };
    for (const Case& c : cases) {
        std::string g = c.golden;
        std::erase(g, ' ');
        std::erase(g, '|');
        EXPECT_EQ(String2Hex(c.telegram), g) << c.name;
        if (c.telegram.size() >= 3) {
            EXPECT_EQ(static_cast<unsigned char>(c.telegram[2]), c.telegram.size() - 3) << c.name << ": length byte";
        }
    }
}

TEST(Zvt, PrintTelegramsOfTheEdgeCases) {
    // Kind "8": 06 D3 20 | 06 1E | 25 1C | 07 17 "Das ist die erste Zeile" | 09 01 81, 35 bytes.
    const Bytes block = sample_print_text_block();
    EXPECT_EQ(block.size(), 35u);
    EXPECT_EQ(String2Hex(block.substr(0, 9)), "06D320061E251C0717");
    EXPECT_EQ(block.substr(9, 23), "Das ist die erste Zeile");
    EXPECT_EQ(String2Hex(block.substr(32)), "090181");
    // A 20-character print line: 06 D1 15 00 and the 20 bytes unchanged.
    const std::string line = "Summe EUR :    28,00";
    ASSERT_EQ(line.size(), 20u);
    const Bytes t = print_line(line);
    EXPECT_EQ(String2Hex(t.substr(0, 4)), "06D11500");
    EXPECT_EQ(t.substr(4), line);
    // Umlauts (Windows-1252) go out unchanged.
    EXPECT_EQ(String2Hex(print_line("\xe4")), "06D10200E4");
}

TEST(Zvt, ReassemblesTelegramsHoweverTheyArrive) {
    const Bytes status = hex("04 0F 06 | 0B 001234 | 8A 05");
    const Bytes completion = hex("06 0F 00");
    const Bytes stream = hex("80 00 00") + status + completion + hex("06 1E 01 6C");
    const std::vector<std::string> expected = {"800000", "040F060B0012348A05", "060F00", "061E016C"};
    // All at once, byte by byte, and in every two-piece cut.
    std::vector<std::vector<std::string>> cuts;
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        TelegramReader r;
        std::vector<std::string> got;
        for (const std::string_view piece : {std::string_view(stream).substr(0, cut), std::string_view(stream).substr(cut)}) {
            r.feed(piece);
            while (auto t = r.next()) got.push_back(String2Hex(*t));
        }
        EXPECT_EQ(got, expected) << "cut at " << cut;
        EXPECT_EQ(r.pending(), 0u);
    }
    TelegramReader r;
    std::vector<std::string> got;
    for (char c : stream) {
        r.feed(std::string_view(&c, 1));
        while (auto t = r.next()) got.push_back(String2Hex(*t));
    }
    EXPECT_EQ(got, expected);
}

TEST(Zvt, ExtendedLengthLowByteFirst) {
    // 06 D3 FF 0401: 0x0104 = 260 bytes of data.
    Bytes t = hex("06 D3 FF 04 01") + Bytes(260, 'x');
    TelegramReader r;
    r.feed(t.substr(0, 264));
    EXPECT_FALSE(r.next());
    r.feed(t.substr(264) + hex("80 00 00"));
    EXPECT_EQ(r.next()->size(), 265u);
    EXPECT_EQ(String2Hex(*r.next()), "800000");
    // A length that lies (FF FF FF: 65535 bytes) waits; nothing is made up.
    TelegramReader lying;
    lying.feed(hex("FF FF FF FF FF") + "abc");
    EXPECT_FALSE(lying.next());
    EXPECT_EQ(lying.pending(), 8u);
}

TEST(Zvt, ResponseClasses) {
    struct Case {
        const char* bytes;
        Response r;
        bool ack;
    };
    for (const Case& c : {Case{"040F00", Response::status_information, true}, Case{"04FF010A", Response::intermediate_status, true},
                          Case{"06D300", Response::print_text_block, true}, Case{"060F00", Response::completion, true},
                          Case{"060F0319 0000", Response::completion, true}, Case{"061E016C", Response::abort, true},
                          Case{"800000", Response::ack, false}, Case{"848300", Response::nack, false},
                          Case{"849C00", Response::nack, false}, Case{"06D10100", Response::print_line, true},
                          Case{"4711", Response::other, true}, Case{"06", Response::other, true}}) {
        const Bytes t = hex(c.bytes);
        EXPECT_EQ(classify(t), c.r) << c.bytes;
        EXPECT_EQ(needs_ack(t), c.ack) << c.bytes;
    }
    EXPECT_EQ(abort_result_code(hex("06 1E 01 6C")), "6C");
    EXPECT_EQ(abort_result_code(hex("06 1E 00")), "");
}

TEST(Zvt, StatusInformation) {
    struct Case {
        const char* name;
        const char* bytes;
        StatusInformation want;
    };
    const Case cases[] = {
        {"trace, card type, receipt", "04 0F 0B | 0B 001234 | 8A 05 | 87 0042", {"001234", "05", "0042", "", false}},
        {"without 87", "04 0F 06 | 0B 001234 | 8A 06", {"001234", "06", "", "", false}},
        // A payment as a terminal sends it: result, amount (holding the bytes
        // 8A and 87), trace, time, date, expiry, sequence, payment type, PAN
        // (LLVAR), terminal id, contract number, AID, currency, receipt,
        // turnover, card type, card name (LLVAR, holding 0B), the TLV
        // container with the tip 1F36 and a text line holding 8A 06.
        {"payment with every field",
         "04 0F 78 | 27 00 | 04 000000008A87 | 0B 000017 | 0C 140500 | 0D 1212 | 0E 2812 | 17 0001 | 19 40 |"
         " 22 F1F0 1234567890FFFFFFFFFF | 29 52500001 | 2A 313233343536373839303132333435 |"
         " 3B A0000000031010FF | 49 0978 | 87 0123 | 88 000045 | 8A 0A | 8B F0F5 0B56495341 |"
         " 06 14 | 1F36 06 000000000220 | 25 09 | 07 07 8A0687FFFFFFFF | 3C F0F0F3 8A0605",
         {"000017", "0A", "0123", "000000000220", false}},
        // The walk stops at a field it does not know; fields before it count.
        {"unknown field", "04 0F 08 | 8A 05 | 77 0B 001234 | 87", {"", "05", "", "", true}},
        {"LLVAR past the end", "04 0F 07 | 0B 000001 | 22 F9F9 00", {"000001", "", "", "", true}},
        {"truncated fixed field", "04 0F 03 | 87 00", {"", "", "", "", true}},
        {"TLV length past the end", "04 0F 05 | 8A 05 | 06 81 FF", {"", "05", "", "", true}},
        {"empty", "04 0F 00", {"", "", "", "", false}},
    };
    for (const Case& c : cases) {
        const StatusInformation s = read_status_information(hex(c.bytes));
        EXPECT_EQ(s.trace_number, c.want.trace_number) << c.name;
        EXPECT_EQ(s.card_type, c.want.card_type) << c.name;
        EXPECT_EQ(s.receipt_number, c.want.receipt_number) << c.name;
        EXPECT_EQ(s.tip, c.want.tip) << c.name;
        EXPECT_EQ(s.incomplete, c.want.incomplete) << c.name;
    }
}

TEST(Zvt, PrintTextBlockLines) {
    // 06 D3 | 06 container | 25 print texts | 07 line | 07 line | 1F07 receipt type 01 | 09 end
    const Bytes block = hex("06 D3 1D | 06 1B | 25 19 | 07 07 4861E46E646C65 | 07 05 5A65696C65 | 07 00 |"
                            " 1F07 01 01 | 09 01 81");
    EXPECT_EQ(print_text_lines(block), (std::vector<std::string>{"Ha\xe4ndle", "Zeile", ""}));
    EXPECT_EQ(print_text_lines(sample_print_text_block()), std::vector<std::string>{"Das ist die erste Zeile"});
    // A line whose text holds 07 bytes is one line.
    EXPECT_EQ(print_text_lines(hex("06 D3 09 | 06 07 | 25 05 | 07 03 070707")), std::vector<std::string>{"\x07\x07\x07"});
    // A cut-off block yields the lines that fit.
    EXPECT_EQ(print_text_lines(hex("06 D3 1E | 06 1C | 25 1A | 07 02 4142 | 07 09 41")), std::vector<std::string>{});
}

// Random, truncated and lying telegrams through the reader and the walks:
// nothing crashes and nothing is read past the buffer (the sanitizers of a
// debug build catch what a plain run would not).
TEST(Zvt, FuzzReassemblyAndWalks) {
    std::mt19937 rng(20251212);
    const Bytes seeds[] = {hex("04 0F 0B 0B 001234 8A 05 87 0042"), hex("06 D3 1E 06 1C 25 1A 07 07 4861E46E646C65 07 05 5A65696C65 07 00 1F07 01 01 09 01 81"),
                           hex("04 0F FF 10 00 06 0E 1F36 06 000000000220 25 04 07 02 4142"), hex("06 0F 00"), hex("06 1E 01 6C")};
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 20000; ++round) {
        Bytes t = seeds[round % std::size(seeds)];
        const int mutations = 1 + round % 6;
        for (int m = 0; m < mutations; ++m) {
            switch (byte(rng) % 4) {
                case 0: if (!t.empty()) t[byte(rng) % t.size()] = static_cast<char>(byte(rng)); break;
                case 1: t.resize(byte(rng) % (t.size() + 1)); break;
                case 2: t.insert(t.begin() + byte(rng) % (t.size() + 1), static_cast<char>(0xFF)); break;
                default: t.push_back(static_cast<char>(byte(rng))); break;
            }
        }
        // Exact-size heap copies so an overread is an overread.
        auto copy = std::make_unique<char[]>(t.size() + 1);
        std::copy(t.begin(), t.end(), copy.get());
        const std::string_view v(copy.get(), t.size());
        (void)read_status_information(v);
        (void)print_text_lines(v);
        (void)abort_result_code(v);
        (void)classify(v);
        TelegramReader r;
        std::size_t out = 0;
        for (std::size_t i = 0; i < v.size();) {
            const std::size_t n = 1 + byte(rng) % 4;
            r.feed(v.substr(i, n));
            i += n;
            while (auto x = r.next()) out += x->size();
        }
        EXPECT_EQ(out + r.pending(), v.size());
    }
}

}  // namespace
}  // namespace tl::zvt
