#include "IniCodec.h"

#include <QList>

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace
{

// The code page's characters for the bytes 0x80 to 0xFF, 0 where it has none: ICU's mapping,
// taken when the program is built (so that unassigned bytes show up as such instead of being
// guessed, and so that no start waits for ICU to load its converter data).
constexpr std::array<char16_t, 128> kCp1251 = {
#include "Windows1251.inc"
};

// Reverse of the above for the Basic Multilingual Plane; 0 where the code page has no byte.
// Made when text is first written: reading a diary never needs it.
const std::array<uchar, 0x10000> &cp1251FromUnicode()
{
    static const auto table = [] {
        auto t = std::make_unique<std::array<uchar, 0x10000>>();
        t->fill(0);
        for (size_t i = 0; i < kCp1251.size(); ++i) {
            if (kCp1251[i] != 0)
                (*t)[kCp1251[i]] = uchar(0x80 + i);
        }
        return t;
    }();
    return *table;
}

// Line breaks, tabs and the rest of the C0 and C1 control characters.
bool isControl(char32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Blanks at the ends of a value are trimmed by whoever reads the line, and one pair of enclosing
// quotes, double or single, is taken off.
bool isQuote(char32_t c)
{
    return c == U'"' || c == U'\'';
}

} // namespace

IniCodec::IniCodec(Page page) : m_page(page) {}

QString IniCodec::decode(QByteArrayView bytes) const
{
    if (m_page == Page::Utf8)
        return QString::fromUtf8(bytes);
    // Every byte through one table, unassigned bytes already the replacement character: no
    // branch to mispredict in text that mixes Cyrillic and ASCII, years of entries at the speed
    // of memory.
    static constexpr std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 0x80; ++b)
            t[size_t(b)] = char16_t(b);
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char16_t u = kCp1251[size_t(b - 0x80)];
            t[size_t(b)] = u ? u : char16_t(QChar::ReplacementCharacter);
        }
        return t;
    }();
    QString out(bytes.size(), Qt::Uninitialized);
    auto *dst = reinterpret_cast<char16_t *>(out.data());
    for (const char c : bytes)
        *dst++ = table[uchar(c)];
    return out;
}

QByteArray IniCodec::encode(QStringView text) const
{
    if (m_page == Page::Utf8)
        return text.toUtf8();
    const auto &table = cp1251FromUnicode();
    QByteArray out(text.size(), Qt::Uninitialized);
    char *dst = out.data();
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        *dst++ = u < 0x80 ? char(u) : (table[u] ? char(table[u]) : '?');
    }
    return out;
}

bool IniCodec::canHold(char32_t codePoint) const
{
    if (m_page == Page::Utf8)
        return codePoint < 0xD800 || (codePoint > 0xDFFF && codePoint <= 0x10FFFF);
    if (codePoint < 0x80)
        return true;
    // The one byte the code page leaves unassigned marks the escaped form: nothing typed is
    // stored as it.
    if (codePoint == 0x98)
        return false;
    return codePoint < 0x10000 && cp1251FromUnicode()[codePoint] != 0;
}

QString IniCodec::firstUnrepresentable(QStringView text) const
{
    for (const char32_t cp : text.toUcs4()) {
        if (!canHold(cp))
            return QString::fromUcs4(&cp, 1);
    }
    return {};
}

QByteArrayView IniCodec::trimmed(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && isBlank(bytes[begin]))
        ++begin;
    while (end > begin && isBlank(bytes[end - 1]))
        --end;
    return bytes.sliced(begin, end - begin);
}

bool IniCodec::isControlCharacter(char32_t codePoint)
{
    return isControl(codePoint);
}

bool IniCodec::needsQuotes(QStringView value)
{
    if (value.isEmpty())
        return false;
    const QChar first = value.front();
    const QChar last = value.back();
    if (isValueBlank(first.unicode()) || isValueBlank(last.unicode()))
        return true;
    return value.size() >= 2 && isQuote(first.unicode()) && last == first;
}

// Only what a line of the file cannot hold as it stands: line breaks, a NUL (which ends the text
// for the platform's functions), and characters the code page has no byte for. Any other control
// character goes as it is, as the Windows version keeps it.
bool IniCodec::needsEscapes(QStringView value) const
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value[i];
        if (ch.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            if (!canHold(QChar::surrogateToUcs4(ch, value[i + 1])))
                return true;
            ++i;
            continue;
        }
        const char16_t u = ch.unicode();
        if (u == u'\r' || u == u'\n' || u == 0 || !canHold(u))
            return true;
    }
    return false;
}

QByteArray IniCodec::encodeValue(QStringView value) const
{
    if (!needsEscapes(value))
        return needsQuotes(value) ? '"' + encode(value) + '"' : encode(value);

    QString escaped;
    escaped.reserve(value.size() + 16);
    for (qsizetype i = 0; i < value.size(); ++i) {
        // By code point, keeping a stray half of a surrogate pair as the code unit it is.
        char32_t cp = value[i].unicode();
        if (value[i].isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(value[i], value[i + 1]);
            ++i;
        }
        switch (cp) {
        case U'\\':
            escaped += QLatin1StringView("\\\\");
            break;
        case U'\r':
            escaped += QLatin1StringView("\\r");
            break;
        case U'\n':
            escaped += QLatin1StringView("\\n");
            break;
        case U'\t':
            escaped += u'\t';
            break;
        default:
            if (isControl(cp) || !canHold(cp))
                escaped +=
                    QLatin1StringView("\\u{") + QString::number(uint(cp), 16).toUpper() + u'}';
            else if (cp > 0xFFFF)
                escaped += QString::fromUcs4(&cp, 1);
            else
                escaped += QChar(char16_t(cp));
        }
    }
    // The mark comes first, so only a blank at the end needs the quotes that keep it.
    const QByteArray stored = kEscapeMark + encode(escaped);
    return isBlank(stored.back()) ? '"' + stored + '"' : stored;
}

namespace
{

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The code point of "\u{XXXX}" starting at `at` (its backslash), and where it ends; nothing when
// the text there is not that. The closing brace is looked for among the few characters a code
// point takes, never to the end of the value.
std::optional<std::pair<char32_t, qsizetype>> codePointAt(QStringView text, qsizetype at)
{
    constexpr qsizetype kMostDigits = 6;
    if (at + 3 >= text.size() || text[at + 1] != u'u' || text[at + 2] != u'{')
        return std::nullopt;
    qsizetype close = at + 3;
    while (close < text.size() && close - at - 3 <= kMostDigits && isHexDigit(text[close]))
        ++close;
    if (close == at + 3 || close - at - 3 > kMostDigits || close >= text.size() ||
        text[close] != u'}')
        return std::nullopt;
    const uint cp = text.sliced(at + 3, close - at - 3).toUInt(nullptr, 16);
    if (cp > 0x10FFFF)
        return std::nullopt;
    return std::pair{char32_t(cp), close + 1};
}

// Whether every backslash of the text after the mark starts one of the escapes we write.
bool isEscapedText(QStringView inner)
{
    for (qsizetype i = inner.indexOf(u'\\'); i >= 0; i = inner.indexOf(u'\\', i)) {
        if (i + 1 >= inner.size())
            return false;
        const QChar next = inner[i + 1];
        if (next == u'\\' || next == u'r' || next == u'n') {
            i += 2;
        } else if (const auto escape = codePointAt(inner, i)) {
            i = escape->second;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

QString IniCodec::decodeValue(QByteArrayView stored) const
{
    qsizetype begin = 0;
    qsizetype end = stored.size();
    while (begin < end && isValueBlank(uchar(stored[begin])))
        ++begin;
    while (end > begin && isValueBlank(uchar(stored[end - 1])))
        --end;
    QByteArrayView text = stored.sliced(begin, end - begin);
    if (text.size() >= 2 && isQuote(uchar(text.front())) && text.back() == text.front())
        text = text.sliced(1, text.size() - 2);
    if (text.isEmpty() || text.front() != kEscapeMark)
        return decode(text);

    // Only text that is escaped throughout is ours: a value of the Windows version that happens
    // to begin with that byte is read as it stands, as Windows reads it.
    const QString inner = decode(text.sliced(1));
    if (!isEscapedText(inner))
        return decode(text);
    QString out;
    out.reserve(inner.size());
    qsizetype i = 0;
    while (i < inner.size()) {
        // The text up to the next backslash goes over in one piece: memos run to kilobytes.
        const qsizetype escape = inner.indexOf(u'\\', i);
        if (escape < 0) {
            out += QStringView(inner).sliced(i);
            break;
        }
        out += QStringView(inner).sliced(i, escape - i);
        const QChar next = inner[escape + 1];
        if (next == u'\\' || next == u'r' || next == u'n') {
            out += next == u'r' ? u'\r' : next == u'n' ? u'\n' : u'\\';
            i = escape + 2;
            continue;
        }
        const auto [cp, after] = *codePointAt(inner, escape);
        // A stray half of a surrogate pair stays the code unit it was.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            out += QChar(char16_t(cp));
        else
            out += QString::fromUcs4(&cp, 1);
        i = after;
    }
    return out;
}
