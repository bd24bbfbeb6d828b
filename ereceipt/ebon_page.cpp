/*
 * Draws receipt lines as text into a PDF in memory with Qt. The first line, or finish(), opens a
 * Document whose painter writes through a QPdfWriter into a byte buffer; each line goes to the
 * next baseline, on a new page when it would not fit, and finish() ends painting and returns the
 * bytes. discard() and the destructor end the painter before writer and buffer go.
 */
#include "ereceipt/ebon_page.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include "core/win1252.h"

namespace tl {

namespace {

// The page in device units of one point each.
constexpr int kResolution = 72;

// Control bytes (form feed, the printer's end sequence, a line break inside
// a text) have no glyph on a page.
QString page_text(const std::string& line) {
    // The line arrives as WIN1252 bytes.
    const QString text = QString::fromUtf8(win1252_to_utf8(line));
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control) shown.append(c);
    return shown;
}

}  // namespace

// Members are destroyed in reverse order: painter, writer, buffer, bytes, each before what it
// writes into.
struct EbonPage::Document {
    QByteArray bytes;
    QBuffer buffer{&bytes};
    QPdfWriter writer{&buffer};
    QPainter painter;
    QFont font{QStringLiteral("Courier")};
    double ascent = 0;
    double line_spacing = 0;
    int lines = 0;           // lines written to the document
    int lines_on_page = 0;   // lines written to the current page
};

EbonPage::EbonPage() = default;
EbonPage::~EbonPage() { discard(); }

void EbonPage::discard() {
    if (doc_) doc_->painter.end();
    doc_.reset();
}

int EbonPage::line_count() const { return doc_ ? doc_->lines : 0; }

void EbonPage::open() {
    doc_ = std::make_unique<Document>();
    Document& d = *doc_;
    d.buffer.open(QIODevice::WriteOnly);
    // One device unit per point, so kHeight compares directly with the font metrics.
    d.writer.setResolution(kResolution);
    d.writer.setCreator(QStringLiteral("tablinker"));
    d.writer.setTitle(QStringLiteral("E-Bon"));
    d.writer.setPageLayout(QPageLayout(QPageSize(QSizeF(kWidth, kHeight), QPageSize::Point), QPageLayout::Portrait,
                                       QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    d.painter.begin(&d.writer);
    d.font.setStyleHint(QFont::TypeWriter);
    d.font.setPointSizeF(kFontSize);
    d.painter.setFont(d.font);
    const QFontMetricsF metrics(d.font, &d.writer);
    d.ascent = metrics.ascent();
    d.line_spacing = metrics.lineSpacing();
}

void EbonPage::drucke(const std::string& line) {
    if (!doc_) open();
    Document& d = *doc_;
    // E.g. ascent 8 and spacing 10 put the third line of a page at 28; the first line of a page is
    // drawn even when it does not fit.
    double baseline = d.ascent + d.lines_on_page * d.line_spacing;
    if (d.lines_on_page > 0 && baseline + (d.line_spacing - d.ascent) > kHeight) {
        d.writer.newPage();
        d.lines_on_page = 0;
        baseline = d.ascent;
    }
    d.painter.drawText(QPointF(0, baseline), page_text(line));
    ++d.lines_on_page;
    ++d.lines;
}

std::string EbonPage::finish() {
    // Without lines, an empty page is returned.
    if (!doc_) open();
    doc_->painter.end();
    // Copied before reset, which frees the buffer.
    std::string pdf(doc_->bytes.constData(), static_cast<std::size_t>(doc_->bytes.size()));
    doc_.reset();
    return pdf;
}

}  // namespace tl
