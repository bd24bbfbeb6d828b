// The e-receipt page read back as a person would: pdftotext for the lines
// and their positions, pdfinfo for the page size, pdffonts for the font.
#include "ereceipt/ebon_page.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/fixture.h"
#include "tests/support/read_back.h"

namespace tltest {
namespace {

class EbonPageTest : public ::testing::Test {
protected:
    // Writes the page's PDF to page<n>.pdf and returns its path.
    fs::path finish(const std::string& name = "re.pdf") {
        const fs::path file = dir / name;
        write_file(file, page.finish());
        return file;
    }
    // The lines of the page as pdftotext lays them out; each run of blanks
    // counts as one (its layout guesses the width of a gap), ends trimmed.
    std::vector<std::string> text_lines(const fs::path& pdf) {
        std::vector<std::string> lines;
        std::string text = run("pdftotext -layout -nopgbrk '" + pdf.string() + "' -");
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t nl = text.find('\n', pos);
            std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            std::string words;
            for (char c : line)
                if (c != ' ' || (!words.empty() && words.back() != ' ')) words += c;
            if (!words.empty() && words.back() == ' ') words.pop_back();
            lines.push_back(words);
            if (nl == std::string::npos) break;
            pos = nl + 1;
        }
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }

    TempDir dir;
    tl::EbonPage page;
};

TEST_F(EbonPageTest, PageIs500By2000PointsInCourierFifteenAndKeepsTheLinesInOrder) {
    page.drucke("Gasthaus Zur Linde");
    page.drucke(" ");
    page.drucke("Datum:    09.12.2026 14:05");
    page.drucke("  2 Gr\xFC" "ner Tee              2,50   5,00");
    page.drucke("Summe EUR :   5,00");
    EXPECT_EQ(page.line_count(), 5);
    const fs::path pdf = finish();
    EXPECT_FALSE(page.has_document());

    const std::string info = run("pdfinfo '" + pdf.string() + "'");
    EXPECT_NE(info.find("Page size:       500 x 2000 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    const std::string fonts = run("pdffonts '" + pdf.string() + "'");
    EXPECT_NE(fonts.find("Mono"), std::string::npos) << fonts;

    // No code-page conversion: the umlaut arrives as itself, not as byte 0x81.
    EXPECT_EQ(text_lines(pdf), (std::vector<std::string>{"Gasthaus Zur Linde", "", "Datum: 09.12.2026 14:05",
                                                         "2 Gr\xC3\xBCner Tee 2,50 5,00",  // UTF-8 from pdftotext
                                                         "Summe EUR : 5,00"}));
    const auto pages = words_by_page(pdf);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_FALSE(pages[0].empty());
    // From the top of the page, without a margin or a logo above.
    EXPECT_LT(pages[0].front().y_min, 5.0);
}

TEST_F(EbonPageTest, SixtiethLineIsFiftyNineLinesDown) {
    for (int i = 1; i <= 60; ++i) page.drucke("Zeile" + std::to_string(i));
    const auto pages = words_by_page(finish());
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 60u);
    const double first = pages[0][0].y_min;
    const double step = pages[0][1].y_min - first;
    EXPECT_GT(step, 14.0);
    EXPECT_LT(step, 20.0);
    EXPECT_EQ(pages[0][59].text, "Zeile60");
    EXPECT_NEAR(pages[0][59].y_min - first, 59 * step, 0.5);
}

TEST_F(EbonPageTest, FeedLinesFormFeedAndEndSequenceEachTakeALine) {
    page.drucke("Vorher");
    page.drucke("");                  // feed line
    page.drucke(".");
    page.drucke("\x0C");               // form feed
    page.drucke("\x1B" "d" "\x05");    // end sequence: no glyph
    page.drucke("Danach");
    EXPECT_EQ(page.line_count(), 6);
    const auto pages = words_by_page(finish());
    ASSERT_EQ(pages.size(), 1u);
    const Page& words = pages[0];
    ASSERT_EQ(words.size(), 4u);  // "Vorher", ".", "d", "Danach"
    const double step = (words[1].y_min - words[0].y_min) / 2;
    EXPECT_EQ(words[2].text, "d");
    EXPECT_NEAR(words[2].y_min - words[0].y_min, 4 * step, 0.5);
    EXPECT_EQ(words[3].text, "Danach");
    EXPECT_NEAR(words[3].y_min - words[0].y_min, 5 * step, 0.5);
}

TEST_F(EbonPageTest, NextReceiptStartsANewDocumentAtTheTop) {
    page.drucke("Erster Bon");
    const auto first = words_by_page(finish("a.pdf"));
    page.drucke("Zweiter Bon");
    const auto second = words_by_page(finish("b.pdf"));
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(second[0].size(), 2u);
    EXPECT_EQ(second[0][0].text, "Zweiter");
    EXPECT_NEAR(second[0][0].y_min, first[0][0].y_min, 0.01);
}

TEST_F(EbonPageTest, ReceiptLongerThanThePageGoesOnOnASecondPage) {
    for (int i = 1; i <= 200; ++i) page.drucke("Zeile" + std::to_string(i));
    const auto pages = words_by_page(finish());
    ASSERT_EQ(pages.size(), 2u);
    std::size_t total = pages[0].size() + pages[1].size();
    EXPECT_EQ(total, 200u);
    EXPECT_EQ(pages[1].back().text, "Zeile200");
    EXPECT_EQ(pages[1].front().text, "Zeile" + std::to_string(pages[0].size() + 1));
    EXPECT_NEAR(pages[1].front().y_min, pages[0].front().y_min, 0.01);
    EXPECT_LT(pages[0].back().y_min, 2000.0);
}

TEST_F(EbonPageTest, PageWithoutLinesIsStillAPdf) {
    const fs::path pdf = finish();
    EXPECT_NE(run("pdfinfo '" + pdf.string() + "'").find("500 x 2000 pts"), std::string::npos);
}

}  // namespace
}  // namespace tltest
