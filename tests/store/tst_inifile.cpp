/*
 * Tests the diary store TIniFile against exact bytes on disk and against what its reads return.
 * init gives every test function a fresh temporary directory, and each test builds Save.vnx there
 * with writeBytes, cp1251 or a fixture before it opens a TIniFile on it. Many tests reach one
 * answer by two routes and compare them: a Batch against the same Steps written one by one,
 * ReadEntries against ReadSections plus ReadString, and a cached reader against changes made
 * behind its back. The Step, apply and whatReadsSee helpers let data-driven rows describe a save
 * as a list of writes and erases.
 */
#include "DiaryBytes.h"
#include "store/IniFile.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// A date-shaped section name for tests where the name itself does not matter; it is written in the
// same dd.mm.yyyy shape as the fixture headers.
const QString kDate = QStringLiteral("11.12.2026");
// The six keys of an entry, in the order a new entry receives them.
const QStringList kKeys = {"Сон был",  "Ощущения",  "Описание",
                           "Виденное", "Трактовка", "Степень ОС"};

// Reads a test diary from the directory that the FIXTURES macro names and returns its bytes
// unchanged, so they can be written as they are to path() or compared with a result.
QByteArray fixture(const QString &name)
{
    return readBytes(QStringLiteral(FIXTURES "/") + name);
}

// The list starts with a dummy item, so an empty result shows that ReadSections replaces the
// caller's list instead of appending to it.
QStringList sections(const TIniFile &ini)
{
    QStringList list{"stale item"};
    ini.ReadSections(list);
    return list;
}

// One write of a save; a null value erases the section instead.
struct Step {
    // Every step names a section; for an erase only this field is used.
    QString section;
    QString key;
    // A null string means erase, while an empty but non-null string such as "" is an ordinary
    // write of an empty value. Tests depend on telling these two apart.
    QString value;
};
using Steps = QList<Step>;

// Replays the steps in the order given, so "erase, then write" and "write, then erase" rows end in
// different files.
void apply(TIniFile &ini, const Steps &steps)
{
    for (const Step &step : steps) {
        if (step.value.isNull())
            ini.EraseSection(step.section);
        else
            ini.WriteString(step.section, step.key, step.value);
    }
}

// Everything a reader can learn of the sections and keys the steps touched.
QStringList whatReadsSee(const TIniFile &ini, const Steps &steps)
{
    // The section list comes first, so a save that adds or drops a header changes the result even
    // when every key reads the same.
    QStringList seen = sections(ini);
    for (const Step &step : steps) {
        // For each step the result holds 0 or 1 for the section's existence, then the key's value.
        // The "(нет)" default stands for a key the reads do not find, so it differs from a stored
        // empty value.
        seen << QString::number(ini.SectionExists(step.section));
        // Erase steps carry an empty key, so only the existence flag is recorded for them.
        if (!step.key.isEmpty())
            seen << ini.ReadString(step.section, step.key, QStringLiteral("(нет)"));
    }
    return seen;
}

// Builds one write per kKeys entry in kKeys order, so the file gets the keys in the order a new
// entry receives them.
Steps wholeEntry(const QString &date, const QStringList &values)
{
    Steps steps;
    for (int i = 0; i < kKeys.size(); ++i)
        steps.append({date, kKeys[i], values.value(i)});
    return steps;
}

} // namespace

// Needed so that Steps can serve as a QTest data column in batchSavesWhatSeparateWritesSave_data.
Q_DECLARE_METATYPE(Steps)

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before each test function, so no test sees a file left behind by another.
    void init();

    void missingFileIsAnEmptyDiary();
    void firstSaveWritesTheEntryInWindows1251();
    void sectionsKeepTheirOrder();
    void replacingKeepsPlaceAndSpelling();
    void eraseRemovesOnlyThatSection();
    void sectionWithoutKeysIsListedButAbsent();

    void valuesReadBackExactly_data();
    void valuesReadBackExactly();
    void typedToStored_data();
    void typedToStored();
    void windows1251UpperHalf_data();
    void windows1251UpperHalf();
    void randomValuesReadBackExactly();
    void valuesOfEarlierDiaries_data();
    void valuesOfEarlierDiaries();

    void names_data();
    void names();
    void writesFindTheSectionAsNamed_data();
    void writesFindTheSectionAsNamed();

    void aValueEndingInCtrlZReadsBackWhole_data();
    void aValueEndingInCtrlZReadsBackWhole();
    void foreignContentSurvivesByteForByte();
    void tolerantReading_data();
    void tolerantReading();
    void wholeDiaryReadsAsEntryByEntry_data();
    void wholeDiaryReadsAsEntryByEntry();
    // Reuses the same diaries, so ordered reading is checked on every file that whole-diary
    // reading is checked on.
    void entriesInAnOrderOfTheirOwn_data() { wholeDiaryReadsAsEntryByEntry_data(); }
    void entriesInAnOrderOfTheirOwn();
    void writingKeepsTheFilesConventions_data();
    void writingKeepsTheFilesConventions();
    void utf8DiaryHoldsAnyCharacter();
    void largeDiariesReadWhole_data();
    void largeDiariesReadWhole();
    void lineBreakOnAReadBoundary_data();
    void lineBreakOnAReadBoundary();
    void readsSeeEveryChangeMadeByOthers_data();
    void readsSeeEveryChangeMadeByOthers();

    void batchSavesWhatSeparateWritesSave_data();
    void batchSavesWhatSeparateWritesSave();
    void droppedBatchLeavesTheFileAlone();
    void batchOnAFileMadeReadOnlyMeanwhile();
    void batchesDoNotNest();

    void entriesReadAtOnceAsOneByOne_data();
    void entriesReadAtOnceAsOneByOne();
    void entriesReadInABatchSeeItsWrites();

private:
    // The diary file lives in the per-test directory and does not exist until a test writes it.
    // The batch tests list the directory to check that only this file and their reference file
    // remain.
    QString path() const { return m_dir->filePath("Save.vnx"); }
    // Replacing the pointer in init destroys the previous QTemporaryDir, which by default removes
    // its directory.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestIniFile::init()
{
    // A new directory for every test function; the check below fails the test early if it could
    // not be created.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestIniFile::missingFileIsAnEmptyDiary()
{
    // No file exists at path(): reading must treat the diary as empty and must not report an
    // error.
    const TIniFile ini(path());
    QCOMPARE(sections(ini), QStringList());
    QVERIFY(!ini.SectionExists(kDate));
    // The default comes back trimmed like a stored value. " " reads as an empty string, and "по
    // умолчанию  " loses its trailing blanks on the next line.
    QCOMPARE(ini.ReadString(kDate, "Описание", " "), QString());
    QCOMPARE(ini.ReadString(kDate, "Описание", "по умолчанию  "), "по умолчанию");
    // Reading only: none of the calls above may create the file.
    QVERIFY(!QFile::exists(path()));
}

void TestIniFile::firstSaveWritesTheEntryInWindows1251()
{
    // The first write to a missing file creates it. Each later write adds a key under the one
    // header.
    TIniFile ini(path());
    const QStringList values = {"Поздно ночью", "Страх",       "Шёл по мосту",
                                "Мост, река",   "К переменам", "3"};
    for (int i = 0; i < kKeys.size(); ++i)
        ini.WriteString(kDate, kKeys[i], values[i]);

    // Exact bytes: one header, keys in the order they were written, CR LF breaks, no quoting of
    // plain values, and Cyrillic text stored through the cp1251 helper.
    QCOMPARE(readBytes(path()), cp1251("[11.12.2026]\r\nСон был=Поздно ночью\r\nОщущения=Страх\r\n"
                                       "Описание=Шёл по мосту\r\nВиденное=Мост, река\r\n"
                                       "Трактовка=К переменам\r\nСтепень ОС=3\r\n"));
    QVERIFY(ini.SectionExists(kDate));
    QCOMPARE(sections(ini), QStringList{kDate});
}

void TestIniFile::sectionsKeepTheirOrder()
{
    // Dates are written out of calendar order on purpose.
    TIniFile ini(path());
    for (const QString date : {"03.12.2026", "01.12.2026", "02.12.2026"})
        ini.WriteString(date, "Описание", date);
    // Sections are listed in file order, which here is first-written order and not sorted: 03
    // comes before 01.
    QCOMPARE(sections(ini), (QStringList{"03.12.2026", "01.12.2026", "02.12.2026"}));
}

void TestIniFile::replacingKeepsPlaceAndSpelling()
{
    // The existing key is spelled in capitals with blanks around "=", so the test shows that
    // matching ignores letter case and that the line's own layout is kept.
    writeBytes(path(), cp1251("[01.12.2026]\r\nОПИСАНИЕ = Лес\r\nСтепень ОС=1\r\n"
                              "[02.12.2026]\r\nОписание=Море\r\n"));
    TIniFile ini(path());
    ini.WriteString("01.12.2026", "Описание", "Поле");
    ini.WriteString("01.12.2026", "Трактовка", "К покою");
    // The replaced value keeps "ОПИСАНИЕ = ". The new key Трактовка goes at the end of its own
    // section, before the next header, not at the end of the file.
    QCOMPARE(readBytes(path()), cp1251("[01.12.2026]\r\nОПИСАНИЕ = Поле\r\nСтепень ОС=1\r\n"
                                       "Трактовка=К покою\r\n[02.12.2026]\r\nОписание=Море\r\n"));
    // Neither write adds a header, since both dates already had one.
    QCOMPARE(sections(ini), (QStringList{"01.12.2026", "02.12.2026"}));
}

void TestIniFile::eraseRemovesOnlyThatSection()
{
    // The comment before the first header belongs to no section. The blank line after Лес belongs
    // to 01.12.2026.
    const QByteArray first = cp1251("; мои сны\r\n[01.12.2026]\r\nОписание=Лес\r\n\r\n");
    // The trailing comment "; о море" lies between 02.12.2026 and the next header, so erasing
    // 02.12.2026 must take it too.
    const QByteArray middle = cp1251("[02.12.2026]\r\nОписание=Море\r\n; о море\r\n");
    // The last section has no final line break, so erasing it must work up to the end of the file.
    const QByteArray last = cp1251("[03.12.2026]\r\nОписание=Горы");
    writeBytes(path(), first + middle + last);
    TIniFile ini(path());

    ini.EraseSection("02.12.2026");
    // Erasing the middle section removes its header and everything up to the next header and
    // touches no byte on either side.
    QCOMPARE(readBytes(path()), first + last);
    QCOMPARE(sections(ini), (QStringList{"01.12.2026", "03.12.2026"}));

    ini.EraseSection("03.12.2026");
    // Erasing the last section leaves the first section's bytes, its blank line included.
    QCOMPARE(readBytes(path()), first);
    ini.EraseSection("01.12.2026");
    // Erasing 01.12.2026 takes its key and blank line as well, leaving only the comment that stood
    // before any header.
    QCOMPARE(readBytes(path()), cp1251("; мои сны\r\n"));
}

void TestIniFile::sectionWithoutKeysIsListedButAbsent()
{
    // As the checks below require, keyless.vnx holds four headers: 01 with no lines, 02 with a
    // key, 03 with only a comment, and 04 with a comment that contains "=".
    writeBytes(path(), fixture("keyless.vnx"));
    const TIniFile ini(path());
    // Every header is listed, whether or not it holds keys.
    QCOMPARE(sections(ini), (QStringList{"01.12.2026", "02.12.2026", "03.12.2026", "04.12.2026"}));
    // SectionExists is true only for a section with at least one key line, unlike ReadSections.
    QVERIFY(!ini.SectionExists("01.12.2026"));
    QVERIFY(ini.SectionExists("02.12.2026"));
    QVERIFY(!ini.SectionExists("03.12.2026")); // a comment is not a key
    QVERIFY(!ini.SectionExists("04.12.2026")); // even when it holds "="
    // The comment line in 04.12.2026 is not read as a key named "; Описание", so the default comes
    // back, trimmed to empty.
    QCOMPARE(ini.ReadString("04.12.2026", "; Описание", " "), QString());

    // Saving into a header without keys puts the key right under it.
    TIniFile(path()).WriteString("01.12.2026", "Описание", "Дом");
    // The key goes directly under the keyless header, so the next header 02.12.2026 follows it at
    // once.
    QVERIFY(readBytes(path()).startsWith(cp1251("[01.12.2026]\r\nОписание=Дом\r\n[02.12.2026]")));

    // A line "=x" names no key; a batch's text is read the same way.
    writeBytes(path(), fixture("keyless.vnx") + "[05.12.2026]\r\n=x\r\n");
    // The appended 05.12.2026 section holds only "=x", a line with an empty name, so it must not
    // count as a key.
    TIniFile again(path());
    QVERIFY(!again.SectionExists("05.12.2026"));
    // Inside the batch the text is held in memory. This batch is never committed, so nothing
    // reaches the disk. The checks below show that the in-memory text is read with the same rules
    // as the file.
    TIniFile::Batch batch(again);
    again.WriteString("02.12.2026", "Описание", "Сад");
    for (const char *date : {"01.12.2026", "03.12.2026", "04.12.2026", "05.12.2026"})
        QVERIFY2(!again.SectionExists(date), date);
    QVERIFY(again.SectionExists("02.12.2026"));
    // An empty key name finds nothing, not even the "=x" line, so the default comes back.
    QCOMPARE(again.ReadString("05.12.2026", "", " "), QString());
}

// Values chosen to collide with the file's own syntax: line breaks of each kind, blanks at the
// ends, quotes, "=", brackets, ";", backslashes, look-alike escapes, control characters,
// characters that Windows-1251 lacks, and the mark byte itself.
void TestIniFile::valuesReadBackExactly_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << QString();
    QTest::newRow("lines CR LF") << QString("первая строка\r\nвторая\r\n\r\nчетвёртая");
    QTest::newRow("lines LF") << QString("раз\nдва\n");
    QTest::newRow("lines CR") << QString("раз\rдва");
    QTest::newRow("only a break") << QString("\r\n");
    QTest::newRow("blanks at the ends") << QString("  с пробелами \t");
    QTest::newRow("only a space") << QString(" ");
    QTest::newRow("quoted") << QString("\"в кавычках\"");
    QTest::newRow("one quote") << QString("\"");
    QTest::newRow("single quotes") << QString("'в кавычках'");
    QTest::newRow("two quotes of each kind") << QString("\"'");
    QTest::newRow("tabs inside") << QString("раз\tдва\t\tтри");
    QTest::newRow("line break and a blank at the end") << QString("раз\r\nдва ");
    QTest::newRow("line break and quotes at the ends") << QString("\"раз\r\nдва\"");
    // 0x98 is the byte that starts the escaped form in this store (see typedToStored_data), so a
    // value that begins with it must not be taken for an escaped one.
    QTest::newRow("byte of the escape mark") << QString(QChar(0x98)) + "x";
    QTest::newRow("C1 control characters") << QString(QChar(0x85)) + QChar(0x9F);
    QTest::newRow("quotes inside") << QString("он сказал \"стой\" и ушёл");
    QTest::newRow("backslashes") << QString("C:\\сны\\new\\\\");
    QTest::newRow("escape look-alikes") << QString("\"\\u{41}\\r\\n\"");
    QTest::newRow("equals and brackets") << QString("[не раздел]=a=b[");
    QTest::newRow("header look-alike lines") << QString("x\r\n[01.12.2026]\r\nОписание=чужое");
    QTest::newRow("comment look-alike") << QString("; не комментарий");
    QTest::newRow("emoji") << QString("луна 🌙 и звёзды ✨");
    QTest::newRow("other scripts") << QString("夢 ονειρο חלום");
    QTest::newRow("control characters") << QString(QStringLiteral("a\x01\tb\x1a")) + QChar(0) + "c";
    // A lone high surrogate is not valid UTF-16, but it must still come back unchanged.
    QTest::newRow("lone surrogate") << QString(QChar(0xD83C)) + "x";
    QTest::newRow("top of the range") << QString::fromUcs4(U"\U0010FFFD") + "x";
    QTest::newRow("escape look-alikes with a line break")
        << QString("\u0098\\u{a}\r\n") + QString::fromUcs4(U"\U0001F319");
    // 200,000 repeats of a 13-character phrase: a value of 2,600,000 characters that is still a
    // single line.
    QTest::newRow("megabytes") << QString("Длинный сон. ").repeated(200'000);
}

void TestIniFile::valuesReadBackExactly()
{
    QFETCH(QString, value);
    TIniFile ini(path());
    // Neighbours before and after the tested value show that no value leaks into, or hides, the
    // keys around it.
    ini.WriteString(kDate, "Сон был", "до");
    ini.WriteString(kDate, "Описание", value);
    ini.WriteString(kDate, "Трактовка", "после");

    QCOMPARE(ini.ReadString(kDate, "Описание", " "), value);
    QCOMPARE(ini.ReadString(kDate, "Сон был", " "), "до");
    QCOMPARE(ini.ReadString(kDate, "Трактовка", " "), "после");
    // However the value looks, it must not create a new header.
    QCOMPARE(sections(ini), QStringList{kDate});
    // Four CR LF pairs for three keys and a header means the value's own breaks never reach the
    // file raw. "\r\n" as a value would otherwise add a fifth.
    QCOMPARE(readBytes(path()).count("\r\n"),
             4); // one header and three key lines, whatever the value
}

// The table in the README, row by row: what is typed, and the bytes after "=" in a
// Windows-1251 diary.
void TestIniFile::typedToStored_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("stored");
    // The escape mark: a value whose bytes start with 0x98 is stored with backslash escapes after
    // it.
    const QByteArray mark("\x98");
    QTest::newRow("Cyrillic") << QString("Видел белую лошадь, ёлку и №5")
                              << cp1251("Видел белую лошадь, ёлку и №5");
    QTest::newRow("quotes inside")
        << QString("Видел лошадь, \"белую\"") << cp1251("Видел лошадь, \"белую\"");
    QTest::newRow("backslashes") << QString("C:\\new\\сны") << cp1251("C:\\new\\сны");
    QTest::newRow("punctuation") << QString("a = b; [c] e\\f") << cp1251("a = b; [c] e\\f");
    // A quote at one end only is stored bare. Quotes are added when a value starts or ends with a
    // blank, or starts and ends with a quote, because reading removes one enclosing pair and trims
    // blanks.
    QTest::newRow("quote at one end") << QString("\"начало") << cp1251("\"начало");
    // A single quote character is not a pair, so it is stored as it is.
    QTest::newRow("one quote") << QString("\"") << QByteArray("\"");
    QTest::newRow("tab inside") << QString("раз\tдва") << cp1251("раз\tдва");
    QTest::newRow("digit") << QString("10") << QByteArray("10");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("blank at the start and a backslash")
        << QString(" см. C:\\сны") << cp1251("\" см. C:\\сны\"");
    QTest::newRow("blanks at both ends") << QString(" с пробелом ") << cp1251("\" с пробелом \"");
    QTest::newRow("tab at the end") << QString("с табуляцией\t") << cp1251("\"с табуляцией\t\"");
    QTest::newRow("only a space") << QString(" ") << QByteArray("\" \"");
    // A value already in quotes gains a second pair, so that dropping one pair on reading gives
    // back the typed quotes.
    QTest::newRow("in double quotes") << QString("\"в кавычках\"") << cp1251("\"\"в кавычках\"\"");
    QTest::newRow("in single quotes") << QString("'в кавычках'") << cp1251("\"'в кавычках'\"");
    // A line break switches to the escaped form: the mark, then \r and \n written as backslash
    // sequences.
    QTest::newRow("two lines") << QString("Лес\r\nРека") << mark + cp1251("Лес\\r\\nРека");
    QTest::newRow("two lines and a backslash")
        << QString("C:\\сны\r\nвсе") << mark + cp1251("C:\\\\сны\\r\\nвсе");
    QTest::newRow("emoji") << QString("луна 🌙") << mark + cp1251("луна \\u{1F319}");
    QTest::newRow("two lines, a blank at the end")
        << QString("Лес\r\nРека ") << '"' + mark + cp1251("Лес\\r\\nРека \"");
    QTest::newRow("line feed alone") << QString("Лес\nРека") << mark + cp1251("Лес\\nРека");
    QTest::newRow("control character, quotes at the ends")
        << QString("\"a\x01\"") << QByteArray("\"\"a\x01\"\"");
    // Control characters inside a value that needs neither quoting nor escaping stay as raw bytes.
    QTest::newRow("control characters inside")
        << QString("a\x01b\x7F\fc\vd") << QByteArray("a\x01b\x7F\fc\vd");
    // A vertical tab counts as a blank at the ends, so it gets quotes just as a space would.
    QTest::newRow("vertical tab at the end") << QString("сон\v") << cp1251("\"сон\v\"");
    QTest::newRow("vertical tab at the start") << QString("\vсон") << cp1251("\"\vсон\"");
    QTest::newRow("a line break and a control character")
        << QString("a\x01\nb") << mark + QByteArray("a\\u{1}\\nb");
    QTest::newRow("the byte of the mark") << QString("\u0098x") << mark + QByteArray("\\u{98}x");
}

void TestIniFile::typedToStored()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, stored);
    TIniFile ini(path());
    ini.WriteString(kDate, "Описание", typed);
    // The whole file is checked, so neither extra bytes nor a BOM may appear.
    QCOMPARE(readBytes(path()), cp1251("[11.12.2026]\r\nОписание=") + stored + "\r\n");
    // Read through a new TIniFile, so the value comes from the file and not from the writer's
    // memory.
    QCOMPARE(TIniFile(path()).ReadString(kDate, "Описание", " "), typed);
}

void TestIniFile::windows1251UpperHalf_data()
{
    // The code page's upper half, from 0x80; 0x98 is left unassigned.
    const QString table = QStringLiteral("ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—\uFFFF™љ›њќћџ"
                                         "\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї"
                                         "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
                                         "абвгдежзийклмнопрстуфхцчшщъыьэюя");
    // Guards against a miscounted literal: there must be exactly one entry for each byte from 0x80
    // to 0xFF.
    QCOMPARE(table.size(), 128);
    QTest::addColumn<char>("byte");
    QTest::addColumn<QString>("character");
    for (int b = 0x80; b <= 0xFF; ++b) {
        // 0xFFFF stands in the table for the unassigned 0x98, which gets no row.
        if (table[b - 0x80] != QChar(0xFFFF))
            QTest::addRow("0x%X", b) << char(b) << QString(table[b - 0x80]);
    }
}

void TestIniFile::windows1251UpperHalf()
{
    QFETCH(char, byte);
    QFETCH(QString, character);
    // Between letters, so that no character stands at an end of the value or the name.
    writeBytes(path(), QByteArray("[a") + byte + "b]\r\nx=a" + byte + "b\r\n");
    TIniFile ini(path());
    // A header byte is decoded into the section name, and the value byte into the value.
    QCOMPARE(sections(ini), QStringList{"a" + character + "b"});
    QCOMPARE(ini.ReadString("a" + character + "b", "x", " "), "a" + character + "b");

    // Erasing leaves an empty file, so the next write produces a file made only of the new
    // section.
    ini.EraseSection("a" + character + "b");
    ini.WriteString("1" + character + "1", "x" + character + "y", "2" + character + "2");
    // Section name, key and value each hold the character as its single Windows-1251 byte, with no
    // escaping or quoting.
    QCOMPARE(readBytes(path()),
             QByteArray("[1") + byte + "1]\r\nx" + byte + "y=2" + byte + "2\r\n");
}

void TestIniFile::randomValuesReadBackExactly()
{
    // The characters that break naive diary files, drawn at random into values of random length.
    const QStringList alphabet = {"\r",
                                  "\n",
                                  "\r\n",
                                  " ",
                                  "\t",
                                  "\"",
                                  "\\",
                                  "=",
                                  "[",
                                  "]",
                                  ";",
                                  "u",
                                  "{",
                                  "}",
                                  "\\u{",
                                  "Ё",
                                  "я",
                                  "a",
                                  "7",
                                  "😀",
                                  "夢",
                                  "€",
                                  QString(QChar(0)),
                                  "\x1a",
                                  "\xA0"};
    // A new seed on every run, logged so that a failing sequence can be replayed by fixing the
    // seed here.
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo() << "seed" << seed;
    QRandomGenerator random(seed);
    TIniFile ini(path());
    QMap<QString, QString> written;
    // After each write, every pair written so far is read back. A write that damages another entry
    // then fails at once, with the round that did it.
    for (int round = 0; round < 300; ++round) {
        QString value;
        // Length 0 is possible, so empty values are written too.
        const int length = random.bounded(0, 40);
        for (int i = 0; i < length; ++i)
            value += alphabet.at(random.bounded(qsizetype(alphabet.size())));
        // The keys and the dates 1 to 4 give at most 24 pairs, so later rounds often overwrite
        // values written earlier.
        const QString key = kKeys.at(random.bounded(qsizetype(kKeys.size())));
        const QString date = QStringLiteral("%1.12.2026").arg(random.bounded(1, 5));
        ini.WriteString(date, key, value);
        // "|" appears in no date and in no kKeys name, so the split below gets back exactly the
        // two parts.
        written[date + '|' + key] = value;
        for (auto it = written.cbegin(); it != written.cend(); ++it) {
            const QStringList where = it.key().split('|');
            // " " as the default reads as empty, so a missing key would match only an empty
            // expected value.
            QCOMPARE(ini.ReadString(where[0], where[1], " "), it.value());
        }
    }
}

void TestIniFile::valuesOfEarlierDiaries_data()
{
    // What follows "=" in a diary kept by the earlier Windows version, and what its platform
    // read there: blanks trimmed, then one pair of enclosing quotes dropped, nothing else.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("read");
    QTest::newRow("double quotes") << cp1251("\"в кавычках\"") << QString("в кавычках");
    QTest::newRow("single quotes") << cp1251("'в кавычках'") << QString("в кавычках");
    QTest::newRow("quotes that differ") << cp1251("\"в кавычках'") << QString("\"в кавычках'");
    QTest::newRow("quoted backslashes") << cp1251("\"C:\\new\\сны\"") << QString("C:\\new\\сны");
    // Two quotes alone are one pair around nothing, so the value reads as empty.
    QTest::newRow("only quotes") << QByteArray("\"\"") << QString();
    QTest::newRow("one quote") << QByteArray("'") << QString("'");
    // Only one pair is dropped, so the inner quotes remain.
    QTest::newRow("one pair dropped") << cp1251("\"\"двойные\"\"") << QString("\"двойные\"");
    QTest::newRow("blanks trimmed") << cp1251(" \t с пробелами\t ") << QString("с пробелами");
    // Blanks outside the quotes are trimmed first, then the quotes are dropped, so the blanks
    // inside survive.
    QTest::newRow("blanks kept by quotes") << cp1251(" \"  внутри \" ") << QString("  внутри ");
    QTest::newRow("escapes of an earlier Linux release stay text")
        << cp1251("\"Шёл\\r\\nдождь \\u{1F319}\\\\\"") << QString("Шёл\\r\\nдождь \\u{1F319}\\\\");
    QTest::newRow("vertical tabs trimmed") << cp1251("\v сон\t\v") << QString("сон");
    QTest::newRow("vertical tab kept by quotes") << cp1251("\"\vсон\"") << QString("\vсон");
    QTest::newRow("control characters inside")
        << QByteArray("a\x01b\x7F\fc") << QString("a\x01b\x7F\fc");
    // A value that begins with the byte of the escaped form but is not escaped throughout was
    // typed into the Windows version: it reads as there, the byte included.
    const QString mark(QChar(0x98));
    QTest::newRow("the mark before a path") << QByteArray("\x98"
                                                          "C:\\new\\x")
                                            << mark + "C:\\new\\x";
    // A lone trailing backslash is not a full escape, so the whole value is read as text, mark
    // included.
    QTest::newRow("the mark, a backslash at the end") << QByteArray("\x98"
                                                                    "a\\")
                                                      << mark + "a\\";
    QTest::newRow("the mark, code point not hexadecimal") << QByteArray("\x98"
                                                                        "a\\u{zz}")
                                                          << mark + "a\\u{zz}";
    QTest::newRow("the mark, an unknown escape") << QByteArray("\x98"
                                                               "a\\q\\n")
                                                 << mark + "a\\q\\n";
    QTest::newRow("the mark, a code point never closed") << QByteArray("\x98"
                                                                       "\\u{41") +
                                                                QByteArray(2000, 'x')
                                                         << mark + "\\u{41" + QString(2000, u'x');
    // Seven digits are more than a code point in braces may hold here, so the value stays text.
    QTest::newRow("the mark, seven digits") << QByteArray("\x98"
                                                          "\\u{0000041}")
                                            << mark + "\\u{0000041}";
    // 110000 is above the last Unicode code point, so the value stays text.
    QTest::newRow("the mark, beyond Unicode") << QByteArray("\x98"
                                                            "\\u{110000}")
                                              << mark + "\\u{110000}";
}

void TestIniFile::valuesOfEarlierDiaries()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, read);
    // The value sits in the only key line, ending in CR LF, with no BOM.
    const QByteArray file = "[a]\r\nx=" + stored + "\r\n";
    writeBytes(path(), file);
    TIniFile ini(path());
    QCOMPARE(ini.ReadString("a", "x", " "), read);
    // Saving the entry again keeps what was read: the value is not changed, so neither is the file.
    ini.WriteString("a", "x", read);
    // The stored forms differ from what a new write would produce: "'в кавычках'" would now be
    // stored unquoted. Identical bytes therefore show that a write whose value reads the same
    // changes nothing.
    QCOMPARE(readBytes(path()), file);
}

void TestIniFile::names_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("listed");  // as the date list shows it
    // Refusal prefixes: "Дата записи" for a section name, "Имя поля" for a key name, and
    // "Недопустимое имя поля" for keys that hold "=" or look like a comment or header.
    QTest::addColumn<QString>("refusal"); // how the message starts; empty when the name is kept
    const QString memo = "Описание";
    const QString date = "Дата записи";
    const QString field = "Имя поля";
    QTest::newRow("date") << "11.12.2026" << memo << "11.12.2026" << QString();
    QTest::newRow("any text") << "вчера, после бессонницы" << memo << "вчера, после бессонницы"
                              << QString();
    QTest::newRow("closing bracket") << "a]b]" << memo << "a]b]" << QString();
    QTest::newRow("opening bracket") << "[x" << memo << "[x" << QString();
    QTest::newRow("equals and semicolon") << ";x=y" << memo << ";x=y" << QString();
    QTest::newRow("inner blanks") << "11 12  2026" << memo << "11 12  2026" << QString();
    // Saved as typed; the blanks at the ends of a header are not part of the name it gives.
    QTest::newRow("leading blank") << " 11.12.2026" << memo << "11.12.2026" << QString();
    QTest::newRow("trailing blanks") << "11.12.2026  " << memo << "11.12.2026" << QString();
    QTest::newRow("key with inner blank") << "11.12.2026"
                                          << "Степень ОС"
                                          << "11.12.2026" << QString();
    // Empty or blank-only names are refused, since a trimmed header would name nothing.
    QTest::newRow("empty") << QString() << memo << QString() << date;
    QTest::newRow("only blanks") << "   " << memo << QString() << date;
    QTest::newRow("line break") << "11.12\n2026" << memo << QString() << date;
    // A tab at the end is refused, while a trailing space is accepted and trimmed away.
    QTest::newRow("tab at the end") << "11.12.2026\t" << memo << QString() << date;
    QTest::newRow("control character") << "11.12\x01" << memo << QString() << date;
    QTest::newRow("delete character") << "11.12\x7F" << memo << QString() << date;
    // An emoji is refused in a Windows-1251 diary; utf8DiaryHoldsAnyCharacter accepts one in a
    // UTF-8 diary.
    QTest::newRow("emoji") << "11.12.2026 🌙" << memo << QString() << date;
    QTest::newRow("empty key") << "11.12.2026" << QString() << QString() << field;
    // Blanks at the ends of a key are refused rather than trimmed, unlike section names.
    QTest::newRow("key with a leading blank") << "11.12.2026"
                                              << " Описание" << QString() << field;
    QTest::newRow("key with a trailing blank") << "11.12.2026"
                                               << "Описание " << QString() << field;
    QTest::newRow("key holding =") << "11.12.2026"
                                   << "Опи=сание" << QString() << "Недопустимое имя поля";
    QTest::newRow("key like a comment") << "11.12.2026"
                                        << ";Описание" << QString() << "Недопустимое имя поля";
    QTest::newRow("key like a header") << "11.12.2026"
                                       << "[Описание]" << QString() << "Недопустимое имя поля";
    QTest::newRow("key with a line break") << "11.12.2026"
                                           << "Опи\r\nсание" << QString() << field;
    QTest::newRow("key with an emoji") << "11.12.2026"
                                       << "Описание 🌙" << QString() << field;
}

void TestIniFile::names()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, listed);
    QFETCH(QString, refusal);
    // One existing entry, so the test shows that an accepted name adds a second header and a
    // refused one leaves the file unchanged.
    const QByteArray before = cp1251("[01.12.2026]\r\nОписание=Лес\r\n");
    writeBytes(path(), before);
    TIniFile ini(path());

    if (refusal.isEmpty()) {
        ini.WriteString(section, key, "Море");
        // The header is written exactly as typed, inside brackets, and appended after the existing
        // entry.
        QCOMPARE(readBytes(path()), before + cp1251("[" + section + "]\r\n" + key + "=Море\r\n"));
        QCOMPARE(sections(ini), (QStringList{"01.12.2026", listed}));
        QVERIFY(ini.SectionExists(section));
        // Both the typed and the listed spellings find the new section.
        QVERIFY(ini.SectionExists(listed));
        QCOMPARE(ini.ReadString(section, key, " "), "Море");
        QCOMPARE(ini.ReadString(listed, key, " "), "Море");
        QCOMPARE(ini.ReadString("01.12.2026", "Описание", " "), "Лес");
        ini.EraseSection(section);
        // Erasing through the typed spelling removes exactly the bytes added.
        QCOMPARE(readBytes(path()), before);
    } else {
        try {
            ini.WriteString(section, key, "Море");
            // Reached only when WriteString did not throw.
            QFAIL("the name was taken");
        } catch (const EIniFileException &e) {
            QVERIFY2(e.Message().startsWith(refusal), qPrintable(e.Message()));
        }
        // A refused write touches neither the file nor the section list.
        QCOMPARE(readBytes(path()), before);
        QCOMPARE(sections(ini), QStringList{"01.12.2026"});
    }
}

void TestIniFile::writesFindTheSectionAsNamed_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QByteArray>("written");
    // Letter case is ignored for Cyrillic too: ВЧЕРА finds Вчера.
    QTest::newRow("another letter case")
        << cp1251("[Вчера]\r\nx=1\r\n[завтра]\r\nx=1\r\n") << "ВЧЕРА"
        << cp1251("[Вчера]\r\nx=2\r\n[завтра]\r\nx=1\r\n");
    QTest::newRow("another letter case, Latin letters")
        << cp1251("[Night]\r\nx=1\r\n[day]\r\nx=1\r\n") << "NIGHT"
        << cp1251("[Night]\r\nx=2\r\n[day]\r\nx=1\r\n");
    // Matching compares whole names: "night 1" finds the Latin Night 1 and not Ночь 1.
    QTest::newRow("Latin and Cyrillic letters")
        << cp1251("[Ночь 1]\r\nx=1\r\n[Night 1]\r\nx=1\r\n") << "night 1"
        << cp1251("[Ночь 1]\r\nx=1\r\n[Night 1]\r\nx=2\r\n");
    // No prefix match: 01.12.2026 must pass over "01.12.2026 (2)" and find its own header.
    QTest::newRow("a header that begins with the date")
        << cp1251("[01.12.2026 (2)]\r\nx=1\r\n[01.12.2026]\r\nx=1\r\n") << "01.12.2026"
        << cp1251("[01.12.2026 (2)]\r\nx=1\r\n[01.12.2026]\r\nx=2\r\n");
    QTest::newRow("a letter beyond ASCII that is the same, letter case aside")
        << QByteArray("\xEF\xBB\xBF[1\xE2\x84\xAA]\r\nx=1\r\n[1j]\r\nx=1\r\n") << "1k"
        << QByteArray("\xEF\xBB\xBF[1\xE2\x84\xAA]\r\nx=2\r\n[1j]\r\nx=1\r\n");
    // The name asked for is trimmed too, so " 01.12.2026" finds the header without the blank.
    QTest::newRow("a blank before the date")
        << cp1251("[01.12.2026]\r\nx=1\r\n[02.12.2026]\r\nx=1\r\n") << " 01.12.2026"
        << cp1251("[01.12.2026]\r\nx=2\r\n[02.12.2026]\r\nx=1\r\n");
    // The header's blanks, a space before the date and a tab after it, are not part of its name
    // and survive the write.
    QTest::newRow("blanks around the header's name")
        << cp1251("[ 01.12.2026\t]\r\nx=1\r\n[02.12.2026]\r\nx=1\r\n") << "01.12.2026"
        << cp1251("[ 01.12.2026\t]\r\nx=2\r\n[02.12.2026]\r\nx=1\r\n");
}

void TestIniFile::writesFindTheSectionAsNamed()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QByteArray, written);
    writeBytes(path(), before);
    QVERIFY(TIniFile(path()).SectionExists(section)); // a first look, which keeps no text
    TIniFile ini(path());
    // Only the matching header's key changes; all other bytes stay as they were.
    ini.WriteString(section, "x", "2");
    QCOMPARE(readBytes(path()), written);
    // Two sections still, so the write found the old header and did not add a new one.
    QCOMPARE(sections(ini).size(), 2);
    ini.EraseSection(section);
    // The erase uses the same matching, so one section is left and the name no longer finds
    // anything.
    QCOMPARE(sections(ini).size(), 1);
    QVERIFY(!ini.SectionExists(section));
}

// ^Z at the very end of a file is an old editor's end mark, not text: a value that ends in it is
// never left at the end of the file.
void TestIniFile::aValueEndingInCtrlZReadsBackWhole_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("the last line without a line break")
        << QByteArray("[01.12.2026]\r\nk=old") << QByteArray("[01.12.2026]\r\nk=new\x1A\r\n");
    QTest::newRow("the last line before an end mark")
        << QByteArray("[01.12.2026]\r\nk=old\x1A")
        << QByteArray("[01.12.2026]\r\nk=new\x1A\r\n\x1A");
    QTest::newRow("a line with its line break")
        << QByteArray("[01.12.2026]\r\nk=old\r\n") << QByteArray("[01.12.2026]\r\nk=new\x1A\r\n");
}

void TestIniFile::aValueEndingInCtrlZReadsBackWhole()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    writeBytes(path(), before);
    // Each step uses a new TIniFile, so the value is read back from the file alone.
    TIniFile(path()).WriteString("01.12.2026", "k", "new\x1A");
    QCOMPARE(readBytes(path()), after);
    QCOMPARE(TIniFile(path()).ReadString("01.12.2026", "k", " "), "new\x1A");
}

void TestIniFile::foreignContentSurvivesByteForByte()
{
    // foreign_content.expected.vnx holds the exact bytes expected after the writes below.
    writeBytes(path(), fixture("foreign_content.vnx"));
    TIniFile ini(path());
    QCOMPARE(sections(ini), (QStringList{"01.12.2026", "02.12.2026"}));
    // Read before any write, which shows the fixture parses despite its other content.
    QCOMPARE(ini.ReadString("01.12.2026", "Описание", " "), "Летал над рекой");

    ini.WriteString("01.12.2026", "Описание", "Плыл по морю");
    ini.WriteString("01.12.2026", "Трактовка", "к дороге");
    ini.WriteString("02.12.2026", "Описание", "Лес"); // already stored: nothing to change
    ini.EraseSection("05.12.2026");                   // not there: nothing to change
    QCOMPARE(readBytes(path()), fixture("foreign_content.expected.vnx"));
}

void TestIniFile::tolerantReading_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("section");
    QTest::newRow("LF only") << "lf_only.vnx"
                             << "01.12.2026";
    QTest::newRow("CR only") << "cr_only.vnx"
                             << "01.12.2026";
    QTest::newRow("no final line break") << "no_final_break.vnx"
                                         << "01.12.2026";
    QTest::newRow("^Z at the end") << "ctrl_z.vnx"
                                   << "01.12.2026";
    QTest::newRow("two ^Z at the end") << "ctrl_z_twice.vnx"
                                       << "01.12.2026";
    QTest::newRow("UTF-8 with BOM") << "utf8_bom.vnx"
                                    << "01.12.2026";
    QTest::newRow("blanks around names") << "blanks.vnx"
                                         << "01.12.2026";
    // Blanks around the asked name are trimmed before matching, so this row reads the same
    // section.
    QTest::newRow("blanks around the date asked for") << "blanks.vnx"
                                                      << " 01.12.2026 ";
    QTest::newRow("letter case") << "letter_case.vnx"
                                 << "дата НОЧЬЮ";
    // The single-section check holds here too, so headers that differ only in letter case are
    // listed once.
    QTest::newRow("sections differing in letter case") << "letter_case_twice.vnx"
                                                       << "вчера";
}

void TestIniFile::tolerantReading()
{
    QFETCH(QString, file);
    QFETCH(QString, section);
    writeBytes(path(), fixture(file));
    const TIniFile ini(path());
    // Every fixture here holds exactly one listed section.
    QCOMPARE(sections(ini).size(), 1);
    QVERIFY(ini.SectionExists(section));
    QCOMPARE(ini.ReadString(section, "Сон был", " "), "Поздно ночью");
    // The key is asked for in capitals, so key matching also ignores letter case.
    QCOMPARE(ini.ReadString(section, "ОПИСАНИЕ", " "), "Лес");
}

void TestIniFile::wholeDiaryReadsAsEntryByEntry_data()
{
    QTest::addColumn<QByteArray>("diary");
    // A null diary means no file is written at all.
    QTest::newRow("no file") << QByteArray();
    for (const char *file :
         {"lf_only.vnx", "cr_only.vnx", "no_final_break.vnx", "ctrl_z.vnx", "utf8_bom.vnx",
          "blanks.vnx", "letter_case.vnx", "keyless.vnx", "foreign_content.vnx"})
        QTest::newRow(file) << fixture(file);
    QTest::newRow("names twice, in another case")
        << cp1251("[Ночь]\r\nОписание=первая\r\n[НОЧЬ]\r\nОписание=вторая\r\n"
                  "[01.12.2026]\r\nописание=третья\r\n[01.12.2026]\r\nСон был=четвёртая\r\n");
    QTest::newRow("quoted, escaped, missing and repeated keys")
        << cp1251("[1]\r\nОписание=\"Лес\\r\\nРека\"\r\nописание=второй\r\n"
                  "Трактовка=\" с пробелом \"\r\nчужой=x\r\n");
}

// Going through the whole diary at once sees what reading it entry by entry sees.
void TestIniFile::wholeDiaryReadsAsEntryByEntry()
{
    QFETCH(QByteArray, diary);
    if (!diary.isNull())
        writeBytes(path(), diary);
    const TIniFile ini(path());
    QStringList expected;
    // The reference: each listed section that has keys, followed by its kKeys values read one at a
    // time.
    for (const QString &section : sections(ini)) {
        if (!ini.SectionExists(section))
            continue;
        expected << section;
        for (const QString &key : kKeys)
            expected << ini.ReadString(section, key, " ");
    }
    QStringList got;
    // The callback gets each entry's name and its values in kKeys order; keyless sections are not
    // visited.
    ini.ReadEntries(kKeys, [&](const QString &section, const QStringList &values) {
        got << section << values;
    });
    QCOMPARE(got, expected);
}

// Entries read in the caller's order see what reading them one by one in that order sees: here
// last first, with places that are no entry's passed over.
void TestIniFile::entriesInAnOrderOfTheirOwn()
{
    QFETCH(QByteArray, diary);
    if (!diary.isNull())
        writeBytes(path(), diary);
    const TIniFile ini(path());
    QStringList all;
    // With no keys asked, this collects just the entry names in file order.
    ini.ReadEntries({}, [&](const QString &section, const QStringList &) { all << section; });
    // Two places that name no entry, then every index in reverse. With three entries this gives
    // {3, -1, 2, 1, 0}.
    QList<qsizetype> places{all.size(), -1};
    for (qsizetype i = all.size() - 1; i >= 0; --i)
        places << i;
    QStringList expected;
    for (const qsizetype i : places) {
        // The same skip that ReadEntriesInOrder must make for places outside the range.
        if (i < 0 || i >= all.size())
            continue;
        expected << all[i];
        for (const QString &key : kKeys)
            expected << ini.ReadString(all[i], key, " ");
    }
    QStringList offered;
    QStringList got;
    // The first callback receives the entry names and returns the order to visit them in. The
    // second receives each visited entry and returns whether to go on.
    ini.ReadEntriesInOrder(
        kKeys,
        [&](const QStringList &sections) {
            offered = sections;
            return places;
        },
        [&](const QString &section, const QStringList &values) {
            got << section << values;
            return true;
        });
    // The names offered for ordering are the same list that ReadEntries yields.
    QCOMPARE(offered, all);
    QCOMPARE(got, expected);

    // Visiting stops when told to.
    qsizetype visits = 0;
    ini.ReadEntriesInOrder(
        kKeys, [&](const QStringList &) { return places; },
        [&](const QString &, const QStringList &) { return ++visits < 1; });
    // expected holds a name and six values for each entry, so it is non-empty exactly when an
    // entry exists. visits is then 1, otherwise 0.
    QCOMPARE(visits, qMin<qsizetype>(expected.size(), 1));
}

void TestIniFile::writingKeepsTheFilesConventions_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("expected");
    // The fixtures' shared content; %1 becomes the file's own line break.
    const QByteArray entry = "[01.12.2026]%1Сон был=Поздно ночью%1Описание=Лес%1";
    const auto lines = [&](const char *eol) { return QString(entry).arg(eol); };
    // The new section is appended using the break the file already uses.
    QTest::newRow("LF only") << "lf_only.vnx" << cp1251(lines("\n") + "[новая]\nx=1\n");
    QTest::newRow("CR only") << "cr_only.vnx" << cp1251(lines("\r") + "[новая]\rx=1\r");
    // A missing final break is added to the old last line before the new header.
    QTest::newRow("no final line break")
        << "no_final_break.vnx" << cp1251(lines("\r\n") + "[новая]\r\nx=1\r\n");
    // The end marks are moved to stay after the appended text.
    QTest::newRow("^Z stays last")
        << "ctrl_z.vnx" << cp1251(lines("\r\n") + "[новая]\r\nx=1\r\n\x1a");
    QTest::newRow("two ^Z stay last")
        << "ctrl_z_twice.vnx" << cp1251(lines("\r\n") + "[новая]\r\nx=1\r\n\x1a\x1a");
    // The BOM stays, and the new text is written as UTF-8.
    QTest::newRow("UTF-8 stays UTF-8")
        << "utf8_bom.vnx"
        << "\xEF\xBB\xBF" + (lines("\r\n") + "[новая]\r\nx=1\r\n").toUtf8();
}

void TestIniFile::utf8DiaryHoldsAnyCharacter()
{
    writeBytes(path(), fixture("utf8_bom.vnx"));
    TIniFile ini(path());
    const QString value = QStringLiteral("луна 🌙, 夢 и\r\nперевод строки");
    const QString lone = QString(QChar(0xDC00)) + "после половинки";
    // A lone low surrogate must come back unchanged from a UTF-8 diary.
    ini.WriteString("01.12.2026", "Виденное", lone);
    QCOMPARE(ini.ReadString("01.12.2026", "Виденное", " "), lone);
    ini.WriteString("01.12.2026", "Описание", value);
    // A section name with an emoji is accepted here; names refuses it in a Windows-1251 diary.
    ini.WriteString("луна 🌙", "Описание", "раздел с эмодзи");
    QCOMPARE(ini.ReadString("01.12.2026", "Описание", " "), value);
    QCOMPARE(ini.ReadString("луна 🌙", "Описание", " "), "раздел с эмодзи");
    QVERIFY(readBytes(path()).startsWith("\xEF\xBB\xBF"));
    // Only the line break is escaped: UTF-8 holds the rest. The same mark starts the escaped
    // form, a byte that cannot begin a UTF-8 character.
    const QByteArray stored = "\x98" + QString("луна 🌙, 夢 и\\r\\nперевод строки").toUtf8();
    // The stored value: the mark byte, then UTF-8 with only the line break written as \r\n.
    QVERIFY(readBytes(path()).contains(QString("Описание=").toUtf8() + stored + "\r\n"));
}

void TestIniFile::largeDiariesReadWhole_data()
{
    QTest::addColumn<QByteArray>("eol");
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("suffix");
    QTest::newRow("CR LF") << QByteArray("\r\n") << QByteArray() << QByteArray();
    QTest::newRow("LF") << QByteArray("\n") << QByteArray() << QByteArray();
    QTest::newRow("CR") << QByteArray("\r") << QByteArray() << QByteArray();
    QTest::newRow("UTF-8, ^Z") << QByteArray("\r\n") << QByteArray("\xEF\xBB\xBF")
                               << QByteArray("\x1a\x1a");
}

void TestIniFile::largeDiariesReadWhole()
{
    // Sections of every length, so that line breaks (a CR LF split in two included) fall on
    // every side of the places where the file is read in pieces.
    QFETCH(QByteArray, eol);
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, suffix);
    // Only the UTF-8 row has a prefix, its BOM, so a prefix selects UTF-8 encoding for the whole
    // file.
    const bool utf8 = !prefix.isEmpty();
    const auto bytes = [&](const QString &text) { return utf8 ? text.toUtf8() : cp1251(text); };
    QByteArray file = prefix;
    QStringList names;
    QList<QString> values;
    for (int i = 0; i < 700; ++i) {
        const QString name = QStringLiteral("%1 день").arg(i);
        // Brackets inside values are text; a header may stand after blanks.
        const QString value =
            QStringLiteral("сон [").repeated(1 + (i * 37) % 400) + QString::number(i);
        names.append(name);
        values.append(value);
        // Every fifth header begins with a space and a tab.
        const QString indent = i % 5 == 0 ? QStringLiteral(" \t") : QString();
        file += bytes(indent + "[" + name + "]") + eol + bytes("Описание=" + value) + eol;
        if (i % 7 == 0)
            file += eol; // blank lines between some entries
    }
    file.chop(eol.size()); // and no line break after the last one
    file += suffix;
    writeBytes(path(), file);

    const TIniFile ini(path());
    QCOMPARE(sections(ini), names);
    // Every one of the 700 sections is checked, not a sample.
    for (int i = 0; i < names.size(); i += 1) {
        QVERIFY(ini.SectionExists(names[i]));
        QCOMPARE(ini.ReadString(names[i], "Описание", " "), values[i]);
    }
}

void TestIniFile::lineBreakOnAReadBoundary_data()
{
    QTest::addColumn<QByteArray>("eol");
    QTest::newRow("CR LF split in two") << QByteArray("\r\n");
    QTest::newRow("lone CR last in a piece") << QByteArray("\r");
    QTest::newRow("LF last in a piece") << QByteArray("\n");
}

void TestIniFile::lineBreakOnAReadBoundary()
{
    // Reads go through the file in pieces of 256 KiB: here the first value's line break starts
    // on the last byte of the first piece.
    QFETCH(QByteArray, eol);
    const QByteArray head = "[a]" + eol + "x=";
    // For CR LF, head is "[a]\r\nx=", 7 bytes, so the value is 262,136 bytes. Head and value
    // together make 262,143 bytes, and the break's first byte sits at index 262,143, the last byte
    // of the first 256 KiB piece.
    const QByteArray value(256 * 1024 - 1 - head.size(), 'v');
    writeBytes(path(), head + value + eol + "[b]" + eol + "y=1" + eol);
    const TIniFile ini(path());
    QCOMPARE(sections(ini), (QStringList{"a", "b"}));
    // The value is all 'v', so Latin-1 gives back exactly the bytes written.
    QCOMPARE(ini.ReadString("a", "x", " ").toLatin1(), value);
    QCOMPARE(ini.ReadString("b", "y", " "), "1");
}

void TestIniFile::readsSeeEveryChangeMadeByOthers_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("another file put in its place") << "replace";
    QTest::newRow("rewritten in place, same size") << "rewrite";
    QTest::newRow("grown in place") << "append";
    QTest::newRow("removed") << "remove";
}

void TestIniFile::readsSeeEveryChangeMadeByOthers()
{
    QFETCH(QString, how);
    const QByteArray before = cp1251("[01.12.2026]\r\nОписание=Лес\r\n");
    const QByteArray after = cp1251("[01.12.2026]\r\nОписание=Дом\r\n");
    writeBytes(path(), before);
    // One reader is used before and after the change, so any state it kept from the first read
    // must not hide the change.
    const TIniFile ini(path());
    QCOMPARE(ini.ReadString("01.12.2026", "Описание", " "), "Лес");

    if (how == "replace") {
        const QString other = m_dir->filePath("other");
        writeBytes(other, after);
        // The path now names a different file with new content.
        QVERIFY(QFile::remove(path()) && QFile::rename(other, path()));
    } else if (how == "rewrite") {
        // Same size, and the same times too, as a quick second write can leave them.
        struct stat st {
        };
        // The times are taken before the rewrite, so they can be put back afterwards.
        QCOMPARE(::stat(QFile::encodeName(path()).constData(), &st), 0);
        writeBytes(path(), after);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        // Size and times now match the first version and only the content differs, so the reader
        // must look beyond size and modification time.
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path()).constData(), times, 0), 0);
    } else if (how == "append") {
        QFile file(path());
        QVERIFY(file.open(QIODevice::Append));
        // The file grows by a whole new section while the reader holds on to the old state.
        file.write(cp1251("[02.12.2026]\r\nОписание=Море\r\n"));
    } else {
        QVERIFY(QFile::remove(path()));
    }

    QStringList dates;
    ini.ReadSections(dates);
    if (how == "remove") {
        // A removed file reads as an empty diary, as a missing one does.
        QCOMPARE(dates, QStringList());
        QVERIFY(!ini.SectionExists("01.12.2026"));
    } else if (how == "append") {
        QCOMPARE(dates, (QStringList{"01.12.2026", "02.12.2026"}));
    } else {
        // The replace and rewrite rows both expect the new value.
        QCOMPARE(ini.ReadString("01.12.2026", "Описание", " "), "Дом");
    }
}

void TestIniFile::writingKeepsTheFilesConventions()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, expected);
    writeBytes(path(), fixture(file));
    // A new section is appended, so the checks look at how the file's break style, end marks and
    // encoding carry over.
    TIniFile(path()).WriteString("новая", "x", "1");
    QCOMPARE(readBytes(path()), expected);
}

void TestIniFile::batchSavesWhatSeparateWritesSave_data()
{
    QTest::addColumn<QByteArray>("before"); // null for a diary not yet made
    QTest::addColumn<Steps>("steps");

    // A multi-line value, blanks and quotes at the ends, and an empty value, so the batch also has
    // to quote and escape.
    const QStringList entry = {"Поздно ночью",       "Страх", "Шёл по мосту\r\nи мост стал лодкой",
                               "  Мост, \"река\"  ", "",      "3"};
    QTest::newRow("first entry of a new diary") << QByteArray() << wholeEntry(kDate, entry);
    QTest::newRow("new entry after others, LF only")
        << fixture("lf_only.vnx") << wholeEntry(kDate, entry);
    QTest::newRow("new entry after a last line without its break")
        << fixture("no_final_break.vnx") << wholeEntry(kDate, entry);
    QTest::newRow("entry replaced in place, other programs' lines kept")
        << fixture("foreign_content.vnx")
        << wholeEntry("01.12.2026", {"Под утро", "Лёгкость", "Летал\r\nнад городом"});
    QTest::newRow("erased, then written again at the end")
        << fixture("foreign_content.vnx")
        << (Steps{{"01.12.2026", {}, {}}} + wholeEntry("01.12.2026", entry));
    QTest::newRow("UTF-8 diary, characters beyond Windows-1251")
        << fixture("utf8_bom.vnx")
        << wholeEntry("луна 🌙", {"夢", "🌊\r\n🌊", QString(100'000, u'ж')});
    QTest::newRow("writes that change nothing among others")
        << fixture("no_final_break.vnx")
        << Steps{{"01.12.2026", "Сон был", "Поздно ночью"},
                 {"01.12.2026", "Описание", "Поле"},
                 {"01.12.2026", "Описание", "Лес"}};
    QTest::newRow("a header left without its bracket and line break")
        << QByteArray("[1") << Steps{{"1", "Сон был", "[1"}, {"1", "Описание", "[1"}};
    QTest::newRow("a CR-only diary emptied, then written")
        << QByteArray("[1]\rx=1\r") << (Steps{{"1", {}, {}}} + wholeEntry(kDate, entry));
    QTest::newRow("erasing what the batch wrote")
        << QByteArray() << (wholeEntry(kDate, entry) + Steps{{kDate, {}, {}}});
}

void TestIniFile::batchSavesWhatSeparateWritesSave()
{
    QFETCH(QByteArray, before);
    QFETCH(Steps, steps);
    // The same steps without a batch give the reference bytes.
    const QString separate = m_dir->filePath("separate.vnx");
    if (!before.isNull()) {
        // Both files start the same. For a null row neither exists.
        QVERIFY(writeBytes(separate, before));
        QVERIFY(writeBytes(path(), before));
    }
    TIniFile one(separate);
    apply(one, steps);

    TIniFile ini(path());
    {
        TIniFile::Batch batch(ini);
        apply(ini, steps);
        // During the batch the file keeps its old bytes, or, for a new diary, stays missing.
        QCOMPARE(readBytes(path()), before); // nothing on the disk yet
        QCOMPARE(QFile::exists(path()), !before.isNull());
        QCOMPARE(whatReadsSee(ini, steps), whatReadsSee(one, steps)); // but reads see it all
        // Committed inside the scope, so the batch's destructor runs after a commit.
        batch.Commit();
    }
    QCOMPARE(readBytes(path()), readBytes(separate));
    QCOMPARE(whatReadsSee(ini, steps), whatReadsSee(one, steps));
    // Hidden files are listed too, so any file the commit leaves beside the diary would show here.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"Save.vnx", "separate.vnx"}));
}

void TestIniFile::droppedBatchLeavesTheFileAlone()
{
    const QByteArray before = fixture("foreign_content.vnx");
    QVERIFY(writeBytes(path(), before));
    TIniFile ini(path());
    try {
        TIniFile::Batch batch(ini);
        ini.WriteString("01.12.2026", "Описание", "Горы");
        ini.EraseSection("02.12.2026");
        // The refusal throws inside the batch. Commit is skipped and the batch is destroyed while
        // the exception leaves the try block.
        ini.WriteString("05.12\n2026", "Описание", "Море"); // refused: a line break in the date
        batch.Commit();
        QFAIL("the date with a line break was taken");
    } catch (const EIniFileException &) {
    }
    // Nothing written before the refusal reached the disk.
    QCOMPARE(readBytes(path()), before);
    QCOMPARE(sections(ini), (QStringList{"01.12.2026", "02.12.2026"}));
    // Reads no longer see the dropped batch's writes either.
    QCOMPARE(ini.ReadString("01.12.2026", "Описание", " "), "Летал над рекой");

    // The file is written straight away again, as without a batch.
    ini.WriteString("02.12.2026", "Описание", "Река");
    // Checked through a new TIniFile, so the value must be on disk.
    QCOMPARE(TIniFile(path()).ReadString("02.12.2026", "Описание", " "), "Река");
}

// The file was made read-only while the batch was open: the commit is refused, not reported done.
void TestIniFile::batchOnAFileMadeReadOnlyMeanwhile()
{
    const QByteArray before = fixture("foreign_content.vnx");
    QVERIFY(writeBytes(path(), before));
    TIniFile ini(path());
    TIniFile::Batch batch(ini);
    ini.WriteString("01.12.2026", "Описание", "Горы");
    // Only read permissions are left, so writing to the file is refused from now on.
    QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup));
    try {
        batch.Commit();
        QFAIL("saved into a read-only file");
    } catch (const EIniFileException &e) {
        // The message names the path that could not be written.
        QCOMPARE(e.Message(), "Unable to write to " + path());
    }
    QCOMPARE(readBytes(path()), before);
    // One file in the directory: the failed commit left nothing else behind.
    QCOMPARE(QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(),
             1);
}

void TestIniFile::batchesDoNotNest()
{
    const QByteArray before = fixture("foreign_content.vnx");
    QVERIFY(writeBytes(path(), before));
    TIniFile ini(path());
    TIniFile::Batch batch(ini);
    ini.WriteString("01.12.2026", "Описание", "Горы");
    // A second batch on the same TIniFile throws std::logic_error, and the first batch stays open.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, TIniFile::Batch{ini});

    // The open batch goes on: its writes wait for its commit, and then all of them are saved.
    ini.WriteString("02.12.2026", "Описание", "Река");
    // The write after the refused nesting is also held back.
    QCOMPARE(readBytes(path()), before);
    batch.Commit();
    const TIniFile saved(path());
    QCOMPARE(saved.ReadString("01.12.2026", "Описание", " "), "Горы");
    QCOMPARE(saved.ReadString("02.12.2026", "Описание", " "), "Река");
}

// The entries with the values of these keys, read at once, and as the editor reads them one by
// one: "name: value|value|...".
const QStringList kAsked = {"Сон был", "Степень ОС", "Виденное"};

// Uses the ReadEntries overload that returns Entry values, each holding a Section and its Values
// in kAsked order.
QStringList entriesAtOnce(const TIniFile &ini)
{
    QStringList seen;
    for (const TIniFile::Entry &e : ini.ReadEntries(kAsked))
        seen << e.Section + ": " + e.Values.join(u'|');
    return seen;
}

// The reference for entriesAtOnce: listed names, keyless ones skipped, and each value read on its
// own. A missing key reads as empty through the trimmed " " default.
QStringList entriesOneByOne(const TIniFile &ini)
{
    QStringList names;
    ini.ReadSections(names);
    QStringList seen;
    for (const QString &name : names) {
        if (!ini.SectionExists(name))
            continue;
        QStringList values;
        for (const QString &key : kAsked)
            values << ini.ReadString(name, key, QStringLiteral(" "));
        seen << name + ": " + values.join(u'|');
    }
    return seen;
}

void TestIniFile::entriesReadAtOnceAsOneByOne_data()
{
    QTest::addColumn<QByteArray>("diary");
    QTest::addColumn<int>("entries");
    for (const char *file :
         {"lf_only.vnx", "cr_only.vnx", "no_final_break.vnx", "ctrl_z.vnx", "utf8_bom.vnx",
          "blanks.vnx", "letter_case.vnx", "keyless.vnx", "foreign_content.vnx"})
        QTest::newRow(file) << fixture(file) << -1;
    QTest::newRow("missing file") << QByteArray() << 0;
    QTest::newRow("a name twice, in another letter case")
        << cp1251("[Утро]\r\nСон был=1\r\n[утро]\r\nСон был=2\r\n[x]\r\nВиденное=лес\r\n") << 2;
    QTest::newRow("a key twice and keys in another letter case")
        << cp1251("[1]\r\nсон БЫЛ=а\r\nСон был=б\r\nвиденное = \"лес\\r\\nрека\"\r\n") << 1;
    QTest::newRow("keyless first, the same name with keys after")
        << cp1251("[1]\r\n; заметка\r\n[1]\r\nСон был=б\r\n[2]\r\nОписание=\r\n") << 1;
}

void TestIniFile::entriesReadAtOnceAsOneByOne()
{
    QFETCH(QByteArray, diary);
    QFETCH(int, entries);
    if (!diary.isNull())
        QVERIFY(writeBytes(path(), diary));
    const TIniFile ini(path());
    const QStringList atOnce = entriesAtOnce(ini);
    QCOMPARE(atOnce, entriesOneByOne(ini));
    if (entries >= 0)
        QCOMPARE(atOnce.size(), entries);
    // Reading must leave the file's bytes as they were.
    QCOMPARE(readBytes(path()), diary);
}

void TestIniFile::entriesReadInABatchSeeItsWrites()
{
    QVERIFY(writeBytes(path(), cp1251("[1]\r\nСон был=а\r\n[2]\r\nСон был=б\r\n")));
    TIniFile ini(path());
    TIniFile::Batch batch(ini);
    ini.EraseSection("1");
    ini.WriteString("3", "Виденное", "лес");
    // Section 1 is gone and 3 is present, read from the batch's unsaved text. Values follow kAsked
    // order, Сон был, Степень ОС, Виденное, so "лес" is third.
    QCOMPARE(entriesAtOnce(ini), (QStringList{"2: б||", "3: ||лес"}));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
