/*
 * Tests how entries are chosen from a diary file by date range and order, rendered as a web page,
 * plain text or Markdown, streamed with progress and cancellation, and written to a target path.
 * Each test builds a diary with the fixture's DiaryFolder, opens it as a TIniFile, and compares
 * what the exporting functions return or write against fixed expectations. The helpers choose,
 * render and parse wrap those steps. Streamed exports are checked against the same entries
 * rendered at once. The WriteFile tests check which paths are refused, what is left on disk after
 * a cancel or a failure, and the file mode of the result.
 */
#include "ExportFixture.h"
#include "export/DiaryExport.h"
#include "stats/DiaryStats.h"
#include "store/EntryKeys.h"
#include "store/IniFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

#include <sys/stat.h>

using exporting::Entry;
using exporting::Order;
using exporting::Selection;

namespace
{

// One reader for the "dd.MM.yyyy" form is shared by every Choose and Export call here, so a name
// counts as a date only in that form; "32.01.2025" fails to parse and is treated as undated in
// order_data.
const stats::DateReader kDates(QStringLiteral("dd.MM.yyyy"));

// Encodes the diary text with cp1251 into a fresh folder, opens it and returns Choose's entries;
// the folder goes out of scope on return, so callers work only with the returned list.
QList<Entry> choose(const QString &diary, const Selection &selection)
{
    DiaryFolder folder(cp1251(diary));
    const TIniFile file(folder.diary());
    return exporting::Choose(file, kDates, selection);
}

// Keeps only each entry's name, in list order, so the ordering rows compare plain string lists.
QStringList namesOf(const QList<Entry> &entries)
{
    QStringList names;
    for (const Entry &e : entries)
        names << e.name;
    return names;
}

// Writes the entries through WriteText into an in-memory buffer; a false result aborts the whole
// run with qFatal instead of failing one row.
QByteArray render(exporting::Format format, const QList<Entry> &entries,
                  const exporting::Heading &heading = {QStringLiteral("Дневник сна"), {}})
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!exporting::WriteText(buffer, format, heading, entries))
        qFatal("the export stopped");
    return buffer.data();
}

// The texts of a web page by element, as a browser's parser would find them; fails on anything
// that is not well-formed.
struct Page {
    // Each element name seen, used to check that nothing typed turned into an element.
    QSet<QString> elements;
    QStringList dates;    // h2
    QStringList texts;    // .text blocks, in order
    QStringList captions; // h3 and .caption
};

// Reads the HTML as XML, so the page must be well-formed. Each h2, h3 or element of class text or
// caption has its whole text read, children included, and goes to dates, captions or texts. On any
// parse error it warns and returns an empty Page, so the later comparisons fail rather than pass
// on part of a page.
Page parse(const QByteArray &html)
{
    Page page;
    QXmlStreamReader xml(html);
    QString inside;
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            page.elements.insert(xml.name().toString());
            const QString cls = xml.attributes().value(QStringLiteral("class")).toString();
            if (xml.name() == u"h2" || xml.name() == u"h3" || cls == u"text" || cls == u"caption") {
                // h2 maps to "date" and h3 to "caption"; otherwise the class itself, "text" or
                // "caption", picks the list.
                inside = xml.name() == u"h2"   ? QStringLiteral("date")
                         : xml.name() == u"h3" ? QStringLiteral("caption")
                                               : cls;
                text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // The trailing colon is dropped so a caption such as "Сон был:" compares equal to
                // its plain field caption.
                if (inside == u"caption" && text.endsWith(u':'))
                    text.chop(1);
                (inside == u"date"   ? page.dates
                 : inside == u"text" ? page.texts
                                     : page.captions)
                    .append(text);
            }
        }
    }
    if (xml.hasError())
        qWarning() << "not well-formed:" << xml.errorString() << "at line" << xml.lineNumber();
    return xml.hasError() ? Page{} : page;
}

} // namespace

// Qt Test runs each private slot as a test; a slot with a _data twin runs once per newRow of that
// table.
class TestExport : public QObject
{
    Q_OBJECT
private slots:
    void order_data();
    void order();
    void valuesAsTheEditorLoadsThem();
    void unreadableDiaryIsRefused();
    void exportStraightFromTheDiary_data();
    void exportStraightFromTheDiary();
    void exportStoppedOrUnreadableLeavesNothing();
    void webPageKeepsWhatWasTyped_data();
    void webPageKeepsWhatWasTyped();
    void plainText();
    void writeFile_data();
    void writeFile();
    void theDiaryNotSavedYetIsNoPlaceForAnExport_data();
    void theDiaryNotSavedYetIsNoPlaceForAnExport();
};

void TestExport::order_data()
{
    // A null QDate in from or to leaves that end of the range open.
    QTest::addColumn<QString>("diary");
    QTest::addColumn<bool>("newestFirst");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("expected");

    const QStringList shuffled{"05.03.2026", "01.01.2025", "07.02.2025"};
    // The file holds 2026, 2025-01 and 2025-02 out of order, so the sort cannot pass by keeping
    // file order.
    QTest::newRow("newest first") << diaryOf(shuffled) << true << QDate() << QDate()
                                  << QStringList{"05.03.2026", "07.02.2025", "01.01.2025"};
    QTest::newRow("oldest first") << diaryOf(shuffled) << false << QDate() << QDate()
                                  << QStringList{"01.01.2025", "07.02.2025", "05.03.2026"};
    // A second dream of the night counts for its date, and comes after the first one.
    const QStringList night{"07.02.2025", "08.02.2025", "07.02.2025 (2)"};
    QTest::newRow("second dream, oldest first")
        << diaryOf(night) << false << QDate() << QDate()
        << QStringList{"07.02.2025", "07.02.2025 (2)", "08.02.2025"};
    QTest::newRow("second dream, newest first")
        << diaryOf(night) << true << QDate() << QDate()
        << QStringList{"08.02.2025", "07.02.2025 (2)", "07.02.2025"};
    // The night's dreams in their order, whatever order the diary holds them in (the first one
    // saved again comes after the second in the file), and the tenth after the second.
    const QStringList saved{"07.02.2025 (10)", "07.02.2025 (2)", "08.02.2025", "07.02.2025"};
    // The suffix compares as a number: as text "(10)" would sort before "(2)", but here it comes
    // after.
    QTest::newRow("dreams of a night saved out of order, oldest first")
        << diaryOf(saved) << false << QDate() << QDate()
        << QStringList{"07.02.2025", "07.02.2025 (2)", "07.02.2025 (10)", "08.02.2025"};
    QTest::newRow("dreams of a night saved out of order, newest first")
        << diaryOf(saved) << true << QDate() << QDate()
        << QStringList{"08.02.2025", "07.02.2025 (10)", "07.02.2025 (2)", "07.02.2025"};
    // Names that are not dates follow the dated ones in file order, whichever way those go.
    const QStringList mixed{"сон без даты", "01.01.2025", "32.01.2025", "02.01.2025", "вчера"};
    // "32.01.2025" is no valid day, so it stays among the undated names in file order, between
    // "сон без даты" and "вчера".
    QTest::newRow("not dates last, newest first")
        << diaryOf(mixed) << true << QDate() << QDate()
        << QStringList{"02.01.2025", "01.01.2025", "сон без даты", "32.01.2025", "вчера"};
    QTest::newRow("not dates last, oldest first")
        << diaryOf(mixed) << false << QDate() << QDate()
        << QStringList{"01.01.2025", "02.01.2025", "сон без даты", "32.01.2025", "вчера"};
    // A range keeps its ends and leaves out what has no date.
    const QStringList year{"31.12.2024", "01.01.2025", "07.02.2025 (2)", "вчера", "08.02.2025"};
    // Both ends are inclusive: 01.01.2025 and the second dream of 07.02.2025 are kept, 31.12.2024
    // and 08.02.2025 fall outside, and "вчера" is dropped for having no date.
    QTest::newRow("range, both ends kept")
        << diaryOf(year) << false << QDate(2025, 1, 1) << QDate(2025, 2, 7)
        << QStringList{"01.01.2025", "07.02.2025 (2)"};
    // From 1 Feb with no end: 08.02.2025 and 07.02.2025 (2) remain, newest first.
    QTest::newRow("range open at its end") << diaryOf(year) << true << QDate(2025, 2, 1) << QDate()
                                           << QStringList{"08.02.2025", "07.02.2025 (2)"};
    QTest::newRow("range open at its start")
        << diaryOf(year) << true << QDate() << QDate(2025, 1, 1)
        << QStringList{"01.01.2025", "31.12.2024"};
    // A range that matches nothing gives an empty list, not an error.
    QTest::newRow("range with nothing in it")
        << diaryOf(year) << true << QDate(2030, 1, 1) << QDate(2030, 12, 31) << QStringList{};
    // As the date list lists them: a header without keys is no entry, a name twice is one entry,
    // blanks at the ends of a name are not part of it.
    QTest::newRow("as the date list")
        << diaryOf({"02.01.2025", " 03.01.2025 ", "02.01.2025"}) +
               QStringLiteral("[04.01.2025]\r\n")
        << false << QDate() << QDate() << QStringList{"02.01.2025", "03.01.2025"};
}

void TestExport::order()
{
    QFETCH(QString, diary);
    QFETCH(bool, newestFirst);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, expected);
    // Builds the Selection from the row, then checks each entry's description equals "Сон от " and
    // its name, after simplified() evens out blanks, so every chosen entry is shown to carry its
    // own section's values.
    const Selection selection{from, to, newestFirst ? Order::NewestFirst : Order::OldestFirst};
    const QList<Entry> entries = choose(diary, selection);
    QCOMPARE(namesOf(entries), expected);
    for (const Entry &e : entries)
        QCOMPARE(e.description.simplified(), QStringLiteral("Сон от ") + e.name);
}

void TestExport::valuesAsTheEditorLoadsThem()
{
    // An escaped value of several lines, a quoted value, a value with blanks kept by its quotes,
    // a key written in another letter case, and a key that is missing.
    QByteArray bytes = cp1251(QStringLiteral("[07.02.2025]\r\nСон был=\"  Поздно ночью \"\r\n"
                                             "ощущения='страх'\r\nОписание="));
    bytes += '\x98' + cp1251(QStringLiteral("Шёл по мосту.\\r\\nМост стал лодкой \\u{1F319}.\r\n"
                                            "Виденное=C:\\сны\\\r\nСтепень ОС=7\r\n"));
    DiaryFolder folder(bytes);
    const TIniFile file(folder.diary());
    // An empty Selection: no range ends, so the one section is chosen.
    const QList<Entry> entries = exporting::Choose(file, kDates, {});
    QCOMPARE(entries.size(), 1);
    const Entry &e = entries.first();
    QCOMPARE(e.date, QDate(2025, 2, 7));
    // Pointers in field order; the loop needs entry::kAll to list its keys in this same order.
    const QString *values[] = {&e.when, &e.feelings,       &e.description,
                               &e.seen, &e.interpretation, &e.lucidity};
    for (int k = 0; k < 6; ++k)
        QCOMPARE(*values[k], file.ReadString(e.name, entry::kAll[k], QStringLiteral(" ")));
    QCOMPARE(e.description, QStringLiteral("Шёл по мосту.\r\nМост стал лодкой 🌙."));
    // The quotes are removed but the blanks inside them are kept.
    QCOMPARE(e.when, QStringLiteral("  Поздно ночью "));
}

void TestExport::unreadableDiaryIsRefused()
{
    // A folder where the diary should be: an export of nothing would pass for an empty diary.
    DiaryFolder folder;
    // Save.vnx becomes a directory, so opening it as the diary has to fail.
    QVERIFY(QDir(folder.dir.path()).mkdir(QStringLiteral("Save.vnx")));
    const TIniFile file(folder.diary());
    // Choose must throw EIniFileException; returning normally fails the test through QFAIL.
    try {
        exporting::Choose(file, kDates, {});
        QFAIL("an unreadable diary was exported");
    } catch (const EIniFileException &e) {
        QCOMPARE(e.Message(), QStringLiteral("Unable to read ") + folder.diary());
    }
}

void TestExport::exportStraightFromTheDiary_data()
{
    // Format is stored as int so the column needs no metatype for the enum; the test casts it
    // back.
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("newestFirst");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("web page, whole diary")
        << int(exporting::Format::Html) << true << QDate() << QDate();
    QTest::newRow("text, a range, oldest first")
        << int(exporting::Format::Text) << false << QDate(2025, 2, 1) << QDate(2026, 3, 5);
    QTest::newRow("Markdown, open at its start")
        << int(exporting::Format::Markdown) << true << QDate() << QDate(2025, 2, 7);
}

// Read entry by entry as it is written, an export is the chosen entries in their order under a
// heading that counts them, and says how far it has got after each.
void TestExport::exportStraightFromTheDiary()
{
    QFETCH(int, format);
    QFETCH(bool, newestFirst);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    // The diary mixes an undated name and two dreams of 07.02.2025 written second-first, so each
    // row's selection and order are exercised.
    DiaryFolder folder(cp1251(
        diaryOf({"05.03.2026", "сон без даты", "01.01.2025", "07.02.2025 (2)", "07.02.2025"})));
    const TIniFile file(folder.diary());
    const Selection selection{from, to, newestFirst ? Order::NewestFirst : Order::OldestFirst};
    // Export calls this with the count it chose, so the heading's "Записей" number must match the
    // entries that follow.
    const auto heading = [&](qsizetype entries) {
        return exporting::MakeHeading(entries, selection, QStringLiteral("dd.MM.yyyy"));
    };
    const QList<Entry> chosen = exporting::Choose(file, kDates, selection);
    // At least two entries, so the progress list has more than one step to check.
    QVERIFY(chosen.size() >= 2);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const auto writer = exporting::TextWriter(buffer, exporting::Format(format));
    QList<qsizetype> told;
    // The progress callback records each call and returns true, so the export runs to the end.
    QVERIFY(exporting::Export(*writer, file, kDates, selection, heading,
                              [&](qsizetype done, qsizetype total) {
                                  told << done << total;
                                  return true;
                              }));
    // The streamed output must equal, byte for byte, the one-shot render of Choose's list under
    // the same heading.
    QCOMPARE(buffer.data(), render(exporting::Format(format), chosen, heading(chosen.size())));
    QVERIFY(buffer.data().contains(QStringLiteral("Записей: %1").arg(chosen.size()).toUtf8()));
    // Expected calls are (1, N), (2, N) … (N, N); with N = 3 the list is 1,3,2,3,3,3.
    QList<qsizetype> expected;
    for (qsizetype i = 1; i <= chosen.size(); ++i)
        expected << i << chosen.size();
    QCOMPARE(told, expected);
}

void TestExport::exportStoppedOrUnreadableLeavesNothing()
{
    // WriteFile hands the output device to the callback, and the callback's return value decides
    // whether the export is kept.
    const auto exportTo = [](const QString &path, const QString &diary,
                             const exporting::Progress &progress) {
        const TIniFile file(diary);
        return exporting::WriteFile(path, diary, [&](QIODevice &out) {
            const auto writer = exporting::TextWriter(out, exporting::Format::Text);
            return exporting::Export(
                *writer, file, kDates, {},
                [](qsizetype n) { return exporting::MakeHeading(n, {}, QString()); }, progress);
        });
    };
    // Cancelled after the second of three entries.
    DiaryFolder folder(cp1251(diaryOf({"01.01.2025", "02.01.2025", "03.01.2025"})));
    const QString path = folder.path(QStringLiteral("сны.txt"));
    const QStringList before = folder.files();
    qsizetype seen = 0;
    // The callback returns true after entry 1 and false after entry 2, so Export and WriteFile
    // both return false and no third call is made.
    QVERIFY(!exportTo(path, folder.diary(), [&](qsizetype done, qsizetype) {
        seen = done;
        return done < 2;
    }));
    QCOMPARE(seen, 2);
    // The same file list as before: neither the export nor any file written on the way remains.
    QCOMPARE(folder.files(), before);

    // A folder where the diary should be: refused as it is read, once the export has begun.
    DiaryFolder unreadable;
    QVERIFY(QDir(unreadable.dir.path()).mkdir(QStringLiteral("Save.vnx")));
    try {
        // An empty Progress; the read error has to leave WriteFile as an EIniFileException.
        exportTo(unreadable.path(QStringLiteral("сны.txt")), unreadable.diary(), {});
        QFAIL("an unreadable diary was exported");
    } catch (const EIniFileException &e) {
        QCOMPARE(e.Message(), QStringLiteral("Unable to read ") + unreadable.diary());
    }
    // After the failure the folder must list no files at all.
    QCOMPARE(unreadable.files(), QStringList());
}

void TestExport::webPageKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("value");
    // Each row is markup, entities, quotes or spacing that must reach the page as plain text.
    QTest::newRow("script") << QStringLiteral("<script>alert('сон')</script>");
    QTest::newRow("ampersand and entities") << QStringLiteral("Том & Джерри &amp; &lt;b&gt; &#60;");
    QTest::newRow("quotes") << QStringLiteral("\"двойные\" и 'одинарные' \" onmouseover=\"x");
    QTest::newRow("markup") << QStringLiteral(
        "<b>жирный</b> <img src=x onerror=alert(1)> <!-- -->");
    QTest::newRow("CDATA end") << QStringLiteral("]]> <![CDATA[ x ]]>");
    QTest::newRow("line breaks") << QStringLiteral("Лес\r\nРека\nМост\rЛодка\r\n\r\nКонец");
    QTest::newRow("blanks kept") << QStringLiteral("  два пробела   и\tтаб  ");
    QTest::newRow("emoji") << QStringLiteral("луна 🌙, звезда ⭐ и 🐈‍⬛");
}

void TestExport::webPageKeepsWhatWasTyped()
{
    QFETCH(QString, value);
    // The name itself carries markup and quotes, so the h2 heading is checked the same way.
    const QString name = QStringLiteral("07.02.2025 <i>&</i> \"2\"");
    // The same value fills all six fields, giving six .text blocks to compare.
    Entry e{name, QDate(2025, 2, 7), value, value, value, value, value, value};
    const QByteArray html = render(exporting::Format::Html, {e});
    QVERIFY(html.startsWith("<!DOCTYPE html>"));
    QVERIFY(html.contains("<meta charset=\"utf-8\"/>"));
    QVERIFY(html.contains("name=\"viewport\""));
    const Page page = parse(html);
    // Nothing typed became an element, a script or a link to anywhere.
    const QSet<QString> ours{"html", "head",    "meta", "title", "style", "body", "h1",
                             "p",    "article", "h2",   "h3",    "div",   "span"};
    // The set difference must be empty: only the template's own elements may appear.
    QCOMPARE(page.elements - ours, QSet<QString>());
    QCOMPARE(page.dates, QStringList{name});
    // Each text block must read back as LinesOf's lines joined by '\n', so every line break the
    // page uses must map to exactly those lines.
    const QString lines = exporting::LinesOf(value).join(u'\n');
    QCOMPARE(page.texts, QStringList(6, lines));
    // Captions come in field order, one per field, with no trailing colon after parse.
    QCOMPARE(page.captions, (QStringList{"Сон был", "Личные ощущения", "Описание сна (действие)",
                                         "Виденные во сне предметы, лица, цвета", "Трактовка сна",
                                         "Степень осознанности"}));
}

void TestExport::plainText()
{
    // The first entry has an empty interpretation and the second only a description, so the
    // expected text shows empty fields leave no caption at all.
    const QList<Entry> entries{{QStringLiteral("07.02.2025"), QDate(2025, 2, 7),
                                QStringLiteral("Поздно ночью"), QStringLiteral("Лёгкость"),
                                QStringLiteral("Шёл по мосту.\r\nМост стал лодкой."),
                                QStringLiteral("Мост, лодка"), QString(), QStringLiteral("6")},
                               {QStringLiteral("не помню"), QDate(), QString(), QString(),
                                QStringLiteral("<b> & 🌙"), QString(), QString(), QString()}};
    const Selection range{QDate(2025, 1, 1), QDate(2025, 12, 31), Order::NewestFirst};
    const QByteArray text = render(exporting::Format::Text, entries,
                                   exporting::MakeHeading(2, range, QStringLiteral("dd.MM.yyyy")));
    // One-line fields sit on their caption's line; multi-line ones get the caption, then their
    // lines, with a blank line before them. Each name is underlined with one '=' per letter:
    // "07.02.2025" gets 10 and "не помню" 8. Markup in plain text stays unescaped.
    QCOMPARE(QString::fromUtf8(text), QStringLiteral("Дневник сна\n"
                                                     "Записей: 2\n"
                                                     "с 01.01.2025 по 31.12.2025\n"
                                                     "\n"
                                                     "07.02.2025\n"
                                                     "==========\n"
                                                     "Сон был: Поздно ночью\n"
                                                     "\n"
                                                     "Личные ощущения:\n"
                                                     "Лёгкость\n"
                                                     "\n"
                                                     "Описание сна (действие):\n"
                                                     "Шёл по мосту.\n"
                                                     "Мост стал лодкой.\n"
                                                     "\n"
                                                     "Виденные во сне предметы, лица, цвета:\n"
                                                     "Мост, лодка\n"
                                                     "Степень осознанности: 6\n"
                                                     "\n"
                                                     "не помню\n"
                                                     "========\n"
                                                     "\n"
                                                     "Описание сна (действие):\n"
                                                     "<b> & 🌙\n"));
}

// What stands at the export path before WriteFile runs.
enum Target {
    NewFile,
    ExistingFile,
    Cancelled,
    TheDiary,
    LinkToDiary,
    Fifo,
    Folder,
    MissingFolder,
    LinkToNowhere
};

void TestExport::writeFile_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("refusal"); // empty: written, or left as it was when cancelled
    QTest::newRow("new file") << int(NewFile) << QString();
    QTest::newRow("file already there") << int(ExistingFile) << QString();
    QTest::newRow("cancelled") << int(Cancelled) << QString();
    // A path naming the diary, directly or through a link, is refused with "это сам дневник"; a
    // FIFO or folder as not a regular file; a missing folder or dangling link as unwritable.
    QTest::newRow("the diary") << int(TheDiary) << QStringLiteral("это сам дневник");
    QTest::newRow("a link to the diary") << int(LinkToDiary) << QStringLiteral("это сам дневник");
    QTest::newRow("a FIFO") << int(Fifo) << QStringLiteral("не обычный файл");
    QTest::newRow("a folder") << int(Folder) << QStringLiteral("не обычный файл");
    QTest::newRow("missing folder") << int(MissingFolder) << QStringLiteral("Unable to write to");
    QTest::newRow("link to nowhere") << int(LinkToNowhere) << QStringLiteral("Unable to write to");
}

void TestExport::writeFile()
{
    QFETCH(int, target);
    QFETCH(QString, refusal);
    const QByteArray diaryBytes = cp1251(diaryOf({"01.01.2025"}));
    DiaryFolder folder(diaryBytes);
    QString path = folder.path(QStringLiteral("сны.html"));
    const QByteArray old("<p>прошлый экспорт</p>");
    switch (Target(target)) {
    case ExistingFile:
    case Cancelled:
        QVERIFY(writeBytes(path, old));
        // Gives the old file mode 0644, so the final check can tell a mode kept on overwrite from
        // the 0600 of a new file.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadOther));
        break;
    case TheDiary:
        path = folder.diary();
        break;
    case LinkToDiary:
        QVERIFY(QFile::link(folder.diary(), path));
        break;
    case Fifo:
        // mkfifo returns 0 on success; the pipe then sits at the export path.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Folder:
        QVERIFY(QDir(folder.dir.path()).mkdir(QStringLiteral("сны.html")));
        break;
    case MissingFolder:
        path = folder.path(QStringLiteral("нет такой папки/сны.html"));
        break;
    case LinkToNowhere:
        // A link whose target lies in a folder that does not exist.
        QVERIFY(QFile::link(folder.path(QStringLiteral("нет такой папки/x")), path));
        break;
    case NewFile:
        break;
    }
    // Snapshot of the folder, to prove that a refusal or cancel leaves nothing beside it.
    const QStringList before = folder.files();
    const QByteArray page("<p>сон</p>");
    bool written = false;
    QString message;
    try {
        written = exporting::WriteFile(path, folder.diary(), [&](QIODevice &out) {
            // Four bytes are "<p>" and the first byte of the two-byte UTF-8 "с", so a cancel cuts
            // the output inside a letter.
            out.write(page.left(4));
            if (target == Cancelled)
                return false; // as the Cancel button does half-way
            out.write(page.mid(4));
            return true;
        });
    } catch (const exporting::EExportError &e) {
        message = e.Message();
    }
    QCOMPARE(readBytes(folder.diary()), diaryBytes); // never touched, whatever was asked
    if (!refusal.isEmpty()) {
        // The message must give both the reason and the path it concerns.
        QVERIFY2(message.contains(refusal), qPrintable(message));
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY(!written);
        QCOMPARE(folder.files(), before); // nothing left beside
        return;
    }
    QVERIFY2(message.isEmpty(), qPrintable(message));
    // A cancel throws nothing, returns false and keeps the old export's bytes and the folder
    // unchanged.
    if (target == Cancelled) {
        QVERIFY(!written);
        QCOMPARE(readBytes(path), old);
        QCOMPARE(folder.files(), before);
        return;
    }
    QVERIFY(written);
    QCOMPARE(readBytes(path), page);
    // A new export is as private as the diary; one written over keeps what its owner gave it.
    struct stat st {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // A new file gets 0600; an overwritten one keeps the 0644 set earlier.
    QCOMPARE(st.st_mode & 07777, target == NewFile ? mode_t(0600) : mode_t(0644));
    // The diary and the export only: no temporary file is left behind.
    QCOMPARE(folder.files().size(), 2);
}

// Before the first save the diary's place is empty, and an export must not take it, by whatever
// way the place is named.
void TestExport::theDiaryNotSavedYetIsNoPlaceForAnExport_data()
{
    QTest::addColumn<QString>("named"); // the diary's place, from the temporary folder
    QTest::newRow("as the diary is named") << QStringLiteral("data/Save.vnx");
    QTest::newRow("through a link to its folder") << QStringLiteral("alias/Save.vnx");
    QTest::newRow("through the folder above") << QStringLiteral("data/../data/Save.vnx");
}

// The data folder exists but Save.vnx inside it is never created, and alias is a link to data, so
// each row names the same missing file another way; WriteFile must still see it as the diary.
void TestExport::theDiaryNotSavedYetIsNoPlaceForAnExport()
{
    QFETCH(QString, named);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data")));
    QVERIFY(
        QFile::link(dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("alias"))));
    const QString diary = dir.filePath(QStringLiteral("data/Save.vnx"));
    QString message;
    try {
        exporting::WriteFile(dir.filePath(named), diary, [](QIODevice &out) {
            out.write("<p>сон</p>");
            return true;
        });
    } catch (const exporting::EExportError &e) {
        message = e.Message();
    }
    QVERIFY2(message.contains(QStringLiteral("это сам дневник")), qPrintable(message));
    // The refusal must leave nothing created where the diary will later be saved.
    QVERIFY(!QFileInfo::exists(diary));
}

// Runs the tests with a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
