/*
 * Checks the diary statistics end to end: each case writes a diary text into a temporary folder,
 * reads it back through TIniFile, and runs stats::Compute with a DateReader for the dd.MM.yyyy
 * form. The resulting Figures are reduced to short strings (months, things seen, counters) and
 * compared with the expected rows. Data-driven rows cover monthly counts and averages, names that
 * are not dates, degrees outside the scale, time-of-night buckets, how words seen are grouped,
 * counted, named and ordered, date reading across formats and locales, and that reading leaves the
 * file byte for byte as it was.
 */
#include "DiaryBytes.h"
#include "stats/DiaryStats.h"
#include "store/IniFile.h"

#include <QTemporaryDir>
#include <QtTest>

using stats::Figures;

namespace
{

// An entry with the fields the figures are made of; the others as the editor leaves them empty.
QString entry(const QString &date, const QString &degree, const QString &seen = QString(),
              const QString &when = QStringLiteral("Поздно ночью"))
{
    // The multi-argument arg fills %1 to %4 in a single pass, so a percent sign inside a value is
    // not substituted again; entry("11.12.2026", "6") yields a section [11.12.2026] with the time
    // Поздно ночью, nothing seen and degree 6.
    return QStringLiteral("[%1]\r\nСон был=%2\r\nОщущения=\r\nОписание=Сон\r\nВиденное=%3\r\n"
                          "Трактовка=\r\nСтепень ОС=%4\r\n")
        .arg(date, when, seen, degree);
}

// A diary of its own in a temporary folder, and its figures in the editor's Russian date format.
struct Diary {
    // A null text writes no file at all, which is the "no file" row; an empty but non-null text
    // writes a zero-length file. Texts that need characters outside Windows-1251, such as Arabic
    // digits, are given a leading byte-order mark so they are written as UTF-8.
    explicit Diary(const QString &text)
    {
        // A text that begins with a byte-order mark is a UTF-8 diary.
        if (!text.isNull())
            writeBytes(path(), text.startsWith(QChar(0xFEFF)) ? text.toUtf8() : cp1251(text));
    }
    QString path() const { return dir.filePath(QStringLiteral("Save.vnx")); }
    // Each call opens the file afresh, so the figures always reflect what is on disk now.
    Figures figures() const
    {
        const TIniFile file(path());
        return stats::Compute(file, stats::DateReader(QStringLiteral("dd.MM.yyyy")));
    }
    // Removed together with the diary when the Diary goes out of scope.
    QTemporaryDir dir;
};

// A month as "MM.yyyy entries average", the average to one decimal or "-" when there is none.
QStringList monthsOf(const Figures &figures)
{
    // Degrees 3, 4 and 10 in March 2026 give the string "03.2026 3 5.7", since 17 divided by 3 is
    // 5.67, rounded to one decimal.
    QStringList months;
    for (const stats::Month &m : figures.months)
        months << QStringLiteral("%1 %2 %3")
                      .arg(m.first.toString(QStringLiteral("MM.yyyy")))
                      .arg(m.entries)
                      .arg(m.hasAverage() ? QString::number(m.averageLucidity(), 'f', 1)
                                          : QStringLiteral("-"));
    return months;
}

QStringList seenOf(const Figures &figures)
{
    // The order of the output follows figures.seen unchanged, so the rows also check how Compute
    // sorts it.
    QStringList seen;
    for (const stats::SeenThing &s : figures.seen)
        seen << QStringLiteral("%1 %2").arg(s.word).arg(s.count);
    return seen;
}

} // namespace

class TestDiaryStats : public QObject
{
    Q_OBJECT
private slots:
    void monthlyFigures_data();
    void monthlyFigures();
    void timeOfNight_data();
    void timeOfNight();
    void thingsSeen_data();
    void thingsSeen();
    void thingsSeenNamedByTheCaller();
    void datesInTheEditorsFormat_data();
    void datesInTheEditorsFormat();
    void readingWritesNothing();
};

void TestDiaryStats::monthlyFigures_data()
{
    QTest::addColumn<QString>("diary");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QStringList>("months");
    QTest::addColumn<int>("undated");
    QTest::addColumn<int>("badDegrees");

    // QString() and an empty literal differ here: the first writes no file, the second writes an
    // empty one, and both must give no entries and no months.
    QTest::newRow("no file") << QString() << 0 << QStringList() << 0 << 0;
    QTest::newRow("empty file") << QStringLiteral("") << 0 << QStringList() << 0 << 0;
    QTest::newRow("one entry") << entry("11.12.2026", "6") << 1 << QStringList{"12.2026 1 6.0"} << 0
                               << 0;
    QTest::newRow("entries of one month, in any order")
        << entry("20.03.2026", "3") + entry("01.03.2026", "4") + entry("31.03.2026", "10") << 3
        << QStringList{"03.2026 3 5.7"} << 0 << 0;
    QTest::newRow("across a year boundary, a month without entries kept")
        << entry("30.11.2025", "2") + entry("02.01.2026", "8") + entry("31.12.2025", "4") << 3
        << QStringList{"11.2025 1 2.0", "12.2025 1 4.0", "01.2026 1 8.0"} << 0 << 0;
    // The months between the first and the last dated entry are all listed, with 0 entries and no
    // average when nothing falls in them.
    QTest::newRow("a gap of months")
        << entry("15.01.2026", "1") + entry("15.04.2026", "1") << 2
        << QStringList{"01.2026 1 1.0", "02.2026 0 -", "03.2026 0 -", "04.2026 1 1.0"} << 0 << 0;
    // Four entries but three undated: plain words, 31 February, which is no real day, and an ISO
    // date that does not match dd.MM.yyyy.
    QTest::newRow("names that are not dates")
        << entry("сон про лес", "5") + entry("31.02.2026", "5") + entry("2026-12-11", "5") +
               entry("11.12.2026", "7")
        << 4 << QStringList{"12.2026 1 7.0"} << 3 << 0;
    QTest::newRow("second dreams of a night count for its date")
        << entry("11.12.2026", "7") + entry("11.12.2026 (2)", "3") + entry("11.12.2026 утро", "5")
        << 3 << QStringList{"12.2026 3 5.0"} << 0 << 0;
    // Only years from 1900 count as dates: 0226 and 1899 are undated, and 01.01.1900 is accepted.
    QTest::newRow("years before any diary")
        << entry("11.12.0226", "5") + entry("31.12.1899", "5") + entry("01.01.1900", "1") << 3
        << QStringList{"01.1900 1 1.0"} << 2 << 0;
    // The accepted range ends with 2199: 31.12.2199 counts, while 2200 and 9026 are undated.
    QTest::newRow("years far ahead")
        << entry("31.12.2199", "1") + entry("01.01.2200", "5") + entry("11.12.9026", "5") << 3
        << QStringList{"12.2199 1 1.0"} << 2 << 0;
    QTest::newRow("only names that are not dates")
        << entry("первый", "5") + entry("второй", "5") << 2 << QStringList() << 2 << 0;
    // The scale runs from 0 to 10 with blanks at the ends allowed: 4, 0 and " 10 " average to
    // 14/3, about 4.7, and 11, -1, 7,5, empty, words and $A make the six bad degrees.
    QTest::newRow("bad degrees left out of the average")
        << entry("01.05.2026", "4") + entry("02.05.2026", "11") + entry("03.05.2026", "-1") +
               entry("04.05.2026", "7,5") + entry("05.05.2026", "") + entry("06.05.2026", "много") +
               entry("07.05.2026", "$A") + entry("08.05.2026", "0") + entry("09.05.2026", " 10 ")
        << 9 << QStringList{"05.2026 9 4.7"} << 0 << 6;
    // Double or single quotes around a value are removed along with the blanks inside them, so 7
    // and 3 average to 5.0.
    QTest::newRow("a degree with blanks, in quotes")
        << entry("01.05.2026", "\" 7\"") + entry("02.05.2026", "' 3 '") << 2
        << QStringList{"05.2026 2 5.0"} << 0 << 0;
    // Only ASCII digits make a degree; the byte-order mark makes this text UTF-8, so the
    // Arabic-Indic, fullwidth and Devanagari sevens survive the write and are then rejected.
    QTest::newRow("digits of other scripts are no degree")
        << QChar(0xFEFF) + entry("01.05.2026", "\u0667") + entry("02.05.2026", "\uFF17") +
               entry("03.05.2026", "\u0968") + entry("04.05.2026", "7")
        << 4 << QStringList{"05.2026 4 7.0"} << 0 << 3;
    // A month whose degrees are all bad still counts its entry but shows "-" instead of an
    // average.
    QTest::newRow("a month of bad degrees has no average")
        << entry("01.05.2026", "x") + entry("01.06.2026", "3") << 2
        << QStringList{"05.2026 1 -", "06.2026 1 3.0"} << 0 << 1;
    QTest::newRow("a bad degree without a date counts in both")
        << entry("без числа", "десять") << 1 << QStringList() << 1 << 1;
    // A section that has keys but no degree key is still an entry, and its degree counts as bad.
    QTest::newRow("a missing degree is a bad one")
        << QStringLiteral("[01.07.2026]\r\nОписание=Лес\r\n") << 1 << QStringList{"07.2026 1 -"}
        << 0 << 1;
    // The empty [01.07.2026] section is followed directly by another header, so it has no keys and
    // is not counted; the keyless named section is not counted either.
    QTest::newRow("a section without keys is no entry")
        << QStringLiteral("[01.07.2026]\r\n[без ключей]\r\n") + entry("02.08.2026", "1") << 1
        << QStringList{"08.2026 1 1.0"} << 0 << 0;
    // A repeated section name yields one entry whose values come from its first occurrence, so the
    // degree is 2, not 9.
    QTest::newRow("a name twice is one entry, the first")
        << entry("01.07.2026", "2") + entry("01.07.2026", "9") << 1 << QStringList{"07.2026 1 2.0"}
        << 0 << 0;
}

void TestDiaryStats::monthlyFigures()
{
    QFETCH(QString, diary);
    QFETCH(int, entries);
    QFETCH(QStringList, months);
    QFETCH(int, undated);
    QFETCH(int, badDegrees);
    // The Diary is a temporary, so its folder is removed once the figures have been read.
    const Figures figures = Diary(diary).figures();
    QCOMPARE(figures.entries, entries);
    QCOMPARE(monthsOf(figures), months);
    QCOMPARE(figures.undated, undated);
    QCOMPARE(figures.badDegrees, badDegrees);
}

void TestDiaryStats::timeOfNight_data()
{
    QTest::addColumn<QStringList>("answers");
    // Each answer becomes the time of its own entry, and the four counts follow the order given on
    // the column.
    QTest::addColumn<QList<int>>("counts"); // soon after falling asleep, late, before waking, other

    QTest::newRow("none") << QStringList() << QList<int>{0, 0, 0, 0};
    QTest::newRow("the three answers") << QStringList{"Вскоре после засыпания", "Поздно ночью",
                                                      "Перед пробуждением утром", "Поздно ночью"}
                                       << QList<int>{1, 2, 1, 0};
    // Matching ignores letter case and blanks at the ends, and the quotes around the second answer
    // are removed as well.
    QTest::newRow("letter case and blanks at the ends")
        << QStringList{"поздно ночью", "\" Перед пробуждением утром \""} << QList<int>{0, 1, 1, 0};
    // Only the three exact phrases are recognised; an empty answer, a part of one or one with
    // extra punctuation falls into the fourth bucket.
    QTest::newRow("anything else is other")
        << QStringList{"Днём", "", "Поздно", "Поздно ночью!"} << QList<int>{0, 0, 0, 4};
}

void TestDiaryStats::timeOfNight()
{
    QFETCH(QStringList, answers);
    QFETCH(QList<int>, counts);
    QString diary;
    // Entries are dated 01.01.2026, 02.01.2026 and so on; the arguments width 2, base 10 and fill
    // '0' give the zero padding that dd.MM.yyyy requires.
    for (int i = 0; i < answers.size(); ++i)
        diary +=
            entry(QStringLiteral("%1.01.2026").arg(i + 1, 2, 10, QChar(u'0')), "1", "", answers[i]);
    const Figures figures = Diary(diary).figures();
    // timesOfNight is copied into a QList<int> only so QCOMPARE can set it against the column.
    QCOMPARE(QList<int>(figures.timesOfNight.begin(), figures.timesOfNight.end()), counts);
}

void TestDiaryStats::thingsSeen_data()
{
    QTest::addColumn<QString>("diary");
    QTest::addColumn<QStringList>("seen");

    QTest::newRow("nothing seen") << entry("01.01.2026", "1") << QStringList();
    // Лодка, Лодку and лодкой are grouped as one thing counted 3 times, and мост stays separate.
    QTest::newRow("forms of a word are one thing")
        << entry("01.01.2026", "1", "лодка") + entry("02.01.2026", "1", "Лодку, мост") +
               entry("03.01.2026", "1", "лодкой")
        << QStringList{"лодка 3", "мост 1"};
    // Within one entry, repeats count once and the escaped line break splits words like a comma;
    // кошка is not grouped with кот.
    QTest::newRow("counted once per entry")
        << entry("01.01.2026", "1", "\u0098кот, кот, кошка\\r\\nкот") +
               entry("02.01.2026", "1", "дом")
        << QStringList{"дом 1", "кот 1", "кошка 1"};
    // Of this sentence only доме remains; the short common words are dropped.
    QTest::newRow("common words left out")
        << entry("01.01.2026", "1", "и я был в доме, это был дом") << QStringList{"доме 1"};
    // The form used most often is shown, in lower case: лодку appears twice counting letter case
    // as equal, so it wins over лодка.
    QTest::newRow("shown by the form written most often")
        << entry("01.01.2026", "1", "Лодку") + entry("02.01.2026", "1", "лодку") +
               entry("03.01.2026", "1", "лодка")
        << QStringList{"лодку 3"};
    // With one use each, the form that came first in the file is shown.
    QTest::newRow("equally frequent forms: the one met first")
        << entry("01.01.2026", "1", "лодкой") + entry("02.01.2026", "1", "лодка")
        << QStringList{"лодкой 2"};
    // Звёзды and звезды are grouped, and the form shown keeps ё.
    QTest::newRow("ё kept in the form shown")
        << entry("01.01.2026", "1", "Звёзды") + entry("02.01.2026", "1", "звезды")
        << QStringList{"звёзды 2"};
    // A number is a thing seen like any word and sorts by its count first, so 7 with 2 entries
    // comes before число with 1.
    QTest::newRow("numbers are things seen too")
        << entry("01.01.2026", "1", "число 7") + entry("02.01.2026", "1", "7")
        << QStringList{"7 2", "число 1"};
    // Equal counts are ordered alphabetically: the digit first, then the Cyrillic words, with ёж
    // placed before лес.
    QTest::newRow("equal counts in alphabetical order, not file order")
        << entry("01.01.2026", "1", "яблоко, ёж, лес, арбуз, 3")
        << QStringList{"3 1", "арбуз 1", "ёж 1", "лес 1", "яблоко 1"};
    // Undated entries add to the words seen even though they count in no month.
    QTest::newRow("entries without a date count too")
        << entry("про лес", "1", "лес") + entry("01.01.2026", "1", "лес") << QStringList{"лес 2"};

    // Sixteen things, the last two seen once: the top fifteen keep the first in the alphabet.
    QStringList many{"арка",  "башня", "ворон",  "гора", "дуб",   "енот", "жаба",
                     "замок", "ива",   "йогурт", "ключ", "лампа", "маяк", "нож"};
    // Fourteen words, each in one February and one March entry, are seen twice; слон and окно are
    // seen once, and the cut at fifteen keeps окно because it comes first in the alphabet.
    QString diary;
    for (int i = 0; i < many.size(); ++i)
        diary += entry(QStringLiteral("%1.02.2026").arg(i + 1, 2, 10, QChar(u'0')), "1", many[i]) +
                 entry(QStringLiteral("%1.03.2026").arg(i + 1, 2, 10, QChar(u'0')), "1", many[i]);
    diary += entry("01.04.2026", "1", "слон, окно");
    QStringList top;
    for (const QString &w : many)
        top << w + " 2";
    top << "окно 1";
    QTest::newRow("the top fifteen") << diary << top;
}

void TestDiaryStats::thingsSeen()
{
    QFETCH(QString, diary);
    QFETCH(QStringList, seen);
    QCOMPARE(seenOf(Diary(diary).figures()), seen);
}

// Named as the caller names them (the dream book's headwords), then in order again.
void TestDiaryStats::thingsSeenNamedByTheCaller()
{
    const Diary diary(entry("01.01.2026", "1", "лодку, яблоко") +
                      entry("02.01.2026", "1", "ЛОДКОЙ") +
                      entry("03.01.2026", "1", "лестницу, арбуз"));
    const TIniFile file(diary.path());
    // Maps two of the shown forms to headwords; any other word is returned as it is.
    const auto named = [](const QString &word) {
        return word == u"лодку"      ? QStringLiteral("лодка")
               : word == u"лестницу" ? QStringLiteral("лестница")
                                     : word;
    };
    // The explicit 15 is the number of things kept, and named is applied to the form that would be
    // shown.
    const Figures figures =
        stats::Compute(file, stats::DateReader(QStringLiteral("dd.MM.yyyy")), 15, named);
    // лодку and ЛОДКОЙ are grouped and shown as лодку, the first met, which named turns into
    // лодка; the names after naming are sorted again, so лестница falls between арбуз and яблоко.
    QCOMPARE(seenOf(figures), (QStringList{"лодка 2", "арбуз 1", "лестница 1", "яблоко 1"}));
}

void TestDiaryStats::datesInTheEditorsFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");

    const QLocale c = QLocale::c();
    QTest::newRow("Russian") << "dd.MM.yyyy" << c << "05.03.2026" << QDate(2026, 3, 5);
    // A two-digit year is read within 2000 to 2099: 26 becomes 2026 and 99 becomes 2099, not 1999.
    QTest::newRow("two-digit year is this century")
        << "dd.MM.yy" << c << "05.03.26" << QDate(2026, 3, 5);
    QTest::newRow("two-digit year 99") << "dd.MM.yy" << c << "31.12.99" << QDate(2099, 12, 31);
    // 29.02.00 is only valid because the year is taken as 2000; read as 1900, which has no leap
    // day, it would be rejected.
    QTest::newRow("two-digit year, leap day of 2000")
        << "dd.MM.yy" << c << "29.02.00" << QDate(2000, 2, 29);
    QTest::newRow("two-digit year, leap day of 2028")
        << "dd.MM.yy" << c << "29.02.28" << QDate(2028, 2, 29);
    const QLocale egypt(QLocale::Arabic, QLocale::Egypt);
    // The text is made with the Egyptian locale's own digits, so the reader must accept digits of
    // the locale and not only ASCII.
    QTest::newRow("two-digit year, leap day of 2000 in the locale's own digits")
        << "dd.MM.yy" << egypt << egypt.toString(QDate(2000, 2, 29), u"dd.MM.yy")
        << QDate(2000, 2, 29);
    // 2001 has no leap day, so this gives an invalid QDate.
    QTest::newRow("two-digit year, no leap day in 2001")
        << "dd.MM.yy" << c << "29.02.01" << QDate();
    QTest::newRow("American") << "M/d/yy" << c << "3/5/26" << QDate(2026, 3, 5);
    // In M/d/yy the month and day need no padding, and the second-dream suffix is allowed after
    // the date.
    QTest::newRow("American, leap day of 2000, second dream")
        << "M/d/yy" << c << "2/29/00 (2)" << QDate(2000, 2, 29);
    QTest::newRow("ISO") << "yyyy-MM-dd" << c << "1999-03-05" << QDate(1999, 3, 5);
    // The month name is read in the locale given, here the German März.
    QTest::newRow("month names of the locale")
        << "d MMM yyyy" << QLocale(QLocale::German) << "5 März 2026" << QDate(2026, 3, 5);
    QTest::newRow("no such day") << "dd.MM.yyyy" << c << "29.02.2026" << QDate();
    QTest::newRow("another format") << "dd.MM.yyyy" << c << "2026-03-05" << QDate();
    // Text after the date is allowed when a blank or a bracket separates it, as the next rows also
    // show.
    QTest::newRow("text after the date")
        << "dd.MM.yyyy" << c << "05.03.2026 утро" << QDate(2026, 3, 5);
    QTest::newRow("second dream of the night")
        << "dd.MM.yyyy" << c << "07.02.2025 (2)" << QDate(2025, 2, 7);
    QTest::newRow("bracket right after the date")
        << "dd.MM.yyyy" << c << "07.02.2025(3)" << QDate(2025, 2, 7);
    // A digit running straight on from the year makes the whole name no date.
    QTest::newRow("digits run on past the date") << "dd.MM.yyyy" << c << "05.03.20261" << QDate();
    // The date must open the name; one later in the text is not read.
    QTest::newRow("a date later in the name") << "dd.MM.yyyy" << c << "сон 05.03.2026" << QDate();
    QTest::newRow("month names and a second dream")
        << "d MMM yyyy" << QLocale(QLocale::German) << "5 März 2026 (2)" << QDate(2026, 3, 5);
    QTest::newRow("two-digit year and a second dream")
        << "dd.MM.yy" << c << "05.03.26 (2)" << QDate(2026, 3, 5);
    QTest::newRow("words") << "dd.MM.yyyy" << c << "сон про лес" << QDate();
}

void TestDiaryStats::datesInTheEditorsFormat()
{
    QFETCH(QString, format);
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // An invalid QDate in the column means the text is not read as a date.
    QCOMPARE(stats::DateReader(format, locale).read(text), date);
}

void TestDiaryStats::readingWritesNothing()
{
    // A Diary built from a null text has no file, and reading it must not create one.
    Diary missing{QString()};
    missing.figures();
    QVERIFY(!QFile::exists(missing.path()));

    // A comment line and a section whose date and degree are both unreadable must also come back
    // byte for byte.
    const QString text = entry("01.01.2026", "1", "лес") + "; заметка\r\n" + entry("x", "y");
    Diary diary(text);
    diary.figures();
    // The expected bytes are encoded again with cp1251, the same way the constructor wrote them,
    // so the comparison is byte for byte.
    QCOMPARE(readBytes(diary.path()), cp1251(text));
}

// The statistics need no windows, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestDiaryStats)
#include "tst_diarystats.moc"
