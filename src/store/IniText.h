#pragma once

#include "IniCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

// The diary file's text as read, and the one way it is taken apart: lines, section headers, key
// lines. Everything that reads or changes the diary goes through here.
namespace inifile
{

// A change to the file's text: the bytes [begin, end) give way to `bytes`.
struct Splice {
    qsizetype begin;
    qsizetype end;
    QByteArray bytes;
};

struct Line {
    qsizetype begin; // first byte of the line
    qsizetype end;   // one past its last byte, before the line break
    qsizetype next;  // first byte of the following line
};

// The line of base[pos, to) that starts at pos. A line ends with CR LF, LF or a lone CR; one that
// runs to `to` has no line break.
inline Line lineAt(const char *base, qsizetype pos, qsizetype to)
{
    const char *end = base + to;
    const char *brk = std::find_if(base + pos, end, [](char c) { return c == '\r' || c == '\n'; });
    if (brk == end)
        return {pos, to, to};
    const qsizetype at = brk - base;
    return {pos, at, at + (*brk == '\r' && brk + 1 < end && brk[1] == '\n' ? 2 : 1)};
}

// Visits the lines of base[from, to) that start there; `to` is the start of a line or the end of
// the text. `visit` returns false to stop. The next CR and the next LF are each looked for from
// where the last one was found, so that a text whose lines all end one way (only CR, say) is
// gone through once, however many lines it has.
template <typename F> void forEachLineIn(const char *base, qsizetype from, qsizetype to, F &&visit)
{
    const char *end = base + to;
    const char *cr = nullptr; // the next of each at or after the line's start; `end` for none
    const char *lf = nullptr;
    qsizetype pos = from;
    while (pos < to) {
        const char *start = base + pos;
        if (!cr || cr < start) {
            const auto *found =
                static_cast<const char *>(std::memchr(start, '\r', size_t(to - pos)));
            cr = found ? found : end;
        }
        if (!lf || lf < start) {
            const auto *found =
                static_cast<const char *>(std::memchr(start, '\n', size_t(to - pos)));
            lf = found ? found : end;
        }
        const bool crlf = lf != end && cr + 1 == lf;
        Line line{pos, 0, 0};
        if (cr < lf && !crlf) { // a lone CR ends this line
            line.end = cr - base;
            line.next = line.end + 1;
        } else if (lf != end) {
            line.end = (crlf ? cr : lf) - base;
            line.next = lf - base + 1;
        } else {
            line.end = line.next = to;
        }
        if (!visit(line))
            return;
        pos = line.next;
    }
}

// A section name as headers are matched: the blanks at its ends are not part of it, as they are
// not for the platform's profile functions.
QStringView bareName(QStringView name);
bool sameSection(QStringView header, QStringView asked);

struct Header {
    qsizetype begin;  // the header line
    qsizetype next;   // the line after it
    qsizetype nameAt; // where its name's bytes are in the list's block of names
    qsizetype nameSize;
};

// The section headers of a text in file order. Their names are kept as the file's bytes, one
// after another in a single block, and decoded when asked for: a ten-year diary has thousands of
// headers, and a look at which entries it has should not cost a string of its own for each.
class HeaderList
{
public:
    explicit HeaderList(const IniCodec &codec) : codec(codec) {}

    void add(qsizetype begin, qsizetype next, QByteArrayView rawName);

    QString name(const Header &h) const { return codec.decode(rawName(h)); }
    // The first header of the section `asked` names, as sameSection() tells, or end().
    std::vector<Header>::const_iterator find(QStringView asked) const;

    std::vector<Header>::const_iterator begin() const { return list.cbegin(); }
    std::vector<Header>::const_iterator end() const { return list.cend(); }
    size_t size() const { return list.size(); }
    const Header &operator[](size_t i) const { return list[i]; }

    std::vector<Header> list;
    QByteArray names;
    IniCodec codec;

private:
    QByteArrayView rawName(const Header &h) const
    {
        return QByteArrayView(names).sliced(h.nameAt, h.nameSize);
    }
};

// One reading of the file, with what it takes to find names in it and to change it in place.
class Text
{
public:
    explicit Text(QByteArray bytes);
    // A piece of a longer text, from one of its section headers on, in that text's code page: no
    // byte-order mark or end marks to look for.
    Text(QByteArray piece, const IniCodec &pieceCodec);

    QByteArrayView view(const Line &line) const
    {
        return QByteArrayView(data).sliced(line.begin, line.end - line.begin);
    }

    // The raw name of a section header line, or nothing when the line is not a header.
    static std::optional<QByteArrayView> headerName(QByteArrayView content);

    // Where the key name and the value stand in a key line; nothing for other lines.
    struct KeyLine {
        QByteArrayView name;
        qsizetype valueBegin; // offset in the line of the value, blanks after "=" skipped
        qsizetype valueEnd;
    };
    static std::optional<KeyLine> keyLine(QByteArrayView content);

    struct Section {
        bool found = false;
        qsizetype begin = 0;    // its header line
        qsizetype end = 0;      // the next header, or the end of the text
        qsizetype appendAt = 0; // after its last key line, or after the header
        bool hasKey = false;
        std::optional<Line> key;  // the first line of the key asked for
        qsizetype valueBegin = 0; // within that line
        qsizetype valueEnd = 0;
    };

    // The section headers in file order, found in one pass over the text the first time they
    // are asked for.
    const HeaderList &headers() const;

    // The first section of that name, and in it the first key named `ident` when one is asked.
    Section find(const QString &section, const QString &ident = {}) const;
    // The value of the key `find` found.
    QString valueAt(const Section &s) const;

    // Makes the change here, keeping the list of headers, once made, up to date.
    void apply(const Splice &splice);

    // `bytes` put in at `pos` as whole lines, mending a last line left without its line break.
    Splice insertLines(qsizetype pos, const QByteArray &bytes) const;

    QByteArray data;
    qsizetype bodyBegin = 0; // after a byte-order mark
    qsizetype bodyEnd = 0;   // before the ^Z marks that close some old files
    IniCodec codec{IniCodec::Page::Windows1251};
    QByteArray eol;

    // Adds the headers among the lines of base[from, whole) to `out`, their places counted from
    // `offset` for base[0]; `from` is the start of a line, and a line starting before `whole` ends
    // by `textEnd`.
    static void findHeaders(const char *base, qsizetype from, qsizetype whole, qsizetype textEnd,
                            HeaderList &out, qsizetype offset = 0);

private:
    QByteArray detectLineBreak() const;

    mutable std::optional<HeaderList> m_headers;
};

// Finds what Text::headers() finds, in a text given piece by piece and never held whole: a look
// at which entries a long diary has costs a pass over its bytes, not a copy of them. A line cut
// by the end of a piece is kept only while it may still be a header.
class HeaderFinder
{
public:
    void add(QByteArrayView piece);

    struct Index {
        HeaderList headers{IniCodec(IniCodec::Page::Windows1251)}; // in the file's code page
        qsizetype bodyBegin = 0;
        qsizetype bodyEnd = 0;
    };
    Index finish();

private:
    void addBody(const char *p, qsizetype n, qsizetype at);
    void keepLine(const char *p, qsizetype n, qsizetype at);
    void endCarriedLine();

    Index m_index;
    qsizetype m_total = 0;
    qsizetype m_contentEnd = 0; // after the last byte that is not an end mark
    QByteArray m_head;          // the first bytes, until it is known whether they are a mark
    bool m_started = false;
    QByteArray m_line; // a line begun in an earlier piece that may be a header
    qsizetype m_lineAt = 0;
    qsizetype m_blanksSeen = 0; // how far m_line is known to be blanks only
    bool m_skipping = false;    // in a line that is no header, up to its line break
};

// The names of the sections in file order, each name once.
QStringList namesOf(const HeaderList &headers);

} // namespace inifile
