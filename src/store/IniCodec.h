#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// How text becomes bytes in the diary file and back.
//
// A file is Windows-1251 unless it starts with a UTF-8 byte-order mark, in which case it is UTF-8
// throughout; either way lines written by us use the same code page as the file around them.
//
// A value is read as the platform's profile functions read it: blanks (spaces and tabs) and
// vertical tabs trimmed at both ends, then one pair of enclosing quotes, both double or both
// single, dropped. So a value written by any earlier version reads as it always did, backslashes
// and all.
//
// A value that the file's code page can hold on one line (tabs and other control characters
// included) is stored as it is, with nothing escaped; enclosing double quotes are added only where
// the reader would otherwise trim or strip something: a blank or vertical tab at either end, or a
// value that itself starts and ends with the same quote character.
//
// Any other value (a line break, a NUL, a character the code page cannot hold) is stored in an
// escaped form, which starts with the byte 0x98: Windows-1251 leaves that byte unassigned, so no
// text typed into the earlier version holds it, and in UTF-8 it cannot begin a character. After
// the mark come the value's characters, with
//   \\  backslash       \r  carriage return      \n  line feed
//   \u{XXXX}  any other control character, or a character the code page cannot hold, by its
//             hexadecimal Unicode code point (tabs stay as they are).
// When that form ends in a blank it goes between double quotes like any other value; it never
// starts with one, nor with a quote, since the mark comes first. Text after the mark that is not
// escaped throughout (a backslash followed by anything else) is not ours: the value is read as
// it stands, mark and all, as the Windows version reads it.
class IniCodec
{
public:
    enum class Page { Windows1251, Utf8 };

    explicit IniCodec(Page page);

    Page page() const { return m_page; }

    QString decode(QByteArrayView bytes) const;
    QByteArray encode(QStringView text) const;

    // Whether the code page has a byte for this code point.
    bool canHold(char32_t codePoint) const;
    // The first character of the text the code page cannot hold, as text, or empty when all fit.
    QString firstUnrepresentable(QStringView text) const;

    QByteArray encodeValue(QStringView value) const;
    // `stored` is everything after "=" on the key line.
    QString decodeValue(QByteArrayView stored) const;

    // Line breaks, tabs and other C0 and C1 control characters (DEL included).
    static bool isControlCharacter(char32_t codePoint);

    static bool isBlank(char c) { return c == ' ' || c == '\t'; }
    // What the reader trims at the ends of a value: blanks, and a vertical tab as well.
    static bool isValueBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\v'; }
    static bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
    static QByteArrayView trimmed(QByteArrayView bytes);

private:
    static constexpr char kEscapeMark = '\x98';

    static bool needsQuotes(QStringView value);
    bool needsEscapes(QStringView value) const;

    Page m_page;
};
