#pragma once

#include "store/Exception.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class TIniFile;

namespace stats
{
class DateReader;
}

// Taking the diary out of the program: the entries chosen by date, in date order, written as a
// web page, plain text or Markdown (a PDF or a printout is laid out from the same entries by
// DiaryPages.h). Qt Core only; nothing here writes the diary.
//
// - An entry is what the date list lists: a section that holds at least one key, its name
//   without the blanks at its ends, its six values exactly as the editor would load them.
// - An entry's date is its name read in the editor's date format (stats::DateReader), so that
//   "07.02.2025 (2)", a second dream of the night, counts for 7 February 2025.
// - The whole diary is every entry; a range ("с ... по ...", either end open) keeps the dated
//   entries within it, both ends included. Entries whose name is not a date have no place in a
//   range and are left out of one.
// - Dated entries come in date order, newest or oldest first; the dreams of one night in their
//   order, the first before "(2)", and entries alike in the order they were written down (all
//   reversed with the rest when newest come first). Entries whose name is not a date follow all
//   the dated ones, in file order.
// - Every text the user typed is written so that it reads as typed, its line breaks kept: in a
//   web page nothing typed can become markup; in Markdown every character that would start
//   markup is escaped.
namespace exporting
{

struct Entry {
    QString name;
    QDate date; // null when the name is not a date
    QString when;
    QString feelings;
    QString description;
    QString seen;
    QString interpretation;
    QString lucidity;
};

enum class Order { NewestFirst, OldestFirst };

struct Selection {
    QDate from; // null: from the first entry on
    QDate to;   // null: up to the last one
    Order order = Order::NewestFirst;
    bool whole() const { return from.isNull() && to.isNull(); }
};

// The entries of the diary that the selection asks for, in its order, given to `visit` one at a
// time as they are read, after `counted` has been told how many there will be; either returns
// false to stop. Only the entry being visited is held beside the diary's own reading, so that a
// large diary is gone through without a second copy of it. False when stopped. Raises
// EIniFileException "Unable to read <path>" when the diary is there but cannot be read in full:
// an export of part of a diary would pass for the whole of it.
bool ForEachChosen(const TIniFile &diary, const stats::DateReader &dates,
                   const Selection &selection, const std::function<bool(qsizetype)> &counted,
                   const std::function<bool(const Entry &)> &visit);

// The same entries, all at once.
QList<Entry> Choose(const TIniFile &diary, const stats::DateReader &dates,
                    const Selection &selection);

// The order alone, for entries read elsewhere: stable, as Choose orders.
void Arrange(QList<Entry> &entries, Order order);

// Each field's caption, as the editor labels it, and its text in an entry; "Сон был" first,
// "Степень осознанности" last.
struct Field {
    QString caption;
    QString Entry::*text;
    bool multiLine; // one of the four memos
};
const QList<Field> &Fields();

// The lines of a text as the editor's memo shows them: CR LF, a lone CR or LF, and the Unicode
// line and paragraph separators each end a line.
QStringList LinesOf(const QString &text);

// What stands at the top of an export: "Дневник сна", then how many entries and which dates.
struct Heading {
    QString title;
    QStringList lines;
};
Heading MakeHeading(qsizetype entries, const Selection &selection, const QString &dateFormat,
                    const QLocale &locale = QLocale::c());

enum class Format { Html, Pdf, Text, Markdown };
// "html", "pdf", "txt", "md"
QString FormatName(Format format);
std::optional<Format> FormatNamed(const QString &name);
// The format a file name asks for by its ending (.html/.htm, .pdf, .txt, .md/.markdown).
std::optional<Format> FormatOfFile(const QString &fileName);

// Told after each entry is written, with how many are done of how many; returning false stops
// the export, which then leaves nothing behind.
using Progress = std::function<bool(qsizetype done, qsizetype total)>;

// Escaping, for what is written and for the tests that read it back.
QString EscapeHtml(const QString &text);
// A line of text as Markdown shows it, not as markup. `blockStart`: the line begins a block, where
// "-", "+", "=" and "1." would start a list, a rule or a heading; in a heading they would not.
QString EscapeMarkdownLine(const QString &line, bool blockStart = true);

// Where an export puts the entries, one after another: a file in one of the formats, or pages.
// Each call returns false when the output refused it.
class Writer
{
public:
    virtual ~Writer() = default;
    virtual bool begin(const Heading &heading) = 0;
    virtual bool entry(const Entry &entry) = 0;
    virtual bool end() = 0; // only once every entry is in
};

// A writer of one of the text formats (not Pdf) to the device; null for Pdf.
std::unique_ptr<Writer> TextWriter(QIODevice &device, Format format);

// Puts the entries through the writer: the heading, each entry, telling `progress` after each,
// and the end. False when stopped through `progress` or the writer refused.
bool Export(Writer &writer, const Heading &heading, const QList<Entry> &entries,
            const Progress &progress = {});
// The same for the entries chosen from the diary, each written as soon as it is read, under the
// heading made for how many they are. Raises as ForEachChosen.
bool Export(Writer &writer, const TIniFile &diary, const stats::DateReader &dates,
            const Selection &selection, const std::function<Heading(qsizetype)> &heading,
            const Progress &progress = {});

// Writes the entries to the device as one of the text formats (not Pdf). False when the export
// was stopped through `progress`, or the device refused a write.
bool WriteText(QIODevice &device, Format format, const Heading &heading,
               const QList<Entry> &entries, const Progress &progress = {});

// What an export is refused or fails with; the message is for the user.
class EExportError : public Exception
{
public:
    using Exception::Exception;
};

// Writes a file the way an export is written: to a file beside it, renamed over it once complete
// and flushed to disk, so that the path holds the old file or the whole new one, never a part.
// A new file is readable by its owner only, as the diary is; a file already there keeps its
// permissions. `write` returns false to stop (a cancelled export): nothing is left then, and
// WriteFile returns false. Raises EExportError "Unable to write to <path>" when the file cannot
// be written, and a message of its own when the path is the diary itself, which an export must
// never replace, or something other than a file (a folder, a FIFO, a link to nowhere).
bool WriteFile(const QString &path, const QString &diaryPath,
               const std::function<bool(QIODevice &)> &write);

} // namespace exporting
