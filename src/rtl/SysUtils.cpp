/*
 * Converts between the diary's values and text. It reads today's date and time from a clock that
 * SetClock can replace, and writes dates and times in the user's locale formats, with fixed
 * Russian formats for a locale with no language. It also reads whole numbers with an optional sign
 * and a hexadecimal prefix.
 */
#include "SysUtils.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace
{

// A function-local static, set up on first use; SetClock replaces it for every later Date and
// Time.
std::function<QDateTime()> &wallClock()
{
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}

bool localeIsNeutral()
{
    const QLocale locale;
    return locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage;
}

} // namespace

QDate Date()
{
    return wallClock()().date();
}
QTime Time()
{
    return wallClock()().time();
}
void SetClock(std::function<QDateTime()> now)
{
    wallClock() = std::move(now);
}

QString ShortDateFormat()
{
    if (localeIsNeutral())
        return QStringLiteral("dd.MM.yyyy");
    return QLocale().dateFormat(QLocale::ShortFormat);
}

QString DateToStr(const QDate &date)
{
    return QLocale().toString(date, ShortDateFormat());
}

QString TimeToStr(const QTime &time)
{
    if (localeIsNeutral())
        return time.toString(QStringLiteral("H:mm:ss"));
    // The long format names the time zone ("t"); a clock in the status bar does without it.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.replace(zone, QString());
    return QLocale().toString(time, format.trimmed());
}

QString IntToStr(int value)
{
    return QString::number(value);
}

int StrToInt(const QString &text)
{
    // Blanks are skipped only here, before the sign: " 12" gives 12, but "12 " raises.
    QStringView digits = QStringView(text);
    while (!digits.isEmpty() && digits.front() == u' ')
        digits = digits.sliced(1);
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'-' || digits.front() == u'+')) {
        negative = digits.front() == u'-';
        digits = digits.sliced(1);
    }
    int base = 10;
    if (digits.startsWith(u'$')) {
        base = 16;
        digits = digits.sliced(1);
    } else if (digits.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        digits = digits.sliced(2);
    }
    const auto isDigit = [base](QChar c) {
        return (c >= u'0' && c <= u'9') ||
               (base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    };
    // Each character is checked first, so a second sign left after the first, as in "--5", is
    // refused.
    bool ok = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), isDigit);
    const qlonglong magnitude = ok ? digits.toLongLong(&ok, base) : 0;
    // The magnitude is read as 64-bit, so "-2147483648" passes the range check while "2147483648"
    // fails it.
    const qlonglong value = negative ? -magnitude : magnitude;
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return int(value);
}

QString ExtractFilePath(const QString &fileName)
{
    // With no slash, lastIndexOf gives -1 and the result is empty; "/a/b.ini" gives "/a/".
    const qsizetype slash = fileName.lastIndexOf(u'/');
    return fileName.left(slash + 1);
}
