// The system printer end to end: a document goes through QPrinter to the
// CUPS queue "PDF" of cups-pdf; the PDF it writes is read back with
// pdftotext (lines, words and their positions) and pdfimages (the logo).
//
// cups-pdf turns the job into PostScript and back into PDF with
// Ghostscript; on that round trip the subset fonts lose their character
// names, so pdftotext finds the words of each line but cannot tell their
// letters. The tests therefore read back the layout (pages, lines, words,
// positions), which is what this printer decides, not the letters.
#include <pwd.h>
#include <unistd.h>

#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <thread>

#include "fiscal/fiscal_block.h"
#include "fiscal/qr_symbol.h"
#include "printing/guest_receipt.h"
#include "printing/printer.h"
#include "system_printer/qt_system_printer.h"
#include "tests/printing/cups_pdf.h"
#include "tests/printing/printer_fixture.h"
#include "tests/support/read_back.h"

namespace tltest {
namespace {

class SystemPrinterTest : public PrinterTest {
protected:
    static void SetUpTestSuite() {
        ready_ = cups_pdf_queue_ready();
    }
    void SetUp() override {
        if (!ready_) GTEST_SKIP() << "CUPS cannot run on this machine (see cups_pdf_queue.sh above)";
        PrinterTest::SetUp();
        printer->attach_system_printer(&system_printer_);
        insert_profile({.anschluss = "PDF", .size = 10, .height = 4, .lrbon = 2});
        printer->lade_drucker(1, 1);
        const QPrinter probe(QPrinterInfo::printerInfo("PDF"), QPrinter::HighResolution);
        dpi_ = probe.resolution();
    }
    // A job title of this test process alone.
    std::string job_title(const std::string& what) const {
        return "tablinker" + what + std::to_string(::getpid());
    }
    double points(int dots) const { return dots * 72.0 / dpi_; }

    static inline bool ready_ = false;
    tl::QtSystemPrinter system_printer_;
    int dpi_ = 0;
};

TEST_F(SystemPrinterTest, DocumentOnTheCupsQueueReadsBack) {
    const auto names = tl::installed_printer_names();
    const auto it = std::find(names.begin(), names.end(), "PDF");
    ASSERT_NE(it, names.end());
    EXPECT_TRUE(settings.use_system_printer);
    EXPECT_EQ(settings.system_printer_index, it - names.begin());

    printer->document_name = job_title("text");
    printer->use_font('p');
    printer->drucke("Gasthaus Zur Linde");
    printer->drucke("Grüße aus der Küche");
    EXPECT_TRUE(printer->document_open());
    EXPECT_EQ(printer->margin_prefix, "  ");
    EXPECT_EQ(printer->dots_per_mm_y, std::lround(dpi_ / 25.4));
    printer->end_print_document();
    EXPECT_FALSE(printer->document_open());

    const fs::path pdf = wait_for_pdf(printer->document_name);
    ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote nothing into " << cups_pdf_output_dir();
    const auto pages = words_by_page(pdf);
    ASSERT_EQ(pages.size(), 1u);
    // "Gasthaus" "Zur" "Linde" on the first line, "Grüße" "aus" "der"
    // "Küche" one line height below.
    ASSERT_EQ(pages[0].size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_FALSE(pages[0][i].text.empty()) << i;
        const int row = i < 3 ? 0 : 1;
        EXPECT_NEAR(pages[0][i].y_min - pages[0][0].y_min, points(row * printer->line_height_dots), 0.5) << i;
    }
    if (!HasFailure()) fs::remove(pdf);
}

TEST_F(SystemPrinterTest, PageBreakAtTheBottomLimitAndLogoSpace) {
    printer->document_name = job_title("pages");
    printer->use_font('p');
    printer->drucke("Zeile1");
    const int d = printer->dots_per_mm_y;
    const int line = printer->line_height_dots;
    const int limit = printer->page_height_dots - 10 * d;
    ASSERT_EQ(line, 4 * d);
    // The line whose advance reaches the limit is the last one on the page.
    int last_on_page = 1;
    while (last_on_page * line < limit) ++last_on_page;
    for (int n = 2; n <= last_on_page; ++n) {
        EXPECT_EQ(printer->print_y, (n - 1) * line);
        printer->drucke("Zeile" + std::to_string(n));
    }
    EXPECT_EQ(printer->print_y, d);
    printer->drucke("Zeile" + std::to_string(last_on_page + 1));
    printer->end_print_document();

    QImage logo(60, 30, QImage::Format_RGB32);
    logo.fill(Qt::black);
    ASSERT_TRUE(logo.save(QString::fromStdString((dir / "logo.bmp").string()), "BMP"));
    printer->document_name = job_title("logo");
    printer->print_logo = true;
    settings.logolehr = "3";
    printer->drucke("Logozeile");
    EXPECT_EQ(printer->print_y, 4 * line);
    printer->end_print_document();

    const fs::path pages_pdf = wait_for_pdf(job_title("pages"));
    const fs::path logo_pdf = wait_for_pdf(job_title("logo"));
    ASSERT_FALSE(pages_pdf.empty());
    ASSERT_FALSE(logo_pdf.empty());

    // One word per line: page 1 holds lines 1..last_on_page, page 2 the
    // next line, 1 mm below the top where line 1 stood at the top edge.
    const auto pages = words_by_page(pages_pdf);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].size(), static_cast<std::size_t>(last_on_page));
    ASSERT_EQ(pages[1].size(), 1u);
    const double top = pages[0][0].y_min;
    for (int n = 1; n < last_on_page; ++n) EXPECT_NEAR(pages[0][n].y_min - top, points(n * line), 0.5) << n;
    EXPECT_NEAR(pages[1][0].y_min - top, points(d), 0.5);

    const auto logo_pages = words_by_page(logo_pdf);
    ASSERT_EQ(logo_pages.size(), 1u);
    ASSERT_EQ(logo_pages[0].size(), 1u);
    EXPECT_NEAR(logo_pages[0][0].y_min - top, points(3 * line), 0.5);
    const std::string images = run("pdfimages -list '" + logo_pdf.string() + "'");
    EXPECT_NE(images.find("\n   1 "), std::string::npos) << images;
    if (HasFailure()) return;
    fs::remove(pages_pdf);
    fs::remove(logo_pdf);
}

TEST_F(SystemPrinterTest, FontSizeNoNumberAbandonsTheOpenDocument) {
    printer->document_name = job_title("abandoned");
    printer->use_font('p');
    printer->drucke("halber Beleg");
    ASSERT_TRUE(printer->document_open());
    settings.sgrok = "";
    EXPECT_THROW(printer->use_font('k'), tl::PrintError);
    EXPECT_FALSE(printer->document_open());
    // What was drawn before the error is released on its own, like the
    // lines a port printer has already printed.
    const fs::path pdf = wait_for_pdf(printer->document_name);
    ASSERT_FALSE(pdf.empty());
    const auto pages = words_by_page(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].size(), 2u);
    if (!HasFailure()) fs::remove(pdf);
}

// A signed bill on a printer whose profile asks for the QR code: the code on
// the page reads back as the twelve fiscal fields, sits 20 mm from the left
// edge and is a 35 mm square.
TEST_F(SystemPrinterTest, FiscalQrCodeReadsBackFromThePage) {
    db.execute("update drucker set qrcode = '1'");
    db.execute(
        "insert into kasseb (kassenr, datum, belegnr, splittnr, bestellnr, posi, artikelnummer, preis, mwst, kassierer, "
        "menge, epreis, text, tischnr, status, zahlart) values (1, '09.12.2026', 17, 0, 1, 1, '11', 4.8, 19, '3', 1, 4.8, "
        "'Pils', 12, '1', 'B')");
    const std::string hex(192, 'c');
    db.execute("insert into beleg (belegnr, splittnr, statusb, signature, tnumber, logtimef, signaturect, process_data) "
               "values (17, 0, '0', :sig, 118, '1765289130', 240, 'Beleg^4.80_0.00_0.00_0.00_0.00^4.80:Bar')",
               {{"sig", hex}});
    db.execute("insert into bestellung (belegnr, bestellnr, statusb, logtimes) values (17, 1, '0', '1765289101')");
    db.execute("insert into tse (tse_aktiv, tse_serialnumber, tse_hashalgorithmus, tse_publickey, tse_clientid) "
               "values ('1', 'ab12', 'ecdsa-plain-SHA384', :key, 'KASSE-1')",
               {{"key", std::string(132, 'K')}});
    db.commit();
    printer->lade_drucker(1, 1);
    ASSERT_TRUE(settings.print_fiscal_qr);
    settings.tse_active = true;
    till.bill_receipt_no = 17;
    printer->document_name = job_title("fiscalqr");
    tl::GuestReceipt receipt(ctx, *printer);
    receipt.drucke_bon();
    EXPECT_FALSE(printer->document_open());

    const fs::path pdf = wait_for_pdf(printer->document_name);
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(decode_qr_codes(pdf, dir.path()),
              "V0;KASSE-1;Kassenbeleg-V1;Beleg^4.80_0.00_0.00_0.00_0.00^4.80:Bar;118;240;1765289101;1765289130;"
              "ecdsa-plain-SHA384;unixTime;" + *tl::signature_to_base64(hex) + ";" + std::string(132, 'K'));
    // The symbol on the 300 dpi page: the first row with a dark run longer
    // than any glyph stroke is the top of its finder patterns; the dark
    // pixels from there on, 36 mm down and across, are the symbol.
    QImage page(QString::fromStdString((dir / "page-1.png").string()));
    ASSERT_FALSE(page.isNull());
    const double mm = 300 / 25.4;
    const auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
    int top = -1, run_left = -1;
    for (int y = 0; y < page.height() && top < 0; ++y) {
        for (int x = 0, run = 0; x < page.width(); ++x) {
            run = dark(x, y) ? run + 1 : 0;
            if (run > 2.5 * mm) {
                top = y;
                run_left = x - run + 1;
                break;
            }
        }
    }
    ASSERT_GE(top, 0);
    int left = page.width(), right = 0, bottom = 0;
    for (int y = top; y < std::min(page.height(), top + static_cast<int>(36 * mm)); ++y) {
        for (int x = std::max(0, run_left - static_cast<int>(mm)); x < std::min(page.width(), run_left + static_cast<int>(36 * mm)); ++x) {
            if (!dark(x, y)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    const QPrinter probe(QPrinterInfo::printerInfo("PDF"), QPrinter::HighResolution);
    const double margin = probe.pageLayout().paintRect(QPageLayout::Millimeter).left();
    EXPECT_NEAR(left / mm, margin + 20, 0.3);
    EXPECT_NEAR((right + 1 - left) / mm, 35, 0.3);
    EXPECT_NEAR((bottom + 1 - top) / mm, 35, 0.3);

    // Process data too long for any symbol: the receipt is printed without it.
    db.execute("update beleg set process_data = :data", {{"data", std::string(3000, 'x')}});
    db.commit();
    printer->document_name = job_title("fiscalqrlong");
    take_trace();
    receipt.drucke_bon();
    EXPECT_EQ(take_trace(), std::vector<std::string>{"TSE-QR-Code von Beleg 17 zu lang, nicht gedruckt"});
    const fs::path long_pdf = wait_for_pdf(printer->document_name);
    ASSERT_FALSE(long_pdf.empty());
    EXPECT_EQ(decode_qr_codes(long_pdf, dir.path()), "");
    fs::remove(long_pdf);

    // The next line starts 43 mm below the line before the symbol.
    printer->document_name = job_title("qrstep");
    printer->drucke("vorher");
    const int before = printer->print_y;
    printer->draw_qr(*tl::make_qr_symbol("V0"));
    EXPECT_EQ(printer->print_y, before + 43 * printer->dots_per_mm_y);
    printer->end_print_document();
    fs::remove(wait_for_pdf(printer->document_name));
    if (!HasFailure()) fs::remove(pdf);
}

}  // namespace
}  // namespace tltest
