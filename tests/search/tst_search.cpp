/*
 * Checks the diary search index against diary files written in a fresh temporary directory, either
 * as bytes from cp1251 or through the TIniFile store. Each test builds a DiaryIndex on the file's
 * path, calls Refresh, parses the typed words with ParseQuery and compares either the dates of the
 * entries Find returns or the snippet SnippetOf makes for the first result. The data-driven tests
 * share compareFound, which takes the row's typed words and expected dates and compares them in
 * Find's order. The last tests check that snippets read the text when shown and that each search
 * sees the file as it is then.
 */
#include "DiaryBytes.h"
#include "search/DiaryIndex.h"
#include "store/IniFile.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{

// An entry as the program writes it, every field given.
QString entry(const QString &date, const QString &when, const QString &sensations,
              const QString &description, const QString &seen, const QString &degree = "5")
{
    // Every line ends in CR LF and the interpretation key is always written empty; the degree
    // defaults to 5, and the "7" given to the New Year entry lets a row check that the degree is
    // not searched.
    return QStringLiteral("[%1]\r\nСон был=%2\r\nОщущения=%3\r\nОписание=%4\r\nВиденное=%5\r\n"
                          "Трактовка=\r\nСтепень ОС=%6\r\n")
        .arg(date, when, sensations, description, seen, degree);
}

// A few nights with the same things in different forms, a date that is not a date and a header
// that holds no entry.
const QString kDiary =
    entry("01.12.2026", "Поздно ночью", "Покой", "Плыл на лодке по реке.", "Ёлка, мост") +
    entry("02.12.2026", "Перед пробуждением утром", "Страх", "Лодкой правил старик.", "лестница") +
    "[пустая]\r\n" + entry("15.11.2026", "Поздно ночью", "", "Шёл по ЛЕСУ к дому.", "") +
    entry("Новый год", "Вскоре после засыпания", "Радость", "Салют над городом.", "", "7");

// The snippet with its marked words in brackets.
QString marked(const search::Snippet &s)
{
    QString out = s.text;
    // Closing brackets go in before opening ones, and marks are walked from last to first, so
    // every mark still to be inserted keeps its offsets. Marks at 0/5 and 8/5 in a 13-letter text
    // put "]" at 13 and "[" at 8 first, leaving 0..5 untouched.
    for (qsizetype i = s.marks.size() - 1; i >= 0; --i) {
        out.insert(s.marks[i].begin + s.marks[i].length, u']');
        out.insert(s.marks[i].begin, u'[');
    }
    return out;
}

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT
private slots:
    // Gives each test, and each row of a data-driven one, its own empty directory; replacing the
    // pointer drops the previous directory.
    void init();

    void finds_data();
    void finds();
    void findsByNumbers_data();
    void findsByNumbers();
    void findsDatesWrittenWithDashes_data();
    void findsDatesWrittenWithDashes();
    void marksTheWordsFound_data();
    void marksTheWordsFound();
    void placeOfTheFirstWordFound_data();
    void placeOfTheFirstWordFound();
    void marksAFormWrittenSinceTheLastRead();
    void followsTheFileAsItIsNow();

private:
    QString path() const { return m_dir->filePath("Save.vnx"); }
    // Refreshes first so that writes made since the last search are seen; Find's entry numbers
    // index Entries, so the dates come back in the order Find gives them.
    QStringList datesFound(search::DiaryIndex &index, const QString &typed)
    {
        index.Refresh();
        QStringList dates;
        for (const int e : index.Find(search::ParseQuery(typed)).entries)
            dates << index.Entries()[size_t(e)].date;
        return dates;
    }

    // The row's words typed over this diary: the dates of the entries found are the row's.
    void compareFound(const QString &diary)
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, dates);
        // The diary is written before the index is made, so the first Refresh reads it.
        QVERIFY(writeBytes(path(), cp1251(diary)));
        search::DiaryIndex index(path());
        QCOMPARE(datesFound(index, typed), dates);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSearch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSearch::finds_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("dates");
    const QString first = "01.12.2026", second = "02.12.2026", november = "15.11.2026";

    // A trailing space ends a word, so it matches that word's forms; without one the last word is
    // still being typed and matches words that begin with it.
    QTest::newRow("nothing typed") << "" << QStringList();
    QTest::newRow("only blanks and commas") << " , " << QStringList();
    QTest::newRow("another form") << "лодка " << QStringList{first, second};
    QTest::newRow("letter case") << "ЛОДКУ " << QStringList{first, second};
    QTest::newRow("field in capitals") << "лес " << QStringList{november};
    QTest::newRow("е for ё") << "елка " << QStringList{first};
    QTest::newRow("ё for е") << "шёл " << QStringList{november};
    // "ел" is still being typed, so with е standing for ё it begins "Ёлка"; "лестница" does not
    // begin with it.
    QTest::newRow("е for ё, word still typed") << "ел" << QStringList{first};
    QTest::newRow("all words must match") << "лодка река " << QStringList{first};
    QTest::newRow("words in different fields") << "страх старик " << QStringList{second};
    QTest::newRow("time of night") << "поздно " << QStringList{first, november};
    QTest::newRow("one word missing") << "лодка лес " << QStringList();
    QTest::newRow("no such word") << "самолёт " << QStringList();
    // "лес" without a space matches "лестница" in the second night's things seen as well as
    // "ЛЕСУ".
    QTest::newRow("word still typed: its beginnings")
        << "лес" << QStringList{second, november}; // "лестница" as well
    QTest::newRow("word ended: its forms only") << "лес " << QStringList{november};
    QTest::newRow("first letters") << "сал" << QStringList{"Новый год"};
    // Only the last word is a beginning, so "лес " is whole and matches only the November night,
    // which has no "лодк".
    QTest::newRow("only the last word is a beginning") << "лес лодк" << QStringList();
    QTest::newRow("date words") << "новый " << QStringList{"Новый год"};
    // The year is found in the dates; "Новый год" holds no numbers.
    QTest::newRow("year") << "2026 " << QStringList{first, second, november};
    QTest::newRow("month and year") << "12.2026" << QStringList{first, second};
    QTest::newRow("day and month, no leading zero") << "2.12 " << QStringList{second};
    QTest::newRow("date being typed") << "15.1" << QStringList{november};
    // A date's numbers must come in the order they are written.
    QTest::newRow("numbers in another order") << "2026.12 " << QStringList();
    QTest::newRow("date and a word") << "лодкой 12.2026" << QStringList{first, second};
    // The header without keys yields no entry, so its own name is never found.
    QTest::newRow("a header with no entry") << "пустая " << QStringList();
    QTest::newRow("the lucidity degree is no word") << "7 " << QStringList();
}

// Numbers typed: a number alone is a word, which the dates' numbers and the texts both hold;
// numbers joined by dots are a date, whose last number may still be typed.
const QString kNumbers = entry("01.12.2026", "Поздно ночью", "", "Шёл по лесу к лодке.", "") +
                         entry("05.01.2027", "Поздно ночью", "", "Лес в снегу.", "") +
                         entry("15.11.2026", "Поздно ночью", "", "Лес и река.", "") +
                         entry("12.12.2026", "Поздно ночью", "", "На двери число 5.", "");

void TestSearch::findsByNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("dates");

    // "1" matches the 01 of a day or a month; 15.11.2026 and 12.12.2026 hold no number equal to 1.
    QTest::newRow("a number without its zero") << "1 " << QStringList{"01.12.2026", "05.01.2027"};
    QTest::newRow("a number in a date or in a text")
        << "5 " << QStringList{"05.01.2027", "12.12.2026"};
    // "15.1" is whole here, so its month must equal 1, and no 15th has month 01.
    QTest::newRow("a date followed by a word is whole") << "15.1 лес" << QStringList();
    QTest::newRow("a date still typed") << "лес 15.1" << QStringList{"15.11.2026"};
    // The day must equal 5 and the month begin with 1: 05.01 qualifies, while 15.11 fails on its
    // day.
    QTest::newRow("day and month being typed") << "5.1" << QStringList{"05.01.2027"};
    QTest::newRow("a number being typed begins a date's number")
        << "1.1" << QStringList{"01.12.2026"};
    // 12.2026 matches two nights, and only 01.12.2026 also has day 1 and month 12.
    QTest::newRow("every date typed must match") << "12.2026 1.12 " << QStringList{"01.12.2026"};
    // The comma splits the input into "лес" as a whole word and "лодк" still being typed; only the
    // first night has both.
    QTest::newRow("a comma parts words") << "лес,лодк" << QStringList{"01.12.2026"};
}

// Dates as some desktops write them, with dashes: their numbers are found as those of any date.
const QString kDashedDates = entry("2026-12-13", "Поздно ночью", "", "Лес в 12-13 часов.", "") +
                             entry("14-12-2026", "Поздно ночью", "", "Река.", "") +
                             entry("15.12.2026", "Поздно ночью", "", "Лес.", "");

void TestSearch::findsDatesWrittenWithDashes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("dates");

    QTest::newRow("a year") << "2026 " << QStringList{"2026-12-13", "14-12-2026", "15.12.2026"};
    // The 13 in the text "12-13" belongs to the same entry, so one date is expected.
    QTest::newRow("a day") << "13 " << QStringList{"2026-12-13"};
    QTest::newRow("month and day with a dash") << "12-13 " << QStringList{"2026-12-13"};
    QTest::newRow("month and day with a dot") << "12.13 " << QStringList{"2026-12-13"};
    QTest::newRow("day and month with a dash") << "14-12" << QStringList{"14-12-2026"};
    QTest::newRow("the whole date") << "2026-12-13 " << QStringList{"2026-12-13"};
    // The dashed date is written year first, so these numbers are in the wrong order, and
    // 15.12.2026 has another day.
    QTest::newRow("a date in the other order") << "13.12.2026" << QStringList();
    // "12-2026" matches the month and year of 14-12-2026 and 15.12.2026; "река" leaves one.
    QTest::newRow("a date and a word") << "12-2026 река" << QStringList{"14-12-2026"};
}

void TestSearch::findsDatesWrittenWithDashes()
{
    compareFound(kDashedDates);
}

void TestSearch::findsByNumbers()
{
    compareFound(kNumbers);
}

void TestSearch::finds()
{
    compareFound(kDiary);
}

void TestSearch::marksTheWordsFound_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("snippet");

    QTest::newRow("every form marked") << "Лодка, лодку и лодкой."
                                       << "лодки "
                                       << "[Лодка], [лодку] и [лодкой].";
    QTest::newRow("several words") << "Мост над рекой и лодка"
                                   << "лодка мост "
                                   << "[Мост] над рекой и [лодка]";
    QTest::newRow("beginnings of the word typed") << "лес и лестница"
                                                  << "лес"
                                                  << "[лес] и [лестница]";
    // CR LF pairs, blank lines included, become a single space in the snippet.
    QTest::newRow("lines joined by a space") << "Берег.\r\n\r\nЛодка"
                                             << "лодка "
                                             << "Берег. [Лодка]";
    // With 20 words before the match and 30 after, the snippet keeps 5 before and 12 after, with
    // an ellipsis on each side that was cut.
    QTest::newRow("long text cut around the first word")
        << QString("слово ").repeated(20) + "лодка" + QString(" слово").repeated(30) << "лодка "
        << "…" + QString("слово ").repeated(5) + "[лодка]" + QString(" слово").repeated(12) + "…";
    // The cut falls between words, so only 4 of the longer words fit before; the text after is not
    // cut and has no ellipsis.
    QTest::newRow("cut at a word, not inside one")
        << QString("дорога ").repeated(10) + "лодка" + QString(" дорога").repeated(5) << "лодка "
        << "…" + QString("дорога ").repeated(4) + "[лодка]" + QString(" дорога").repeated(5);
    // The е and its combining mark both fall inside the mark, and the mark counts as ё.
    QTest::newRow("a letter pasted with a combining mark") << "е\u0308лка и ЁЛКА"
                                                           << "ёлка "
                                                           << "[е\u0308лка] и [ЁЛКА]";
    // The matched word runs past the piece: 21 repeats are shown, the mark ends at the cut and an
    // ellipsis follows.
    QTest::newRow("a word longer than the piece, shown in part")
        << "Плыл " + QString("лодка").repeated(1000) << "лодк"
        << "Плыл [" + QString("лодка").repeated(21) + "]…";
    // Only the date matched, so the snippet is the text's beginning with no marks.
    QTest::newRow("only the date matched: the text's beginning") << "Тихий вечер"
                                                                 << "2026 "
                                                                 << "Тихий вечер";
}

void TestSearch::marksTheWordsFound()
{
    QFETCH(QString, description);
    QFETCH(QString, typed);
    QFETCH(QString, snippet);
    // Written by the store, so that line breaks are stored as the program stores them.
    {
        // The inner scope ends the store's objects before the index opens the file.
        TIniFile ini(path());
        TIniFile::Batch batch(ini);
        ini.WriteString("01.12.2026", "Сон был", "Поздно ночью");
        ini.WriteString("01.12.2026", "Описание", description);
        batch.Commit();
    }
    search::DiaryIndex index(path());
    index.Refresh();
    const auto found = index.Find(search::ParseQuery(typed));
    QCOMPARE(found.entries.size(), 1);
    QCOMPARE(marked(index.SnippetOf(found.entries[0], found)), snippet);
}

// Where the editor puts the caret when a result is opened: the first word found, in the first
// field that holds one, at its place in that field's text.
void TestSearch::placeOfTheFirstWordFound_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("length");

    // The expected field numbers follow the writes below: 0 the time, 1 sensations, 2 description,
    // 3 things seen.
    QTest::newRow("time of night") << "поздно " << 0 << 0 << 6;
    // Offsets count the stored CR LF: "Шёл к реке." is 11 letters, plus 2 for the line break, so
    // the word begins at 13.
    QTest::newRow("second line of the description, after a CR LF") << "лодкой " << 2 << 13 << 6;
    // "Ёлка, " is 6 letters, and "мост" is found from the form "мосты".
    QTest::newRow("things seen, any form") << "мосты " << 3 << 6 << 4;
    QTest::newRow("the first field that holds it") << "покой " << 1 << 0 << 5;
    // With no word found the field is -1, and begin and length go unchecked below.
    QTest::newRow("only the date") << "12.2026" << -1 << 0 << 0;
}

void TestSearch::placeOfTheFirstWordFound()
{
    QFETCH(QString, typed);
    QFETCH(int, field);
    QFETCH(int, begin);
    QFETCH(int, length);
    {
        TIniFile ini(path());
        TIniFile::Batch batch(ini);
        ini.WriteString("01.12.2026", "Сон был", "Поздно ночью");
        ini.WriteString("01.12.2026", "Ощущения", "Покой");
        ini.WriteString("01.12.2026", "Описание", "Шёл к реке.\r\nЛодкой правил старик.");
        ini.WriteString("01.12.2026", "Виденное", "Ёлка, мост, покой");
        batch.Commit();
    }
    search::DiaryIndex index(path());
    index.Refresh();
    const auto found = index.Find(search::ParseQuery(typed));
    QCOMPARE(found.entries.size(), 1);
    const search::Snippet snippet = index.SnippetOf(found.entries[0], found);
    QCOMPARE(snippet.field, field);
    if (field >= 0) {
        QCOMPARE(snippet.first.begin, begin);
        QCOMPARE(snippet.first.length, length);
    }
}

// The texts shown are read when they are shown: a form written since the index was made is
// marked all the same.
void TestSearch::marksAFormWrittenSinceTheLastRead()
{
    QVERIFY(writeBytes(path(), cp1251(entry("01.12.2026", "Поздно ночью", "", "Лодка.", ""))));
    search::DiaryIndex index(path());
    index.Refresh();
    // Here "лодка " matches the stored "Лодка" only.
    const auto found = index.Find(search::ParseQuery(u"лодка "));
    QCOMPARE(found.entries.size(), 1);

    // The file changes with no Refresh, and found keeps the result made from the old text.
    QVERIFY(
        writeBytes(path(), cp1251(entry("01.12.2026", "Поздно ночью", "", "Лодкой правил.", ""))));
    // The mark covers "Лодкой", so the snippet was made from the text now in the file.
    QCOMPARE(marked(index.SnippetOf(found.entries[0], found)), QStringLiteral("[Лодкой] правил."));
}

// A save or a delete, by this program or another, is what the next search sees.
void TestSearch::followsTheFileAsItIsNow()
{
    search::DiaryIndex index(path());
    // With no file the search finds nothing.
    QCOMPARE(datesFound(index, "лодка "), QStringList()); // no diary yet

    QVERIFY(writeBytes(path(), cp1251(kDiary)));
    QCOMPARE(datesFound(index, "лодка "), QStringList({"01.12.2026", "02.12.2026"}));
    QVERIFY(!index.Refresh()); // unchanged: not read again

    // The same size, only a letter changed in place.
    QByteArray bytes = cp1251(kDiary);
    // cp1251 gives one byte per letter, so the file keeps its length; the second night loses its
    // only form of "лодка".
    bytes.replace(cp1251("Лодкой"), cp1251("Водкой"));
    QVERIFY(writeBytes(path(), bytes));
    QCOMPARE(datesFound(index, "лодка "), QStringList{"01.12.2026"});

    QVERIFY(QFile::remove(path()));
    // Once the file is deleted, the next search finds nothing.
    QCOMPARE(datesFound(index, "лодка "), QStringList());
}

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class is declared
// in this file.
QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
