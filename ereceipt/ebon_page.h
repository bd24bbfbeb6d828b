// The e-receipt page: the guest receipt's lines laid out on a PDF page of
// 500 x 2000 points (1/72 inch) in Courier 15 points, each line one line
// further down from the top. The page takes the receipt's lines exactly as
// they are sent to a printer, as Windows-1252 bytes: no printer code page,
// no font slot, no margin, no logo. Feed lines, the form feed and the end
// sequence take their line like any other; their control bytes have no
// glyph and leave the line blank.
//
// The document is built in memory from the first line on and handed out as
// bytes by finish(); the next line then starts a new document. A receipt
// longer than the page goes on at the top of a second page of the same size
// instead of running off its bottom edge.
//
// Qt Gui device class: needs a QGuiApplication (the font database).
#pragma once

#include <memory>
#include <string>

namespace tl {

class EbonPage {
public:
    EbonPage();
    ~EbonPage();
    EbonPage(const EbonPage&) = delete;
    EbonPage& operator=(const EbonPage&) = delete;

    static constexpr double kWidth = 500.0;    // points
    static constexpr double kHeight = 2000.0;  // points
    static constexpr double kFontSize = 15.0;  // points

    // Writes one line below the lines already on the page; the first line
    // opens a new document.
    void drucke(const std::string& line);
    bool has_document() const { return doc_ != nullptr; }
    // Lines written to the open document.
    int line_count() const;
    // Ends the page and the document and returns the PDF file's bytes; an
    // empty page when no line was written.
    std::string finish();
    // Drops the open document and its lines.
    void discard();

private:
    struct Document;
    void open();
    std::unique_ptr<Document> doc_;
};

}  // namespace tl
