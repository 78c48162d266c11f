/*
 * Turns diary entries into exported documents and writes them out. ForEachChosen gets the entry
 * names from TIniFile, keeps those whose date the Selection takes, orders them with arrange,
 * reports how many there are, and then hands over one Entry at a time. Choose collects them into a
 * list, and Export drives a Writer through begin, each entry, then end. TextWriter builds a Writer
 * for HTML, plain text or Markdown from three per-format byte builders; for PDF it returns null.
 * WriteFile writes through QSaveFile, so the target is replaced only by a finished file.
 * EscapeHtml and EscapeMarkdownLine keep typed text from being read as markup.
 */
#include "DiaryExport.h"

#include "FileSafety.h"
#include "stats/DiaryStats.h"
#include "store/AtomicSave.h"
#include "store/EntryKeys.h"
#include "store/IniFile.h"

#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <utility>

namespace exporting
{

namespace
{

// Which dream of its night an entry is: "07.02.2025 (2)" the second, a name with no number
// after it the first.
int dreamOfTheNight(QStringView name)
{
    name = name.trimmed();
    if (!name.endsWith(u')'))
        return 1;
    const qsizetype close = name.size() - 1;
    qsizetype digits = close;
    while (digits > 0 && name[digits - 1] >= u'0' && name[digits - 1] <= u'9')
        --digits;
    // Empty parentheses "()", a bare "12)" or a name with no number before the ")" all count as
    // the night's first dream.
    if (digits == close || digits == 0 || name[digits - 1] != u'(')
        return 1;
    bool ok = false;
    const int n = name.sliced(digits, close - digits).toInt(&ok);
    // A run of digits too long for an int fails toInt and gets the largest int, which sorts that
    // entry after every numbered dream of its night.
    return ok ? n : std::numeric_limits<int>::max();
}

// Dated entries by date, the dreams of one night in their order ("(2)" after the first), those
// alike in the order they came; newest first reverses them. Entries without a date follow, in
// the order they came. `placeOf` gives an entry's date and its dream of the night.
template <typename It, typename PlaceOf>
void arrange(It begin, It end, Order order, PlaceOf placeOf)
{
    // stable_partition moves the dated places to the front without changing their order; `undated`
    // marks where the undated ones begin.
    const auto undated = std::stable_partition(
        begin, end, [&](const auto &e) { return !placeOf(e).first.isNull(); });
    // The pair compares the date first and then the dream number, so "07.02.2025 (2)" follows
    // "07.02.2025". The stable sort keeps equal pairs as they came.
    std::stable_sort(begin, undated,
                     [&](const auto &a, const auto &b) { return placeOf(a) < placeOf(b); });
    // Only the dated range is reversed, so undated entries stay last whichever order is asked for.
    if (order == Order::NewestFirst)
        std::reverse(begin, undated);
}

bool chosen(QDate date, const Selection &selection)
{
    // A whole selection also takes undated entries. Any other selection drops them, and a null
    // bound leaves that side open: from 2025-01-01 with no end takes every date on or after it.
    if (selection.whole())
        return true;
    return !date.isNull() && (selection.from.isNull() || date >= selection.from) &&
           (selection.to.isNull() || date <= selection.to);
}

} // namespace

bool ForEachChosen(const TIniFile &diary, const stats::DateReader &dates,
                   const Selection &selection, const std::function<bool(qsizetype)> &counted,
                   const std::function<bool(const Entry &)> &visit)
{
    // The names are ordered first; each entry's text is read only when its turn comes.
    struct Place {
        qsizetype at;
        std::pair<QDate, int> night; // the date, and which dream of its night
    };
    // The Entry built below reads the values by position, 0 to 5, so it relies on the order of
    // entry::kAll.
    const QStringList keys(std::begin(entry::kAll), std::end(entry::kAll));
    bool going = true;
    // The first callback gets every section name and returns the indices to read, in reading
    // order; an empty list reads nothing. The second gets one section with its values and returns
    // whether to go on.
    diary.ReadEntriesInOrder(
        keys,
        [&](const QStringList &sections) {
            std::vector<Place> places;
            for (qsizetype i = 0; i < sections.size(); ++i) {
                const QDate date = dates.read(sections[i]);
                if (chosen(date, selection))
                    places.push_back({i, {date, dreamOfTheNight(sections[i])}});
            }
            arrange(places.begin(), places.end(), selection.order,
                    [](const Place &p) { return p.night; });
            QList<qsizetype> order;
            order.reserve(qsizetype(places.size()));
            for (const Place &p : places)
                order.append(p.at);
            // The count is known before any entry's text is read. A false from `counted` returns
            // an empty order, so nothing is visited and the result is false.
            going = !counted || counted(order.size());
            return going ? order : QList<qsizetype>();
        },
        [&](const QString &section, const QStringList &values) {
            const Entry e{section,   dates.read(section), values[0], values[1],
                          values[2], values[3],           values[4], values[5]};
            // A false from `visit` stops the reading, and ForEachChosen then returns false.
            going = visit(e);
            return going;
        });
    return going;
}

QList<Entry> Choose(const TIniFile &diary, const stats::DateReader &dates,
                    const Selection &selection)
{
    QList<Entry> entries;
    ForEachChosen(
        diary, dates, selection,
        [&](qsizetype count) {
            // Reserves room for exactly the number of chosen entries before any of them arrives.
            entries.reserve(count);
            return true;
        },
        [&](const Entry &e) {
            entries.append(e);
            return true;
        });
    return entries;
}

void Arrange(QList<Entry> &entries, Order order)
{
    // Same order as ForEachChosen, for entries already loaded; the dream number comes from the
    // entry's name.
    arrange(entries.begin(), entries.end(), order,
            [](const Entry &e) { return std::pair(e.date, dreamOfTheNight(e.name)); });
}

const QList<Field> &Fields()
{
    // Fields appear in this order in every format. A multi-line field gets a heading and a block
    // of its own; the others are written inline after their caption.
    static const QList<Field> fields{
        {QStringLiteral("Сон был"), &Entry::when, false},
        {QStringLiteral("Личные ощущения"), &Entry::feelings, true},
        {QStringLiteral("Описание сна (действие)"), &Entry::description, true},
        {QStringLiteral("Виденные во сне предметы, лица, цвета"), &Entry::seen, true},
        {QStringLiteral("Трактовка сна"), &Entry::interpretation, true},
        {QStringLiteral("Степень осознанности"), &Entry::lucidity, false},
    };
    return fields;
}

QStringList LinesOf(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    // CR, LF, CRLF, U+2028 and U+2029 each end a line, and CRLF counts as one break. "a\r\nb\n"
    // gives "a", "b" and a last empty line; an empty text gives one empty line.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n' && c != QChar::LineSeparator && c != QChar::ParagraphSeparator)
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.mid(start));
    return lines;
}

Heading MakeHeading(qsizetype entries, const Selection &selection, const QString &dateFormat,
                    const QLocale &locale)
{
    Heading heading{QStringLiteral("Дневник сна"), {}};
    // The count always appears. A date line is added only when at least one bound is set, in the
    // locale and format given.
    heading.lines.append(QStringLiteral("Записей: %1").arg(entries));
    const auto date = [&](QDate d) { return locale.toString(d, dateFormat); };
    if (!selection.from.isNull() && !selection.to.isNull())
        heading.lines.append(
            QStringLiteral("с %1 по %2").arg(date(selection.from), date(selection.to)));
    else if (!selection.from.isNull())
        heading.lines.append(QStringLiteral("с %1").arg(date(selection.from)));
    else if (!selection.to.isNull())
        heading.lines.append(QStringLiteral("по %1").arg(date(selection.to)));
    return heading;
}

QString FormatName(Format format)
{
    switch (format) {
    case Format::Html:
        return QStringLiteral("html");
    case Format::Pdf:
        return QStringLiteral("pdf");
    case Format::Text:
        return QStringLiteral("txt");
    case Format::Markdown:
        return QStringLiteral("md");
    }
    // Reached only with a value outside the four enumerators; an empty name matches no file
    // suffix.
    return {};
}

std::optional<Format> FormatNamed(const QString &name)
{
    // Case-insensitive, so "PDF" names Format::Pdf. Only the names FormatName gives are known
    // here, so "htm" is not one of them.
    for (const Format f : {Format::Html, Format::Pdf, Format::Text, Format::Markdown}) {
        if (name.compare(FormatName(f), Qt::CaseInsensitive) == 0)
            return f;
    }
    return std::nullopt;
}

std::optional<Format> FormatOfFile(const QString &fileName)
{
    // "notes.TXT" gives Text. A file with no suffix gives an empty suffix, and so no format.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"htm" || suffix == u"html")
        return Format::Html;
    if (suffix == u"markdown")
        return Format::Markdown;
    return FormatNamed(suffix);
}

// ---- the web page

namespace
{

// Control characters have no place in a web page (and make it unreadable as XML): each is shown
// by the symbol Unicode has for it, so that it is still seen where it was typed.
QChar visibleControl(QChar c)
{
    // Codes 0x00 to 0x1F map onto the Control Pictures block: 0x07 becomes U+2407. DEL becomes
    // U+2421.
    if (c.unicode() < 0x20)
        return QChar(char16_t(0x2400 + c.unicode()));
    if (c.unicode() == 0x7F)
        return QChar(char16_t(0x2421));
    return c;
}

} // namespace

QString EscapeHtml(const QString &text)
{
    QString out;
    // The extra sixteenth is room for entity expansion; it is a guess that only spares
    // reallocations.
    out.reserve(text.size() + text.size() / 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1StringView("&amp;");
            break;
        case u'<':
            out += QLatin1StringView("&lt;");
            break;
        case u'>':
            out += QLatin1StringView("&gt;");
            break;
        case u'"':
            out += QLatin1StringView("&quot;");
            break;
        case u'\'':
            out += QLatin1StringView("&#39;");
            break;
        // Only tab and LF are kept as they are. A CR becomes its symbol, so text with line breaks
        // goes through joinedLines first.
        case u'\t':
        case u'\n':
            out += c;
            break;
        default:
            out += visibleControl(c);
        }
    }
    return out;
}

namespace
{

const char kStyle[] =
    "body{font-family:\"Liberation Sans\",\"PT Sans\",Arial,sans-serif;line-height:1.45;"
    "color:#222;background:#fff;max-width:44em;margin:0 auto;padding:0.8em 1em 2em}\n"
    "h1{font-size:1.6em;margin:0.4em 0 0.2em}\n"
    ".summary{color:#555;margin:0 0 1em}\n"
    "article{border-top:1px solid #ccc;padding:0.4em 0 0.8em}\n"
    "h2{font-size:1.3em;margin:0.4em 0}\n"
    "h3{font-size:1em;color:#555;margin:0.8em 0 0.1em}\n"
    ".caption{color:#555}\n"
    ".text{white-space:pre-wrap;overflow-wrap:anywhere;margin:0}\n";

// The text as it was typed, its lines joined by LF.
QString joinedLines(const QString &text)
{
    // CRLF and the Unicode separators all become a single LF, which EscapeHtml keeps and the
    // pre-wrap style shows as a break.
    return LinesOf(text).join(u'\n');
}

QByteArray htmlBegin(const Heading &heading)
{
    QString s = QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n"
                               "<meta charset=\"utf-8\"/>\n"
                               "<meta name=\"viewport\" content=\"width=device-width, "
                               "initial-scale=1\"/>\n<title>") +
                EscapeHtml(heading.title) + QStringLiteral("</title>\n<style>\n") +
                QLatin1StringView(kStyle) + QStringLiteral("</style>\n</head>\n<body>\n<h1>") +
                EscapeHtml(heading.title) + QStringLiteral("</h1>\n");
    for (const QString &line : heading.lines)
        s += QStringLiteral("<p class=\"summary\">") + EscapeHtml(line) + QStringLiteral("</p>\n");
    // UTF-8, to match the charset the head declares.
    return s.toUtf8();
}

QByteArray htmlEntry(const Entry &e)
{
    QString s = QStringLiteral("<article class=\"entry\">\n<h2 class=\"date\">") +
                EscapeHtml(e.name) + QStringLiteral("</h2>\n");
    for (const Field &f : Fields()) {
        // The pointer to member picks this field's text from the entry. An empty field writes
        // nothing, not even its caption.
        const QString &text = e.*f.text;
        if (text.isEmpty())
            continue;
        if (f.multiLine)
            s += QStringLiteral("<h3>") + EscapeHtml(f.caption) +
                 QStringLiteral("</h3>\n<div class=\"text\">") + EscapeHtml(joinedLines(text)) +
                 QStringLiteral("</div>\n");
        else
            s += QStringLiteral("<p><span class=\"caption\">") + EscapeHtml(f.caption) +
                 QStringLiteral(":</span> <span class=\"text\">") + EscapeHtml(joinedLines(text)) +
                 QStringLiteral("</span></p>\n");
    }
    s += QStringLiteral("</article>\n");
    return s.toUtf8();
}

// ---- plain text

QByteArray textBegin(const Heading &heading)
{
    QString s = heading.title + u'\n';
    for (const QString &line : heading.lines)
        s += line + u'\n';
    return s.toUtf8();
}

QByteArray textEntry(const Entry &e)
{
    // The '=' underline is as long as the name, but at least three: "07.02.2025 (2)" gets 14, an
    // empty name 3.
    QString s =
        u'\n' + e.name + u'\n' + QString(std::max<qsizetype>(e.name.size(), 3), u'=') + u'\n';
    for (const Field &f : Fields()) {
        const QString &text = e.*f.text;
        if (text.isEmpty())
            continue;
        if (f.multiLine)
            s += u'\n' + f.caption + QStringLiteral(":\n") + joinedLines(text) + u'\n';
        else
            s += f.caption + QStringLiteral(": ") + joinedLines(text) + u'\n';
    }
    return s.toUtf8();
}

// ---- Markdown

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// A text's lines as Markdown: each line break kept (a backslash before it), an empty line a new
// paragraph. A backslash cannot end a paragraph, where it would show as itself.
QString markdownText(const QString &text)
{
    QStringList paragraphs;
    QStringList lines;
    for (const QString &line : LinesOf(text)) {
        // An empty or blank-only line ends the paragraph. Several such lines in a row, or blank
        // lines at the start, add no empty paragraphs.
        if (std::all_of(line.begin(), line.end(), isBlank)) {
            if (!lines.isEmpty())
                paragraphs.append(lines.join(QStringLiteral("\\\n")));
            lines.clear();
            continue;
        }
        lines.append(EscapeMarkdownLine(line));
    }
    if (!lines.isEmpty())
        paragraphs.append(lines.join(QStringLiteral("\\\n")));
    return paragraphs.join(QStringLiteral("\n\n"));
}

QByteArray markdownBegin(const Heading &heading)
{
    // blockStart is false because the text follows "# ", where a leading "-" or "1." cannot open a
    // block.
    QString s = QStringLiteral("# ") + EscapeMarkdownLine(heading.title, false) + u'\n';
    for (const QString &line : heading.lines)
        s += u'\n' + EscapeMarkdownLine(line) + u'\n';
    return s.toUtf8();
}

QByteArray markdownEntry(const Entry &e)
{
    QString s = QStringLiteral("\n## ") + EscapeMarkdownLine(e.name, false) + u'\n';
    for (const Field &f : Fields()) {
        const QString &text = e.*f.text;
        // A field of blanks and line breaks only, such as "  \n ", is skipped whole, caption
        // included.
        if (std::all_of(text.begin(), text.end(), [](QChar c) {
                return isBlank(c) || c == u'\r' || c == u'\n' || c == QChar::LineSeparator ||
                       c == QChar::ParagraphSeparator;
            }))
            continue; // nothing Markdown would show
        if (f.multiLine)
            s += QStringLiteral("\n### ") + EscapeMarkdownLine(f.caption, false) +
                 QStringLiteral("\n\n") + markdownText(text) + u'\n';
        else
            s += QStringLiteral("\n**") + EscapeMarkdownLine(f.caption) + QStringLiteral(":** ") +
                 markdownText(text) + u'\n';
    }
    return s.toUtf8();
}

// "www." as a word of its own, which a reader would make a link of.
bool startsBareLink(const QString &line, qsizetype dot)
{
    if (dot < 3 || QStringView(line).sliced(dot - 3, 3).compare(u"www", Qt::CaseInsensitive) != 0)
        return false;
    return dot == 3 || !line.at(dot - 4).isLetterOrNumber();
}

} // namespace

// Pass blockStart false for text that follows a marker on the same line, where block syntax cannot
// begin.
QString EscapeMarkdownLine(const QString &line, bool blockStart)
{
    QString out;
    out.reserve(line.size() + line.size() / 8);
    qsizetype i = 0;
    // Blanks at the start of a line would make it code, or vanish: they are written as
    // character references, which Markdown shows as the blanks they stand for.
    for (; i < line.size() && isBlank(line.at(i)); ++i)
        out += line.at(i) == u' ' ? QLatin1StringView("&#32;") : QLatin1StringView("&#9;");
    // What opens a block at the start of a line: a heading, a quote, a list item ("-", "+",
    // "1." or "1)"), a rule or a heading's underline ("---", "===").
    const qsizetype start = i;
    // `digits` ends the run of ASCII digits at the line's start. In "12. text" it is 2, so the dot
    // there becomes "12\. text". Other scripts' digits open no list.
    qsizetype digits = start;
    while (digits < line.size() && line.at(digits).isDigit() && line.at(digits).unicode() < 0x80)
        ++digits;
    for (; i < line.size(); ++i) {
        const QChar c = line.at(i);
        bool escape = false;
        switch (c.unicode()) {
        // Markup wherever it stands: escapes, code, emphasis, links, raw HTML and entities,
        // tables, strike-through, headings' closing marks.
        case u'\\':
        case u'`':
        case u'*':
        case u'_':
        case u'[':
        case u']':
        case u'<':
        case u'>':
        case u'&':
        case u'|':
        case u'~':
        case u'#':
            escape = true;
            break;
        case u'-':
        case u'+':
        case u'=':
            // Only at the start of a block: "-x" becomes "\-x", while "a-b" is left as it is.
            escape = blockStart && i == start;
            break;
        case u'.':
        case u')':
            escape = (blockStart && i == digits && digits > start) ||
                     (c == u'.' && startsBareLink(line, i));
            break;
        // Bare addresses that some readers make links of: "https://...", "www.", "a@b.ru".
        case u':':
            escape = QStringView(line).sliced(i + 1).startsWith(u"//");
            break;
        case u'@':
            // Every "@" is escaped, whether or not the word looks like an address.
            escape = true;
            break;
        default:
            break;
        }
        if (escape)
            out += u'\\';
        out += c;
    }
    return out;
}

namespace
{

// The text formats differ only in the bytes their three builders make. Every write must go through
// in full, or the step fails.
class TextFormatWriter final : public Writer
{
public:
    TextFormatWriter(QIODevice &device, QByteArray (*begin)(const Heading &),
                     QByteArray (*entry)(const Entry &), QByteArray end)
        : m_device(device), m_begin(begin), m_entry(entry), m_end(std::move(end))
    {
    }
    bool begin(const Heading &heading) override { return put(m_begin(heading)); }
    bool entry(const Entry &e) override { return put(m_entry(e)); }
    bool end() override { return put(m_end); }

private:
    // QIODevice::write returns -1 on error, and any short write also differs from the size, so
    // both give false.
    bool put(const QByteArray &bytes) { return m_device.write(bytes) == bytes.size(); }

    QIODevice &m_device;
    QByteArray (*m_begin)(const Heading &);
    QByteArray (*m_entry)(const Entry &);
    QByteArray m_end;
};

} // namespace

std::unique_ptr<Writer> TextWriter(QIODevice &device, Format format)
{
    switch (format) {
    case Format::Html:
        // The HTML page is closed once after all entries, which is why end writes bytes here and
        // not for the other formats.
        return std::make_unique<TextFormatWriter>(device, htmlBegin, htmlEntry,
                                                  "</body>\n</html>\n");
    case Format::Text:
        // Plain text and Markdown need no closing, so end writes an empty array.
        return std::make_unique<TextFormatWriter>(device, textBegin, textEntry, QByteArray());
    case Format::Markdown:
        return std::make_unique<TextFormatWriter>(device, markdownBegin, markdownEntry,
                                                  QByteArray());
    case Format::Pdf:
        break;
    }
    return nullptr;
}

bool Export(Writer &writer, const Heading &heading, const QList<Entry> &entries,
            const Progress &progress)
{
    // If the heading fails, no entry is written. Progress is reported after each entry as (i + 1,
    // total), and a false from it stops the export without writing end.
    if (!writer.begin(heading))
        return false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!writer.entry(entries[i]))
            return false;
        if (progress && !progress(i + 1, entries.size()))
            return false;
    }
    return writer.end();
}

bool Export(Writer &writer, const TIniFile &diary, const stats::DateReader &dates,
            const Selection &selection, const std::function<Heading(qsizetype)> &heading,
            const Progress &progress)
{
    qsizetype total = 0;
    qsizetype done = 0;
    // The heading is built only once the count is known, so it counts the selected entries. If
    // begin fails, `counted` returns false and no entry is read.
    const bool finished = ForEachChosen(
        diary, dates, selection,
        [&](qsizetype count) {
            total = count;
            return writer.begin(heading(count));
        },
        [&](const Entry &e) { return writer.entry(e) && (!progress || progress(++done, total)); });
    // end is written only when every chosen entry was visited.
    return finished && writer.end();
}

bool WriteText(QIODevice &device, Format format, const Heading &heading,
               const QList<Entry> &entries, const Progress &progress)
{
    const std::unique_ptr<Writer> writer = TextWriter(device, format);
    // A format with no text writer, PDF, gives false without writing anything.
    return writer && Export(*writer, heading, entries, progress);
}

bool WriteFile(const QString &path, const QString &diaryPath,
               const std::function<bool(QIODevice &)> &write)
{
    // CheckTarget throws for the diary itself or for a target that is not a file. Its result is
    // the path actually written.
    const QString target = CheckTarget(path, diaryPath);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failure
    // leaves the target as it was.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw EExportError(QStringLiteral("Unable to write to %1").arg(path));
    // Only a file that does not exist yet is made owner-only; an existing target's permissions are
    // not set here.
    if (!QFileInfo::exists(target) && !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        file.cancelWriting();
        throw EExportError(QStringLiteral("Unable to write to %1").arg(path));
    }
    const bool done = write(file);
    // A write the device refused counts as a failure even where the writer carried on (a PDF
    // writer does not say); only a stop asked for is quiet.
    const bool refused = file.error() != QFileDevice::NoError;
    // If `write` returned false with no device error, a stop was asked for: the file is dropped
    // and false is returned without an exception.
    if (!done || refused) {
        file.cancelWriting();
        if (refused)
            throw EExportError(QStringLiteral("Unable to write to %1").arg(path));
        return false;
    }
    // Once the data is written, a failed commit or folder sync is reported as a write error, not
    // as a quiet stop.
    if (!file.commit() || !inifile::syncFolder(target))
        throw EExportError(QStringLiteral("Unable to write to %1").arg(path));
    return true;
}

} // namespace exporting
