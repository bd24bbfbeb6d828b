// QR symbols: the split into numeric, alphanumeric and byte segments, the
// automatic version and raised level, and a fiscal code read back by zbarimg
// from an image of the symbol.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "fiscal/qr_symbol.h"
#include "tests/support/fixture.h"

namespace {

using Segments = std::vector<std::pair<char, int>>;

TEST(QrSegments, DigitRunsAndUpperCaseGetTheirOwnModes) {
    const std::pair<std::string, Segments> cases[] = {
        {"abc;1234567890123;XYZ", {{'B', 4}, {'N', 13}, {'B', 4}}},
        // Four digits are cheaper left in the byte segment.
        {"a1234b", {{'B', 6}}},
        {"HELLO WORLD", {{'A', 11}}},
        {"0123456789", {{'N', 10}}},
        {"V0;KASSE-1;Kassenbeleg-V1;;118;240;1765289101;1765289130;ecdsa",
         {{'B', 35}, {'N', 10}, {'B', 1}, {'N', 10}, {'B', 6}}},
    };
    for (const auto& [text, segments] : cases) EXPECT_EQ(tl::qr_segments(text, 10), segments) << text;
}

TEST(QrSymbol, SmallestVersionAndLevelRaisedWhileThereIsRoom) {
    struct Case {
        std::string text;
        int version;
        char level;
    };
    const Case cases[] = {
        // 2 bytes fit version 1 even at H.
        {"V0", 1, 'H'},
        // 17 bytes fill version 1 at L exactly; 18 need version 2.
        {std::string(17, 'x'), 1, 'L'},
        {std::string(18, 'x'), 2, 'Q'},
        // 41 digits fill version 1 at L; as bytes they would need version 3.
        {std::string(41, '7'), 1, 'L'},
        // The largest byte content of version 40 at L.
        {std::string(2953, 'x'), 40, 'L'},
    };
    for (const auto& c : cases) {
        const auto s = tl::make_qr_symbol(c.text);
        ASSERT_TRUE(s) << c.text.size();
        EXPECT_EQ(s->version, c.version) << c.text.size();
        EXPECT_EQ(s->level, c.level) << c.text.size();
        EXPECT_EQ(s->size, 17 + 4 * c.version);
        EXPECT_EQ(s->modules.size(), static_cast<std::size_t>(s->size * s->size));
    }
    EXPECT_FALSE(tl::make_qr_symbol(std::string(2954, 'x')));
}

// The symbol as a grey-map image with a quiet zone of 4 modules, 4 pixels
// per module, read back by zbarimg.
std::string decode(const tl::QrSymbol& s, const tltest::TempDir& dir) {
    const int scale = 4, border = 4, side = (s.size + 2 * border) * scale;
    std::string image = "P5\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
    for (int py = 0; py < side; ++py) {
        for (int px = 0; px < side; ++px) {
            const int x = px / scale - border, y = py / scale - border;
            const bool dark = x >= 0 && y >= 0 && x < s.size && y < s.size && s.dark(x, y);
            image += dark ? '\0' : '\xff';
        }
    }
    tltest::write_file(dir / "qr.pgm", image);
    const std::string cmd = "zbarimg --quiet --raw -Sbinary " + (dir / "qr.pgm").string() + " > " + (dir / "qr.txt").string();
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return tltest::read_file(dir / "qr.txt");
}

TEST(QrSymbol, FiscalCodeReadsBackExactly) {
    tltest::TempDir dir;
    std::string signature(128, 'A');
    for (int i = 0; i < 128; ++i) signature[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7) % 64];
    const std::string content =
        "V0;KASSE-1;Kassenbeleg-V1;Beleg^0.00_17.15_0.00_0.00_0.00^17.15:Bar;118;240;1765289101;1765289130;"
        "ecdsa-plain-SHA384;unixTime;" +
        signature + ";" + signature.substr(0, 100) + signature.substr(0, 32);
    const auto s = tl::make_qr_symbol(content);
    ASSERT_TRUE(s);
    EXPECT_EQ(decode(*s, dir), content);
}

}  // namespace
