#include "IniText.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace inifile
{
namespace
{

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kEndOfFile = '\x1A'; // old editors close a text file with ^Z

} // namespace

QStringView bareName(QStringView name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && IniCodec::isBlank(name[begin]))
        ++begin;
    while (end > begin && IniCodec::isBlank(name[end - 1]))
        --end;
    return name.sliced(begin, end - begin);
}

bool sameSection(QStringView header, QStringView asked)
{
    return header.compare(bareName(asked), Qt::CaseInsensitive) == 0;
}

void HeaderList::add(qsizetype begin, qsizetype next, QByteArrayView rawName)
{
    list.push_back({begin, next, names.size(), rawName.size()});
    names.append(rawName);
}

std::vector<Header>::const_iterator HeaderList::find(QStringView asked) const
{
    const QStringView bare = bareName(asked);
    const auto inAscii = [](QByteArrayView bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
    };
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c; };
    // A date, as most names asked for are, is written in ASCII: it is looked for as bytes.
    const bool askedInAscii =
        std::all_of(bare.begin(), bare.end(), [](QChar c) { return c.unicode() < 0x80; });
    const QByteArray askedBytes = askedInAscii ? bare.toLatin1().toLower() : QByteArray();
    return std::find_if(list.begin(), list.end(), [&](const Header &h) {
        const QByteArrayView raw = rawName(h);
        if (askedInAscii) {
            // Up to its first byte beyond ASCII a header's bytes are its letters, one for one in
            // either code page: a header that differs from the name there names another section,
            // and needs no decoding.
            const qsizetype common = std::min(raw.size(), askedBytes.size());
            qsizetype i = 0;
            for (; i < common && uchar(raw[i]) < 0x80; ++i) {
                if (lower(raw[i]) != askedBytes[i])
                    return false;
            }
            if (i == common && inAscii(raw.sliced(common)))
                return raw.size() == askedBytes.size();
        } else if (inAscii(raw)) {
            // Compared where it is, with no string made for it.
            return bare.compare(QLatin1StringView(raw), Qt::CaseInsensitive) == 0;
        }
        return sameSection(name(h), bare);
    });
}

Text::Text(QByteArray bytes) : data(std::move(bytes))
{
    if (data.startsWith(kByteOrderMark)) {
        bodyBegin = 3;
        codec = IniCodec(IniCodec::Page::Utf8);
    }
    bodyEnd = data.size();
    // Through the const operator: the bytes may be shared with whoever read them, and the
    // writable one would copy the whole diary to look at one byte.
    while (bodyEnd > bodyBegin && std::as_const(data)[bodyEnd - 1] == kEndOfFile)
        --bodyEnd;
    eol = detectLineBreak();
}

Text::Text(QByteArray piece, const IniCodec &pieceCodec)
    : data(std::move(piece)), bodyEnd(data.size()), codec(pieceCodec)
{
    eol = detectLineBreak();
}

std::optional<QByteArrayView> Text::headerName(QByteArrayView content)
{
    const QByteArrayView t = IniCodec::trimmed(content);
    if (t.isEmpty() || t.front() != '[')
        return std::nullopt;
    const qsizetype close = t.lastIndexOf(']');
    const QByteArrayView inner = close > 0 ? t.sliced(1, close - 1) : t.sliced(1);
    return IniCodec::trimmed(inner);
}

std::optional<Text::KeyLine> Text::keyLine(QByteArrayView content)
{
    const qsizetype eq = content.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    const QByteArrayView name = IniCodec::trimmed(content.first(eq));
    if (name.isEmpty() || name.front() == ';' || name.front() == '[')
        return std::nullopt;
    qsizetype begin = eq + 1;
    qsizetype end = content.size();
    while (begin < end && IniCodec::isBlank(content[begin]))
        ++begin;
    while (end > begin && IniCodec::isBlank(content[end - 1]))
        --end;
    return KeyLine{name, begin, end};
}

const HeaderList &Text::headers() const
{
    if (!m_headers) {
        HeaderList list(codec);
        findHeaders(data.constData(), bodyBegin, bodyEnd, bodyEnd, list);
        m_headers = std::move(list);
    }
    return *m_headers;
}

// A header is a "[" with nothing but blanks before it on its line: looking for "[" alone passes
// over the text of the entries at the speed of memchr.
void Text::findHeaders(const char *base, qsizetype from, qsizetype whole, qsizetype textEnd,
                       HeaderList &out, qsizetype offset)
{
    qsizetype at = from;
    while (at < whole) {
        const auto *hit =
            static_cast<const char *>(std::memchr(base + at, '[', size_t(whole - at)));
        if (!hit)
            break;
        // Back over the blanks before it: each stretch of blanks ends at a "[" of its own, so no
        // byte is walked over twice, however many "[" a crafted line holds.
        qsizetype start = hit - base;
        while (start > from && IniCodec::isBlank(base[start - 1]))
            --start;
        if (start > from && base[start - 1] != '\n' && base[start - 1] != '\r') {
            at = hit - base + 1;
            continue;
        }
        // The one line, looked at up to its own end: a text with thousands of headers and no
        // line break of the kind looked for last is not gone through again for each.
        const Line line = lineAt(base, start, textEnd);
        const QByteArrayView content(base + line.begin, line.end - line.begin);
        if (const auto raw = headerName(content))
            out.add(offset + line.begin, offset + line.next, *raw);
        at = line.next;
    }
}

Text::Section Text::find(const QString &section, const QString &ident) const
{
    Section s;
    const HeaderList &list = headers();
    const auto match = list.find(section);
    if (match == list.end())
        return s;
    s.found = true;
    s.begin = match->begin;
    s.appendAt = match->next;
    s.end = match + 1 != list.end() ? (match + 1)->begin : bodyEnd;
    const char *base = data.constData();
    forEachLineIn(base, std::min(match->next, s.end), s.end, [&](const Line &line) {
        const auto key = keyLine(QByteArrayView(base + line.begin, line.end - line.begin));
        if (key) {
            s.hasKey = true;
            s.appendAt = line.next;
            if (!s.key && !ident.isEmpty() &&
                QString::compare(codec.decode(key->name), ident, Qt::CaseInsensitive) == 0) {
                s.key = line;
                s.valueBegin = key->valueBegin;
                s.valueEnd = key->valueEnd;
            }
        }
        return true;
    });
    return s;
}

QString Text::valueAt(const Section &s) const
{
    return codec.decodeValue(view(*s.key).sliced(s.valueBegin, s.valueEnd - s.valueBegin));
}

// The lines the change touches are looked through again, and the headers after them move with
// the text.
void Text::apply(const Splice &splice)
{
    // In place, moving the text after the change once.
    const qsizetype delta = splice.bytes.size() - (splice.end - splice.begin);
    const qsizetype size = data.size();
    if (delta > 0)
        data.resize(size + delta);
    char *bytes = data.data();
    std::memmove(bytes + splice.end + delta, bytes + splice.end, size_t(size - splice.end));
    std::memcpy(bytes + splice.begin, splice.bytes.constData(), size_t(splice.bytes.size()));
    if (delta < 0)
        data.resize(size + delta);
    bodyEnd += delta;
    eol = detectLineBreak(); // the first line break may be a new one
    if (!m_headers)
        return;

    // The touched lines: from the start of the line the change begins in, to the end of what
    // was put in.
    qsizetype from = splice.begin;
    while (from > bodyBegin && data[from - 1] != '\n' && data[from - 1] != '\r')
        --from;
    std::vector<Header> &list = m_headers->list;
    const auto startingAt = [&](qsizetype at) {
        return std::lower_bound(list.begin(), list.end(), at,
                                [](const Header &h, qsizetype pos) { return h.begin < pos; });
    };
    const auto first = startingAt(from);
    const auto last = startingAt(splice.end);
    for (auto h = last; h != list.end(); ++h) {
        h->begin += delta;
        h->next += delta;
    }
    // The headers found again go to the end of the list, their names to the end of the block
    // (a few bytes more for each change), and then in place of those they replace.
    const auto at = list.erase(first, last) - list.begin();
    const auto found = list.end() - list.begin();
    findHeaders(data.constData(), from, splice.begin + splice.bytes.size(), bodyEnd, *m_headers);
    std::rotate(list.begin() + at, list.begin() + found, list.end());
}

Splice Text::insertLines(qsizetype pos, const QByteArray &bytes) const
{
    const bool mend = pos > bodyBegin && data[pos - 1] != '\n' && data[pos - 1] != '\r';
    return Splice{pos, pos, mend ? eol + bytes : bytes};
}

QByteArray Text::detectLineBreak() const
{
    const char *base = data.constData();
    const qsizetype n = bodyEnd - bodyBegin;
    const auto *lf = static_cast<const char *>(std::memchr(base + bodyBegin, '\n', size_t(n)));
    const qsizetype limit = lf ? lf - base : bodyEnd;
    const auto *cr =
        static_cast<const char *>(std::memchr(base + bodyBegin, '\r', size_t(limit - bodyBegin)));
    if (cr)
        return cr + 1 < base + bodyEnd && cr[1] == '\n' ? "\r\n" : "\r";
    if (lf)
        return "\n";
    return "\r\n"; // the diary's own line break
}

QStringList namesOf(const HeaderList &headers)
{
    QStringList names;
    names.reserve(qsizetype(headers.size()));
    QSet<QString> seen;
    seen.reserve(qsizetype(headers.size()));
    for (const Header &header : headers) {
        const QString name = headers.name(header);
        // Letter case only matters to names with letters; dates go as they are.
        const bool hasLetters =
            std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetter(); });
        const QString key = hasLetters ? name.toCaseFolded() : name;
        if (!seen.contains(key)) {
            seen.insert(key);
            names.append(name);
        }
    }
    return names;
}

namespace
{

// Where the first line break of p[from, n) is, or -1.
qsizetype firstBreak(const char *p, qsizetype from, qsizetype n)
{
    const auto *lf = static_cast<const char *>(std::memchr(p + from, '\n', size_t(n - from)));
    const qsizetype limit = lf ? lf - p : n;
    const auto *cr = static_cast<const char *>(std::memchr(p + from, '\r', size_t(limit - from)));
    return cr ? cr - p : lf ? lf - p : -1;
}

// Where the last line break of p[from, n) is, or -1.
qsizetype lastBreak(const char *p, qsizetype from, qsizetype n)
{
    const auto *lf = static_cast<const char *>(::memrchr(p + from, '\n', size_t(n - from)));
    const qsizetype after = lf ? lf - p + 1 : from;
    const auto *cr = static_cast<const char *>(::memrchr(p + after, '\r', size_t(n - after)));
    return cr ? cr - p : lf ? lf - p : -1;
}

} // namespace

void HeaderFinder::add(QByteArrayView piece)
{
    // A diary with text in it gets room for eleven years of daily entries at once. Room not yet
    // used costs nothing but addresses, while a list grown step by step copies itself into new
    // memory at each step; on a virtual machine each page of new memory touched costs about as
    // much as reading 64 KiB of the file.
    if (m_total == 0 && !piece.isEmpty()) {
        m_index.headers.list.reserve(4096);
        m_index.headers.names.reserve(4096 * 12);
    }
    const char *p = piece.data();
    const qsizetype n = piece.size();
    const qsizetype at = m_total;
    m_total += n;
    for (qsizetype i = n; i > 0; --i) {
        if (p[i - 1] != kEndOfFile) {
            m_contentEnd = at + i;
            break;
        }
    }
    if (m_started) {
        addBody(p, n, at);
        return;
    }
    const qsizetype take = std::min(3 - m_head.size(), n);
    m_head.append(p, take);
    if (m_head.size() < 3)
        return;
    m_started = true;
    if (m_head == kByteOrderMark) {
        m_index.bodyBegin = 3;
        m_index.headers.codec = IniCodec(IniCodec::Page::Utf8);
    } else {
        addBody(m_head.constData(), m_head.size(), 0);
    }
    addBody(p + take, n - take, at + take);
}

void HeaderFinder::addBody(const char *p, qsizetype n, qsizetype at)
{
    if (n == 0)
        return;
    qsizetype i = 0;
    if (m_skipping) {
        const qsizetype b = firstBreak(p, 0, n);
        if (b < 0)
            return;
        m_skipping = false;
        i = b + 1;
    } else if (!m_line.isEmpty()) {
        // The line carried over ends in this piece, with its line break whole.
        qsizetype end = 0;
        if (m_line.endsWith('\r')) {
            end = p[0] == '\n' ? 1 : 0;
        } else {
            const qsizetype b = firstBreak(p, 0, n);
            if (b < 0 || (p[b] == '\r' && b == n - 1)) {
                keepLine(p, n, at);
                return;
            }
            end = b + 1 + (p[b] == '\r' && p[b + 1] == '\n' ? 1 : 0);
        }
        m_line.append(p, end);
        endCarriedLine();
        i = end;
    }
    if (i == n)
        return;
    // The lines that end in this piece are looked through where they are. A CR at its very end
    // may be the first half of a CR LF, so its line waits for the next piece.
    const qsizetype limit = p[n - 1] == '\r' ? n - 1 : n;
    const qsizetype last = i < limit ? lastBreak(p, i, limit) : -1;
    if (last >= 0) {
        Text::findHeaders(p, i, last + 1, last + 1, m_index.headers, at);
        i = last + 1;
    }
    if (i < n)
        keepLine(p + i, n - i, at + i);
}

// Keeps the start of a line cut by the end of a piece, as long as it may be a header: a line
// whose first character other than a blank is not "[" is passed over up to its line break.
void HeaderFinder::keepLine(const char *p, qsizetype n, qsizetype at)
{
    if (m_line.isEmpty()) {
        m_lineAt = at;
        m_blanksSeen = 0;
    }
    m_line.append(p, n);
    while (m_blanksSeen < m_line.size() && IniCodec::isBlank(m_line[m_blanksSeen]))
        ++m_blanksSeen;
    if (m_blanksSeen == m_line.size() || m_line[m_blanksSeen] == '[')
        return;
    if (m_line.endsWith('\r')) {
        // Ended, but the LF that may follow belongs to it.
        m_lineAt += m_line.size() - 1;
        m_line = QByteArrayLiteral("\r");
        m_blanksSeen = 0;
        return;
    }
    m_line.resize(0);
    m_skipping = true;
}

void HeaderFinder::endCarriedLine()
{
    Text::findHeaders(m_line.constData(), 0, m_line.size(), m_line.size(), m_index.headers,
                      m_lineAt);
    m_line.resize(0);
}

HeaderFinder::Index HeaderFinder::finish()
{
    if (!m_started) {
        m_started = true;
        addBody(m_head.constData(), m_head.size(), 0);
    }
    m_index.bodyEnd = std::max(m_contentEnd, m_index.bodyBegin);
    if (!m_skipping && !m_line.isEmpty()) {
        const qsizetype end = std::min(m_line.size(), m_index.bodyEnd - m_lineAt);
        if (end > 0)
            Text::findHeaders(m_line.constData(), 0, end, end, m_index.headers, m_lineAt);
    }
    m_line.resize(0);
    return std::move(m_index);
}

} // namespace inifile
