#include "DiaryPages.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace exporting
{

namespace
{

const QStringList kFaces{QStringLiteral("Liberation Sans"), QStringLiteral("PT Sans"),
                         QStringLiteral("DejaVu Sans")};

// Pages are laid out in units of 1/96 inch, whatever the device, and the painter scales them to
// the device: the layout is the same on a PDF and on any printer, and on any screen's resolution.
constexpr qreal kUnitsPerInch = 96;

// Sizes in units (a 10.5-point face is 14 units high), not points, which a layout would turn into
// pixels by the screen's resolution.
QFont face(int units, bool bold = false)
{
    QFont font;
    font.setFamilies(kFaces);
    font.setPixelSize(units);
    font.setBold(bold);
    return font;
}

constexpr int kText = 14;
constexpr int kDate = 17;
constexpr int kTitle = 24;
constexpr int kFooter = 12;

class Pages
{
public:
    explicit Pages(QPagedPaintDevice &device) : m_device(device) {}

    bool begin()
    {
        if (!m_painter.begin(&m_device))
            return false;
        m_painter.scale(m_device.logicalDpiX() / kUnitsPerInch,
                        m_device.logicalDpiY() / kUnitsPerInch);
        m_width = m_device.width() * kUnitsPerInch / m_device.logicalDpiX();
        // The foot of each page keeps a line for its number.
        m_footer = QFontMetricsF(face(kFooter)).height() * 2;
        m_bodyHeight = m_device.height() * kUnitsPerInch / m_device.logicalDpiY() - m_footer;
        m_gap = QFontMetricsF(face(kText)).height() * 1.2;
        return m_bodyHeight > 0 && m_width > 0;
    }

    void heading(const Heading &heading)
    {
        QTextDocument doc;
        QTextCursor cursor = start(doc);
        cursor.insertText(heading.title, charFormat(face(kTitle, true)));
        for (const QString &line : heading.lines) {
            cursor.insertBlock(QTextBlockFormat(), charFormat(face(kText)));
            cursor.insertText(line);
        }
        paint(doc);
    }

    void entry(const Entry &e)
    {
        // A date at the foot of a page with none of its dream under it starts the next page.
        if (m_y > 0 && m_bodyHeight - m_y < m_gap * 4)
            newPage();
        QTextDocument doc;
        QTextCursor cursor = start(doc);
        cursor.insertText(e.name, charFormat(face(kDate, true)));
        const QTextCharFormat caption = charFormat(face(kText, true), QColor(0x44, 0x44, 0x44));
        const QTextCharFormat text = charFormat(face(kText));
        QTextBlockFormat captionBlock;
        captionBlock.setTopMargin(m_gap / 3);
        for (const Field &f : Fields()) {
            const QString &value = e.*f.text;
            if (value.isEmpty())
                continue;
            if (f.multiLine) {
                cursor.insertBlock(captionBlock, caption);
                cursor.insertText(f.caption, caption);
                for (const QString &line : LinesOf(value)) {
                    cursor.insertBlock(QTextBlockFormat(), text);
                    cursor.insertText(line, text);
                }
            } else {
                cursor.insertBlock(captionBlock, caption);
                cursor.insertText(f.caption + QStringLiteral(": "), caption);
                cursor.insertText(LinesOf(value).join(QChar::LineSeparator), text);
            }
        }
        paint(doc);
    }

    void end()
    {
        footer();
        m_painter.end();
    }

private:
    QTextCharFormat charFormat(const QFont &font, const QColor &color = Qt::black) const
    {
        QTextCharFormat format;
        format.setFont(font);
        format.setForeground(color);
        return format;
    }

    // A document laid out for this device, its pages as tall as a page's body, its first line
    // where the page has got to.
    QTextCursor start(QTextDocument &doc) const
    {
        doc.setDefaultFont(face(kText));
        doc.setUseDesignMetrics(true); // the face's own widths, not a screen's rounded ones
        doc.setDocumentMargin(0);
        doc.setPageSize(QSizeF(m_width, m_bodyHeight));
        QTextCursor cursor(&doc);
        if (m_y > 0) {
            // An empty line as tall as the part of the page used already; a margin would be
            // dropped at the top of a page.
            QTextBlockFormat used;
            used.setLineHeight(m_y, QTextBlockFormat::FixedHeight);
            cursor.setBlockFormat(used);
            cursor.insertBlock(QTextBlockFormat());
        }
        return cursor;
    }

    // Draws each line of the document on the page the layout put it on: a line that would have
    // crossed the foot of a page was moved to the top of the next one.
    void paint(QTextDocument &doc)
    {
        QAbstractTextDocumentLayout *layout = doc.documentLayout();
        int page = 0;
        qreal bottom = 0;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            const QPointF at = layout->blockBoundingRect(block).topLeft();
            const QTextLayout *lines = block.layout();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const qreal top = at.y() + line.y();
                for (const int on = int((top + 0.5) / m_bodyHeight); page < on; ++page)
                    newPage();
                line.draw(&m_painter, QPointF(at.x(), at.y() - page * m_bodyHeight));
                bottom = top + line.height() - page * m_bodyHeight;
            }
        }
        m_y = bottom + m_gap;
        if (m_y >= m_bodyHeight)
            newPage();
    }

    void footer()
    {
        m_painter.save();
        m_painter.setFont(face(kFooter));
        m_painter.setPen(QColor(0x55, 0x55, 0x55));
        m_painter.drawText(QRectF(0, m_bodyHeight, m_width, m_footer), Qt::AlignCenter,
                           QString::number(m_page));
        m_painter.restore();
    }

    void newPage()
    {
        footer();
        m_device.newPage();
        ++m_page;
        m_y = 0;
    }

    QPagedPaintDevice &m_device;
    QPainter m_painter;
    qreal m_width = 0;
    qreal m_bodyHeight = 0;
    qreal m_footer = 0;
    qreal m_gap = 0;
    qreal m_y = 0;
    int m_page = 1;
};

} // namespace

bool PaintPages(QPagedPaintDevice &device, const Heading &heading, const QList<Entry> &entries,
                const Progress &progress)
{
    Pages pages(device);
    if (!pages.begin())
        return false;
    pages.heading(heading);
    bool finished = true;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        pages.entry(entries[i]);
        if (progress && !progress(i + 1, entries.size())) {
            finished = false;
            break;
        }
    }
    pages.end();
    return finished;
}

bool WritePdf(QIODevice &device, const Heading &heading, const QList<Entry> &entries,
              const Progress &progress)
{
    QPdfWriter pdf(&device);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(18, 15, 18, 10), QPageLayout::Millimeter);
    pdf.setResolution(600);
    pdf.setTitle(heading.title);
    pdf.setCreator(QStringLiteral("Velnora"));
    return PaintPages(pdf, heading, entries, progress);
}

} // namespace exporting
