#pragma once

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

#include <array>
#include <functional>

class TIniFile;

// The diary in figures: how many dreams were written down each month, how lucid they were, when
// in the night they came and what keeps being seen in them. Qt Core only; it reads the diary
// through TIniFile and writes nothing.
//
// What counts:
// - An entry is a section that holds at least one key, as the editor sees it; a name that stands
//   twice in the file is one entry, the first.
// - An entry's name is read as a date in the format the editor writes dates in (DateReader); a name
//   that begins with such a date ("07.02.2025 (2)", a second dream of the night) counts for it.
//   Entries whose name is not a date, or a date outside the years 1900 to 2199 (a slip of the
//   keyboard), count in `undated` and stay out of the monthly figures; they still count in the
//   time of night and the things seen.
// - A degree of lucidity is a whole number from 0 to 10, in decimal digits with blanks allowed
//   around it. Anything else (empty, "7,5", "11", "много") counts in `badDegrees` and stays out
//   of the averages.
// - The time of night is one of the three answers the editor offers, letter case and blanks at
//   the ends aside; any other text is "другое".
// - The things seen are the words of the "Виденное" texts, taken by stem (words::Stem) so that
//   "лодка" and "лодку" are one thing, with the common words (words::IsCommon) left out. A thing
//   counts once per entry that mentions it: what comes back night after night, not what one
//   dream repeats. It is shown by the form it was written in most often, in lower case (ё kept);
//   between equally frequent forms, the one met first in the file.
namespace stats
{

// Reads entry names as dates in the format the editor writes them in. A format with a two-digit
// year ("dd.MM.yy") is read as a year of 2000 to 2099.
class DateReader
{
public:
    explicit DateReader(QString format, QLocale locale = QLocale::c());
    // The date a name stands for: the whole name, or a date it begins with, followed by a blank, a
    // bracket, a comma or a semicolon ("07.02.2025 (2)", "05.03.2026 утро"). A null date when the
    // name is neither.
    QDate read(const QString &text) const;
    const QString &format() const { return m_format; }

private:
    QDate readWhole(const QString &text) const;

    QString m_format;
    QLocale m_locale;
    bool m_twoDigitYear = false;
    QString m_twentyNine; // the day, in the locale's digits
};

// The three answers the editor offers for the time of night, then everything else.
enum TimeOfNight { SoonAfterFallingAsleep, LateAtNight, BeforeWaking, OtherTime, TimesOfNight };
QString TimeOfNightName(TimeOfNight time); // "Вскоре после засыпания"... "другое"

struct Month {
    QDate first; // the month's first day
    int entries = 0;
    int degrees = 0;   // entries of the month with a degree of 0 to 10
    int degreeSum = 0; // their sum
    bool hasAverage() const { return degrees > 0; }
    double averageLucidity() const { return hasAverage() ? double(degreeSum) / degrees : 0.0; }
};

struct SeenThing {
    QString word;  // the form shown
    int count = 0; // entries that mention it
    friend bool operator==(const SeenThing &, const SeenThing &) = default;
};

struct Figures {
    int entries = 0;
    // Every month from the first dated entry's to the last one's, in calendar order, months
    // without entries included, so that gaps show as gaps.
    QList<Month> months;
    std::array<int, TimesOfNight> timesOfNight{};
    // The most mentioned things, most first; equal counts in the alphabetical order of the
    // form shown.
    QList<SeenThing> seen;
    int undated = 0;
    int badDegrees = 0;
};

constexpr int kTopSeen = 15;

// `nameOf`, when given, names each of the things seen most often as it should be shown (the
// dream book's headword for it, say); equal counts then stand in the alphabetical order of
// those names.
Figures Compute(const TIniFile &diary, const DateReader &dates, int topSeen = kTopSeen,
                const std::function<QString(const QString &)> &nameOf = {});

} // namespace stats
