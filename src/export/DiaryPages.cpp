#include "DiaryPages.h"

#include <QGlyphRun>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace exporting
{

namespace
{

const QStringList kFaces{QStringLiteral("Liberation Sans"), QStringLiteral("PT Sans"),
                         QStringLiteral("DejaVu Sans")};

// Pages are laid out in units of 1/960 inch, whatever the device, and the painter scales them to
// the device: the layout is the same on a PDF and on any printer, and on any screen's resolution.
// Letters are placed at whole units: so fine a step that no eye sees the rounding, and a PDF
// page writes a whole number for each letter's place instead of a nine-digit fraction (a
// ten-year diary is some 300 MB of such places before compression, and writing and compressing
// them is most of a PDF export's time).
constexpr qreal kUnitsPerInch = 960;
constexpr qreal kLineStep = kUnitsPerInch / 96;

// Sizes in units (a 10.5-point face is 140 units high), not points, which a layout would turn
// into pixels by the screen's resolution. Full hinting gives each letter a width of whole units.
QFont face(int units, bool bold = false)
{
    QFont font;
    font.setFamilies(kFaces);
    font.setPixelSize(units);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Whether every letter of the text is one that is drawn as it is, without shaping: Latin,
// Greek, Cyrillic with their accents, and the punctuation, currency and letterlike signs ("№")
// such text uses. Arabic, Indic scripts, emoji sequences and the rest are shaped as always.
bool drawnAsItIs(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x0590 || (u >= 0x2000 && u < 0x2150);
    });
}

// A face, and the same face not shaped, for text drawn as it is: there shaping only adds
// kerning, and skipping it saves a fifth of the time a long diary's PDF takes.
struct Face {
    explicit Face(int units, bool bold = false) : shaped(face(units, bold)), unshaped(shaped)
    {
        unshaped.setStyleStrategy(QFont::PreferNoShaping);
    }

    const QFont &forText(QStringView text) const { return drawnAsItIs(text) ? unshaped : shaped; }

    QFont shaped;
    QFont unshaped;
};

constexpr int kText = 140;
constexpr int kDate = 170;
constexpr int kTitle = 240;
constexpr int kFooter = 120;

const QColor kCaptionColor(0x44, 0x44, 0x44);

class Pages
{
public:
    explicit Pages(QPagedPaintDevice &device)
        : m_device(device), m_text(kText), m_caption(kText, true), m_date(kDate, true),
          m_title(kTitle, true), m_footerFace(face(kFooter))
    {
        m_option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_captionFormat.setFont(m_caption.shaped);
        m_captionFormat.setForeground(kCaptionColor);
    }

    bool begin()
    {
        if (!m_painter.begin(&m_device))
            return false;
        m_painter.scale(m_device.logicalDpiX() / kUnitsPerInch,
                        m_device.logicalDpiY() / kUnitsPerInch);
        // The page inside its margins, as it is, not in the device's whole dots.
        const QRectF page = m_device.pageLayout().paintRect(QPageLayout::Inch);
        m_width = page.width() * kUnitsPerInch;
        // The foot of each page keeps a line for its number.
        m_footer = QFontMetricsF(m_footerFace).height() * 2;
        m_bodyHeight = page.height() * kUnitsPerInch - m_footer;
        m_gap = QFontMetricsF(m_text.shaped).height() * 1.2;
        return m_bodyHeight > 0 && m_width > 0;
    }

    void heading(const Heading &heading)
    {
        paragraph(heading.title, m_title);
        for (const QString &line : heading.lines)
            paragraph(line, m_text);
        endPart();
    }

    void entry(const Entry &e)
    {
        // A date at the foot of a page with none of its dream under it starts the next page.
        if (m_y > 0 && m_bodyHeight - m_y < m_gap * 4)
            newPage();
        paragraph(e.name, m_date);
        for (const Field &f : Fields()) {
            const QString &value = e.*f.text;
            if (value.isEmpty())
                continue;
            if (f.multiLine) {
                paragraph(f.caption, m_caption, kCaptionColor, m_gap / 3);
                for (const QString &line : LinesOf(value))
                    paragraph(line, m_text);
            } else {
                const QString caption = f.caption + QStringLiteral(": ");
                paragraph(caption + LinesOf(value).join(QChar::LineSeparator), m_text, Qt::black,
                          m_gap / 3, caption.size());
            }
        }
        endPart();
    }

    void end()
    {
        footer();
        m_painter.end();
    }

private:
    // Lays out one paragraph, once, and draws its lines down the page: a line that would cross
    // the foot of the page goes to the top of the next one. The first `captioned` characters are
    // a caption, in its own face and colour.
    void paragraph(const QString &text, const Face &font, const QColor &color = Qt::black,
                   qreal topMargin = 0, qsizetype captioned = 0)
    {
        QTextLayout layout(text, font.forText(text));
        layout.setCacheEnabled(true); // drawn from the glyphs the layout found, not shaped again
        layout.setTextOption(m_option);
        if (captioned > 0)
            layout.setFormats({{0, int(captioned), m_captionFormat}});
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(m_width);
        layout.endLayout();

        if (m_y > 0)
            m_y += topMargin;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (m_y > 0 && m_y + line.height() > m_bodyHeight)
                newPage();
            drawLine(line, QPointF(0, m_y - line.y()), int(captioned), color);
            m_bottom = m_y + line.height();
            // As a document spaces its lines: the face's height and leading, to a whole 1/96 inch.
            const qreal height = line.ascent() + line.descent() + line.leading();
            m_y += std::ceil(height / kLineStep) * kLineStep;
        }
    }

    // Draws a line's glyphs where the layout placed them, on whole units, but from the same faces
    // unhinted: hinting is for a screen's pixels, and a hinted face is drawn at whole pixels,
    // which leaves a print preview's small pages unevenly spaced. The first `captioned`
    // characters of the paragraph are in the caption's colour. A letter that no installed face
    // has comes as the face's own empty box (its glyph 0) and is drawn like any other; a line
    // with glyphs from no face at all (Qt's own boxes, when not even the face could be loaded)
    // is drawn by the layout itself.
    void drawLine(const QTextLine &line, QPointF at, int captioned, const QColor &color)
    {
        const int start = line.textStart();
        const int end = start + line.textLength();
        const int split = std::clamp(captioned, start, end);
        QList<std::pair<QGlyphRun, QColor>> drawn;
        for (const auto &[from, to, pen] :
             {std::tuple(start, split, kCaptionColor), std::tuple(split, end, color)}) {
            if (from >= to)
                continue;
            for (QGlyphRun run : line.glyphRuns(from, to - from)) {
                const QRawFont &plain = unhinted(run.rawFont());
                if (!plain.isValid()) {
                    m_painter.setPen(color);
                    line.draw(&m_painter, at);
                    return;
                }
                run.setRawFont(plain);
                drawn.append({run, pen});
            }
        }
        for (const auto &[run, pen] : drawn) {
            m_painter.setPen(pen);
            m_painter.drawGlyphRun(at, run);
        }
    }

    // The same face at the same size without hinting, or the face as it is should the query
    // find another one; an invalid font for glyphs that are not from a face's outlines.
    const QRawFont &unhinted(const QRawFont &hinted)
    {
        auto found = m_unhinted.constFind(hinted);
        if (found == m_unhinted.cend()) {
            QRawFont plain;
            const QByteArray head = hinted.isValid() ? hinted.fontTable("head") : QByteArray();
            if (!head.isEmpty()) {
                QFont query(hinted.familyName());
                query.setStyleName(hinted.styleName());
                query.setWeight(QFont::Weight(hinted.weight()));
                query.setStyle(hinted.style());
                query.setPixelSize(qRound(hinted.pixelSize()));
                query.setHintingPreference(QFont::PreferNoHinting);
                plain = QRawFont::fromFont(query);
                if (!plain.isValid() || plain.fontTable("head") != head ||
                    plain.fontTable("cmap") != hinted.fontTable("cmap"))
                    plain = hinted;
            }
            found = m_unhinted.insert(hinted, plain);
        }
        return *found;
    }

    // The space between entries, under the last line; a part that ends at the foot of a page
    // ends the page.
    void endPart()
    {
        m_y = m_bottom + m_gap;
        if (m_y >= m_bodyHeight)
            newPage();
    }

    // The page's number, centred in the space under the text, drawn as the text is.
    void footer()
    {
        QTextLayout layout(QString::number(m_page), m_footerFace);
        layout.setCacheEnabled(true);
        layout.setTextOption(QTextOption(Qt::AlignHCenter));
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(m_width);
        layout.endLayout();
        const qreal top = m_bodyHeight + (m_footer - line.height()) / 2;
        drawLine(line, QPointF(0, top - line.y()), 0, QColor(0x55, 0x55, 0x55));
    }

    void newPage()
    {
        footer();
        m_device.newPage();
        ++m_page;
        m_y = 0;
        m_bottom = 0;
    }

    QPagedPaintDevice &m_device;
    QHash<QRawFont, QRawFont> m_unhinted;
    QPainter m_painter;
    const Face m_text;
    const Face m_caption;
    const Face m_date;
    const Face m_title;
    const QFont m_footerFace;
    QTextOption m_option;
    QTextCharFormat m_captionFormat;
    qreal m_width = 0;
    qreal m_bodyHeight = 0;
    qreal m_footer = 0;
    qreal m_gap = 0;
    qreal m_y = 0;      // where the next line goes
    qreal m_bottom = 0; // the foot of the last line drawn
    int m_page = 1;
};

class PagesWriter final : public Writer
{
public:
    explicit PagesWriter(QPagedPaintDevice &device) : m_pages(device) {}
    ~PagesWriter() override
    {
        if (m_begun)
            m_pages.end();
    }
    bool begin(const Heading &heading) override
    {
        m_begun = m_pages.begin();
        if (m_begun)
            m_pages.heading(heading);
        return m_begun;
    }
    bool entry(const Entry &e) override
    {
        m_pages.entry(e);
        return true;
    }
    bool end() override
    {
        m_pages.end();
        m_begun = false;
        return true;
    }

private:
    Pages m_pages;
    bool m_begun = false;
};

void setUpPdf(QPdfWriter &pdf)
{
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(18, 15, 18, 10), QPageLayout::Millimeter);
    // The layout's own unit: no scaling to write out for every line. Text stays outlines
    // whatever the resolution; it only counts for what is drawn in dots, and nothing is.
    pdf.setResolution(int(kUnitsPerInch));
    pdf.setCreator(QStringLiteral("Velnora"));
}

// Qt's PDF writer makes each page in memory, compresses it and lets it go, page after page, in
// blocks the allocator would hand back to the system every time and take again, faulted in
// afresh, for the next page: on a diary of thousands of pages that was a third of the time.
// While a PDF is written, memory let go is kept for the next page; it is given back once the PDF
// is done.
class KeptMemory
{
public:
    KeptMemory()
    {
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        mallopt(M_TOP_PAD, 1 << 20);
#endif
    }
    ~KeptMemory()
    {
#ifdef __GLIBC__
        // The allocator's own starting values.
        mallopt(M_MMAP_THRESHOLD, 128 << 10);
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
        mallopt(M_TOP_PAD, 128 << 10);
        malloc_trim(0);
#endif
    }
    KeptMemory(const KeptMemory &) = delete;
    KeptMemory &operator=(const KeptMemory &) = delete;
};

class PdfFileWriter final : public Writer
{
public:
    explicit PdfFileWriter(QIODevice &device) : m_pdf(&device), m_pages(m_pdf) { setUpPdf(m_pdf); }
    bool begin(const Heading &heading) override
    {
        m_pdf.setTitle(heading.title);
        return m_pages.begin(heading);
    }
    bool entry(const Entry &e) override { return m_pages.entry(e); }
    bool end() override { return m_pages.end(); }

private:
    KeptMemory m_memory; // until the PDF is written out
    QPdfWriter m_pdf;
    PagesWriter m_pages; // ended before the PDF is let go
};

} // namespace

std::unique_ptr<Writer> PageWriter(QPagedPaintDevice &device)
{
    return std::make_unique<PagesWriter>(device);
}

std::unique_ptr<Writer> PdfWriter(QIODevice &device)
{
    return std::make_unique<PdfFileWriter>(device);
}

bool PaintPages(QPagedPaintDevice &device, const Heading &heading, const QList<Entry> &entries,
                const Progress &progress)
{
    PagesWriter writer(device);
    return Export(writer, heading, entries, progress);
}

bool WritePdf(QIODevice &device, const Heading &heading, const QList<Entry> &entries,
              const Progress &progress)
{
    PdfFileWriter writer(device);
    return Export(writer, heading, entries, progress);
}

} // namespace exporting
