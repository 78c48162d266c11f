#include "IniCodec.h"

#include <QList>
#include <QStringDecoder>

namespace
{

struct Cp1251Table {
    std::array<char16_t, 128> toUnicode{};
    // Reverse of toUnicode for the Basic Multilingual Plane; 0 where the code page has no byte.
    std::array<uchar, 0x10000> fromUnicode{};

    Cp1251Table()
    {
        // The mapping comes from ICU through Qt, byte by byte, so that unassigned bytes show up
        // as such instead of being guessed.
        for (int b = 0x80; b <= 0xFF; ++b) {
            QStringDecoder decoder("windows-1251");
            const char byte = char(b);
            const QString ch = decoder.decode(QByteArrayView(&byte, 1));
            if (decoder.hasError() || ch.size() != 1 || ch.at(0) == QChar::ReplacementCharacter)
                continue;
            toUnicode[b - 0x80] = ch.at(0).unicode();
            fromUnicode[ch.at(0).unicode()] = uchar(b);
        }
    }
};

const Cp1251Table &cp1251()
{
    static const Cp1251Table table;
    return table;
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
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 0x80; ++b)
            t[size_t(b)] = char16_t(b);
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char16_t u = cp1251().toUnicode[size_t(b - 0x80)];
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
    const auto &table = cp1251().fromUnicode;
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
    return codePoint < 0x10000 && cp1251().fromUnicode[codePoint] != 0;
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
    if (isBlank(first) || isBlank(last))
        return true;
    return value.size() >= 2 && isQuote(first.unicode()) && last == first;
}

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
        if (ch != u'\t' && (isControl(ch.unicode()) || !canHold(ch.unicode())))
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

QString IniCodec::decodeValue(QByteArrayView stored) const
{
    QByteArrayView text = trimmed(stored);
    if (text.size() >= 2 && isQuote(uchar(text.front())) && text.back() == text.front())
        text = text.sliced(1, text.size() - 2);
    if (text.isEmpty() || text.front() != kEscapeMark)
        return decode(text);

    const QString inner = decode(text.sliced(1));
    QString out;
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        // The text up to the next backslash goes over in one piece: memos run to kilobytes.
        const qsizetype escape = inner.indexOf(u'\\', i);
        if (escape < 0 || escape + 1 == inner.size()) {
            out += inner.sliced(i);
            break;
        }
        out += inner.sliced(i, escape - i);
        i = escape;
        const QChar ch = inner[i];
        const QChar next = inner[i + 1];
        if (next == u'\\') {
            out += u'\\';
            ++i;
        } else if (next == u'r') {
            out += u'\r';
            ++i;
        } else if (next == u'n') {
            out += u'\n';
            ++i;
        } else if (next == u'u' && i + 2 < inner.size() && inner[i + 2] == u'{') {
            const qsizetype close = inner.indexOf(u'}', i + 3);
            bool ok = false;
            const uint cp = close > i + 3 && close - i - 3 <= 6
                                ? QStringView(inner).sliced(i + 3, close - i - 3).toUInt(&ok, 16)
                                : 0;
            if (ok && cp <= 0x10FFFF) {
                const char32_t c32 = cp;
                out += cp >= 0xD800 && cp <= 0xDFFF ? QString(QChar(char16_t(cp)))
                                                    : QString::fromUcs4(&c32, 1);
                i = close;
            } else {
                out += ch; // not one of ours: a backslash in a damaged file stays as it is
            }
        } else {
            out += ch;
        }
    }
    return out;
}
