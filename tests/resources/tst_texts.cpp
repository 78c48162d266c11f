// Checks the form of the texts we ship read-only: the dream dictionary and the
// article on recording dreams. Both are shown in narrow text boxes, so line
// width and clean line ends matter; the dictionary also has a fixed layout of
// four parts that the reader relies on.

#include "DiaryBytes.h"

#include <QCollator>

#include <QFile>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

namespace
{

// Maximum characters per line in each read-only text box; the dictionary box allows 57 and the
// article box 47.
constexpr int kDictionaryWidth = 57;
constexpr int kArticleWidth = 47;
const QString kDictionaryPath = QStringLiteral(RESOURCES "/dictionary.txt");
const QString kArticlePath = QStringLiteral(RESOURCES "/article.txt");
// Five spaces open each entry of the alphabetical part, and a line without them continues the
// entry above.
const QString kEntryIndent = QStringLiteral("     ");

// Faults in a text meant for a read-only box of the given width: one message
// per fault, naming the line. An empty list means the text is clean.
QStringList plainTextFaults(const QByteArray &bytes, int width)
{
    QStringList faults;
    // An empty input yields this single message and no other checks.
    if (bytes.isEmpty())
        return {QStringLiteral("empty or missing")};
    // The byte order mark is checked on the raw bytes, because the decoder would otherwise consume
    // it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        faults << QStringLiteral("starts with a byte order mark");
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // Decoding goes on after an error, so a badly encoded text is still checked line by line.
    if (decoder.hasError())
        faults << QStringLiteral("not valid UTF-8");
    if (!text.endsWith(QLatin1Char('\n')))
        faults << QStringLiteral("no newline after the last line");

    // Matches a word character followed by a hyphen at the line end. "пого-" matches, but "видеть
    // -" does not, because a space stands before its dash, and "из-за" does not, because its
    // hyphen is inside the line.
    static const QRegularExpression splitWord(QStringLiteral("\\w-$"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    // A one-letter preposition or conjunction belongs with the word it leads: left at the end
    // of a line, "к" or "и" reads as a stray letter.
    static const QRegularExpression hangingLetter(QStringLiteral("(^|\\s)[вксоуаяи]$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    // Splitting after a final newline leaves an empty last element, which is dropped so it is not
    // checked as a line.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QString where = QStringLiteral("line %1: ").arg(i + 1);
        if (line.size() > width)
            faults << where + QStringLiteral("%1 characters").arg(line.size());
        if (line.contains(QLatin1Char('\t')))
            faults << where + QStringLiteral("tab");
        // Lines are split only on '\n', so a CRLF ending leaves '\r' as the last character. That
        // gives a carriage-return fault and no trailing-space fault.
        if (line.contains(QLatin1Char('\r')))
            faults << where + QStringLiteral("carriage return");
        if (line.endsWith(QLatin1Char(' ')))
            faults << where + QStringLiteral("trailing space");
        if (splitWord.match(line).hasMatch())
            faults << where + QStringLiteral("word split across lines");
        if (hangingLetter.match(line).hasMatch())
            faults << where + QStringLiteral("one-letter word at the line end");
    }
    return faults;
}

// Decodes a file as UTF-8, drops one final newline and splits on '\n'. An empty file gives a
// single empty line.
QStringList readLines(const QString &path)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(readBytes(path));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// The dictionary's parts are separated by exactly three empty lines; inside a
// part there is never more than one empty line in a row.
QList<QStringList> splitParts(const QStringList &lines, QStringList *faults)
{
    // Starts with one empty part and counts blank lines until the next text line. Three blanks
    // open a new part, one is kept as an empty string inside the part, and any other count above
    // one is a fault. Worked example: "a", "", "", "", "b" gives [["a"], ["b"]], while "a", "",
    // "b" gives [["a", "", "b"]]. Blank lines after the last text line are dropped.
    QList<QStringList> parts{{}};
    int blanks = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty()) {
            ++blanks;
            continue;
        }
        if (blanks == 3) {
            parts.append(QStringList());
        } else if (blanks > 1) {
            *faults << QStringLiteral("line %1: %2 empty lines before it").arg(i + 1).arg(blanks);
        } else if (blanks == 1) {
            parts.last().append(QString());
        }
        blanks = 0;
        parts.last().append(line);
    }
    return parts;
}

// Thirty lunar days of a few words each; the days given are told in full.
QByteArray lunarDays(const QMap<int, QByteArray> &told)
{
    // Each day is written as "N. text" on its own line. Days missing from told get the default
    // sentence, so {28: x} replaces only day 28.
    QByteArray days;
    for (int day = 1; day <= 30; ++day)
        days += QByteArray::number(day) + ". " + told.value(day, "Сон сбудется.") + "\n";
    return days;
}

// Result of one script run.
struct Run {
    // Stays −1 when the process did not finish normally.
    int exitCode = -1;
    QString output; // what it printed, errors first
};

// Runs the dictionary's build script with these arguments.
Run buildScript(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("python3"),
                  QStringList{QStringLiteral(SOURCE_DIR "/scripts/build-dictionary.py")} +
                      arguments);
    Run run;
    // Waits up to 60 s. A timeout or crash leaves exitCode at −1 and reports QProcess's error
    // instead of any output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        run.output = QStringLiteral("python3 did not run: ") + process.errorString();
        return run;
    }
    run.exitCode = process.exitCode();
    // Standard error is placed before standard output, so messages come first when a test prints
    // the whole output.
    run.output =
        QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
    return run;
}

// The smallest sources the script accepts: two entries, the thirty days, one entry in each of
// the short dictionaries, no central images. Nothing in them breaks a limit.
void writeSources(const QString &dir)
{
    // p1's two entries are written out of alphabetical order. Each has two pairs, so the
    // single-pair limit has nothing to report.
    writeBytes(dir + "/p1.txt", "Гусь: видеть - к гостям; гоготать - к спору.\n"
                                "Абажур (бумажный): целый - к тихим вечерам; рваный - к ссоре.\n");
    writeBytes(dir + "/p2.txt", lunarDays({}));
    writeBytes(dir + "/p3.txt", "Абрикос - мимолётная радость\n\nВода чистая - здоровье\n");
    writeBytes(dir + "/p4.txt", "АИСТ - добрая весть\n");
    writeBytes(dir + "/central.txt", "# the images people look up most\n");
}

// Lines that speak to the reader as "ты": the pronoun in any form, or a verb in the second person
// singular ("подсмотришь"). The dictionary says "вы" throughout.
QStringList thouLines(const QStringList &lines)
{
    // Whole words only: the lookbehind and final lookahead stop matches inside longer words, and
    // Unicode properties make \w cover Cyrillic. The last branch takes any word ending in ешь, ёшь
    // or ишь, such as "подсмотришь". The inner lookahead rejects words that begin with лишь, тишь,
    // мышь, брешь or плешь.
    static const QRegularExpression thou(
        QStringLiteral(
            "(?<!\\w)(ты|тебя|тебе|тобой|тобою|тво[йяеёи]|твоего|твоей|твоему|твоим|твоих|"
            "твою|твоими|(?!лишь|тишь|мышь|брешь|плешь)\\w+(ешь|ёшь|ишь))(?!\\w)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QStringList found;
    for (const QString &line : lines) {
        if (thou.match(line).hasMatch())
            found << line;
    }
    return found;
}

// The items the script lists under one of its figures ("title: N" and then "  item" lines).
QStringList listedUnder(const QString &output, const QString &title)
{
    // Skips to the first line starting with "title: ". Collects the trimmed lines that follow
    // while they begin with two spaces and stops at the first line that does not.
    QStringList items;
    const QStringList lines = output.split(QLatin1Char('\n'));
    qsizetype i = 0;
    while (i < lines.size() && !lines.at(i).startsWith(title + QLatin1String(": ")))
        ++i;
    if (i == lines.size())
        return {QStringLiteral("(no figure \"%1\")").arg(title)};
    while (++i < lines.size() && lines.at(i).startsWith(QLatin1String("  ")))
        items << lines.at(i).trimmed();
    return items;
}

bool isAllCaps(const QString &word)
{
    // Requires at least two characters, no lowercase, and at least one letter with a lowercase
    // form. "АИСТ" passes, while "В", "Абрикос" and "12" do not.
    return word.size() > 1 && word == word.toUpper() && word != word.toLower();
}

} // namespace

// Checks the shipped dictionary and article, and drives the dictionary build script on small
// sources written to temporary folders.
class TextsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void plainText_data();
    void plainText();
    void sizes_data();
    void sizes();

    void dictionaryIsWhatItsSourcesBuild();
    void checkFindsATextApartFromItsSources_data();
    void checkFindsATextApartFromItsSources();
    void figuresFindWeakPairs_data();
    void figuresFindWeakPairs();
    void limitsFindFaults_data();
    void limitsFindFaults();
    void limitsBindOnlyTheirParts();

    void readerIsAddressedAsVy_data();
    void readerIsAddressedAsVy();

    void dictionaryHasFourPartsInOrder();
    void alphabeticalPartIsSortedAndUnique();
    void lunarDaysAreNumberedOnce();
    void shortDictionaryEntries();
    void capitalDictionaryEntries();

private:
    // The dictionary split into parts by splitParts, loaded once for every test.
    QList<QStringList> m_parts;
    // Blank-line faults found while splitting, checked by dictionaryHasFourPartsInOrder.
    QStringList m_partFaults;
};

// QtTest runs initTestCase before any data function, and readerIsAddressedAsVy_data depends on
// that because it reads m_parts.
void TextsTest::initTestCase()
{
    m_parts = splitParts(readLines(kDictionaryPath), &m_partFaults);
}

void TextsTest::plainText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expectedFault");

    // The shipped files must produce no fault at all.
    QTest::newRow("dictionary") << readBytes(kDictionaryPath) << kDictionaryWidth << QString();
    QTest::newRow("article") << readBytes(kArticlePath) << kArticleWidth << QString();

    // Small texts that show each fault is caught, and that the lines a wrapped
    // entry legitimately produces are not mistaken for one.
    QTest::newRow("dash left at line end")
        << QByteArray("Гусь: видеть -\nк гостям.\n") << 14 << QString();
    QTest::newRow("hyphenated word kept whole")
        << QByteArray("Сон из-за\nпустяка\n") << 9 << QString();
    QTest::newRow("one character too wide")
        << QByteArray("Гусь: видеть -\n") << 13 << QStringLiteral("line 1: 14 characters");
    QTest::newRow("word split") << QByteArray("к перемене пого-\nды\n") << 20
                                << QStringLiteral("line 1: word split across lines");
    QTest::newRow("trailing space")
        << QByteArray("к гостям \n") << 20 << QStringLiteral("line 1: trailing space");
    QTest::newRow("tab") << QByteArray("к\tгостям\n") << 20 << QStringLiteral("line 1: tab");
    QTest::newRow("windows line end")
        << QByteArray("к гостям\r\n") << 20 << QStringLiteral("line 1: carriage return");
    QTest::newRow("preposition left at line end")
        << QByteArray("видеть гуся к\nгостям.\n") << 20
        << QStringLiteral("line 1: one-letter word at the line end");
    QTest::newRow("capital conjunction left at line end")
        << QByteArray("Сон был И\nпрошёл\n") << 20
        << QStringLiteral("line 1: one-letter word at the line end");
    // "гуся" ends in a listed letter but is a whole word, so it is not flagged.
    QTest::newRow("word ending in a preposition's letter")
        << QByteArray("видеть гуся\nк гостям\n") << 20 << QString();
    // Bytes that are not valid UTF-8 give only the encoding fault.
    QTest::newRow("cp1251 bytes") << QByteArray("\xea \xe3\xee\xf1\xf2\xff\xec\n") << 20
                                  << QStringLiteral("not valid UTF-8");
    QTest::newRow("no final newline")
        << QByteArray("к гостям") << 20 << QStringLiteral("no newline after the last line");
}

void TextsTest::plainText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(QString, expectedFault);

    const QStringList faults = plainTextFaults(bytes, width);
    // With no fault expected, the failure message shows at most the first 20 faults found.
    if (expectedFault.isEmpty())
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 20).join(QLatin1String("; "))));
    else
        QCOMPARE(faults, QStringList{expectedFault});
}

void TextsTest::sizes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("minLines");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("minChars");
    QTest::addColumn<int>("maxChars");

    // Ranges of lines and characters. The article must have exactly 72 lines.
    QTest::newRow("dictionary") << kDictionaryPath << 6000 << 14000 << 200000 << 450000;
    QTest::newRow("article") << kArticlePath << 72 << 72 << 2500 << 3100;
}

void TextsTest::sizes()
{
    QFETCH(QString, path);
    QFETCH(int, minLines);
    QFETCH(int, maxLines);
    QFETCH(int, minChars);
    QFETCH(int, maxChars);

    const QStringList lines = readLines(path);
    qsizetype chars = 0;
    // Newlines are not counted, since readLines has already split on them.
    for (const QString &line : lines)
        chars += line.size();

    QVERIFY2(lines.size() >= minLines && lines.size() <= maxLines,
             qPrintable(QStringLiteral("%1 lines").arg(lines.size())));
    QVERIFY2(chars >= minChars && chars <= maxChars,
             qPrintable(QStringLiteral("%1 characters").arg(chars)));
}

// The text is edited in its sources and rebuilt by the script; what is committed must be what
// they build, or the next rebuild would quietly undo an edit made to the text itself.
void TextsTest::dictionaryIsWhatItsSourcesBuild()
{
    // --check compares the committed text with what the sources build, and --strict makes every
    // limit fail the run.
    const Run run = buildScript({QStringLiteral("--check"), QStringLiteral("--strict")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
}

void TextsTest::checkFindsATextApartFromItsSources_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");

    // Each row names a change made after a good build and text that the check's output must
    // contain.
    QTest::newRow("nothing changed") << QString() << QStringLiteral("is what the sources build");
    QTest::newRow("text edited by hand") << QStringLiteral("text") << QStringLiteral("line 3:");
    QTest::newRow("source edited, text not rebuilt")
        << QStringLiteral("source") << QStringLiteral("line 1:");
    QTest::newRow("line added at the end") << QStringLiteral("append") << QStringLiteral("(end)");
    QTest::newRow("text missing") << QStringLiteral("remove") << QStringLiteral("error:");
    QTest::newRow("source broken") << QStringLiteral("break") << QStringLiteral("no headword");
    QTest::newRow("short entry wider than the box")
        << QStringLiteral("wide") << QStringLiteral("entry wider than the box");
    QTest::newRow("headword twice")
        << QStringLiteral("twice") << QStringLiteral("headword 'Гусь' twice, first at line 1");
    QTest::newRow("pointer to nothing")
        << QStringLiteral("pointer")
        << QStringLiteral("'Голый' points to 'Нагота', which is not an entry with a reading");
    QTest::newRow("pointer to a pointer")
        << QStringLiteral("chain")
        << QStringLiteral("'Голый' points to 'Нагой', which is not an entry with a reading");
    QTest::newRow("central image twice")
        << QStringLiteral("central") << QStringLiteral("central.txt:3: 'Гусь' twice");
    QTest::newRow("central images missing")
        << QStringLiteral("no central") << QStringLiteral("central.txt");
}

void TextsTest::checkFindsATextApartFromItsSources()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeSources(dir.path());
    const QString text = dir.filePath("dictionary.txt");
    // A good build from the minimal sources has to come first, so each change below starts from a
    // text that matches.
    const Run built = buildScript({dir.path(), QStringLiteral("-o"), text});
    QVERIFY2(built.exitCode == 0, qPrintable(built.output));
    const QByteArray good = readBytes(text);
    // Although p1 lists Гусь first, the built text opens with the Абажур entry under the
    // five-space indent.
    QVERIFY(good.startsWith("     Абажур (бумажный): целый - к тихим вечерам;"));

    if (change == QLatin1String("text"))
        writeBytes(text, QByteArray(good).replace("Гусь", "Гуси"));
    else if (change == QLatin1String("source"))
        writeBytes(dir.filePath("p1.txt"), "Абажур (бумажный): целый - к покою.\n");
    else if (change == QLatin1String("append"))
        writeBytes(text, good + "\n");
    else if (change == QLatin1String("remove"))
        QVERIFY(QFile::remove(text));
    else if (change == QLatin1String("break"))
        writeBytes(dir.filePath("p1.txt"), "Абажур бумажный - к покою.\n");
    else if (change == QLatin1String("wide"))
        writeBytes(dir.filePath("p3.txt"),
                   "Абрикос - мимолётная радость, которая запомнится вам на долгие годы\n");
    else if (change == QLatin1String("twice"))
        writeBytes(dir.filePath("p1.txt"), "Гусь: видеть - к гостям.\nГусь: гоготать - к ссоре.\n");
    else if (change == QLatin1String("pointer"))
        writeBytes(dir.filePath("p1.txt"), "Гусь: видеть - к гостям.\nГолый: см. Нагота.\n");
    else if (change == QLatin1String("chain"))
        writeBytes(dir.filePath("p1.txt"), "Гусь: видеть - к гостям.\nГолый: см. Нагой.\n"
                                           "Нагой: см. Гусь.\n");
    else if (change == QLatin1String("central"))
        writeBytes(dir.filePath("central.txt"), "# central\nГусь\n* Гусь\n");
    else if (change == QLatin1String("no central"))
        QVERIFY(QFile::remove(dir.filePath("central.txt")));

    // A null array marks a text that is gone, so the byte comparison below is skipped.
    const QByteArray before = QFile::exists(text) ? readBytes(text) : QByteArray();
    const Run check =
        buildScript({dir.path(), QStringLiteral("-o"), text, QStringLiteral("--check")});
    QVERIFY2(check.output.contains(expected), qPrintable(check.output));
    // The check passes only when nothing was changed.
    QCOMPARE(check.exitCode, change.isEmpty() ? 0 : 1);
    // The check neither creates nor deletes the text.
    QCOMPARE(QFile::exists(text), change != QLatin1String("remove")); // a check writes nothing
    // It does not rewrite the text either.
    if (!before.isNull())
        QCOMPARE(readBytes(text), before);
}

// The figures point an editor at pairs to rewrite: an image that runs into its meaning with no
// dash, a meaning that only repeats its image. Prose that merely uses "к", and a second image
// given its meaning after a colon, are not such pairs.
void TextsTest::figuresFindWeakPairs_data()
{
    // Each row gives the alphabetical and capital sources, then the items expected under the
    // undashed figure and the echo figure.
    QTest::addColumn<QByteArray>("alphabetical");
    QTest::addColumn<QByteArray>("capital");
    QTest::addColumn<QStringList>("undashed");
    QTest::addColumn<QStringList>("echoes");

    const QByteArray plainAlphabetical = "Гусь: видеть - к гостям.\n";
    QTest::newRow("second images with no dash")
        << plainAlphabetical
        << QByteArray("ВОДА - чистая к здоровью, мутная к болезни\n"
                      "ЛУЖА - сплетни; упасть в грязь к позору\n")
        << QStringList{QStringLiteral("чистая к здоровью"), QStringLiteral("мутная к болезни"),
                       QStringLiteral("упасть в грязь к позору")}
        << QStringList();
    QTest::newRow("prose with к")
        << plainAlphabetical
        << QByteArray("АВТОСТОП - надежда, что кто-то подвезёт вас к цели без ваших усилий\n"
                      "НАГОТА - стремление к искренности или страх разоблачения\n"
                      "ПОДОЗРЕНИЕ - недоверие к людям растёт из давней обиды\n"
                      "ВЗВЕШИВАНИЕ - строгий счёт к себе\n")
        << QStringList() << QStringList();
    QTest::newRow("second image after a colon")
        << plainAlphabetical
        << QByteArray("КЛЕТКА - страхи держат крепче прутьев; открытая клетка: вы свободны\n")
        << QStringList() << QStringList();
    QTest::newRow("meanings that repeat the image")
        << QByteArray("Кепка: потерять - к мелкой потере; найти - к обновке.\n")
        << QByteArray("ИЗМЕНА - измена себе: вы теряете своё\n") << QStringList()
        << QStringList{QStringLiteral("Кепка потерять - к мелкой потере"),
                       QStringLiteral("ИЗМЕНА - измена себе: вы теряете своё")};
}

void TextsTest::figuresFindWeakPairs()
{
    QFETCH(QByteArray, alphabetical);
    QFETCH(QByteArray, capital);
    QFETCH(QStringList, undashed);
    QFETCH(QStringList, echoes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeSources(dir.path());
    // Only p1 and p4 replace the minimal sources; the other files stay as written.
    writeBytes(dir.filePath("p1.txt"), alphabetical);
    writeBytes(dir.filePath("p4.txt"), capital);
    // An echo in the capital part fails the run; the figures are printed all the same.
    const Run run = buildScript({dir.path(), QStringLiteral("-o"), dir.filePath("dictionary.txt")});
    // Each item is the part of a reading where an image runs into its meaning with "к" and no
    // dash.
    QCOMPARE(listedUnder(run.output, QStringLiteral("capital part, meanings joined with no dash")),
             undashed);
    QCOMPARE(listedUnder(run.output, QStringLiteral("meanings that echo their image")), echoes);
}

// Each limit names what breaks it, and prose that only looks like such a fault is left alone. With
// --strict every limit fails the run.
void TextsTest::limitsFindFaults_data()
{
    // Each row gives the alphabetical source, another file with its content, the figure to read,
    // the items expected under it, and whether the strict run must fail.
    QTest::addColumn<QByteArray>("alphabetical"); // empty: the plain sources' own
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("fails");

    // With the minimal sources the single-pair figure is printed with no items and the run passes.
    QTest::newRow("nothing wrong")
        << QByteArray() << QString() << QByteArray()
        << QStringLiteral("alphabetical entries with a single pair") << QStringList() << false;

    // "Абажур" is found by its bare headword, "Голый" counts the pairs of the entry it points to.
    const QByteArray withPointer =
        "Гусь: видеть - к гостям; гоготать - к спору.\n"
        "Абажур (бумажный): целый - к тихим вечерам; рваный - к ссоре.\n"
        "Голый: см. Нагота.\n"
        "Нагота: на людях - стыд; в бане - покой; у реки - свобода; в поле - простор.\n";
    // The starred Гусь is reported against 6 pairs and the unstarred Абажур against 4. Голый is
    // not listed because the entry it points to has four pairs. Лебедь has no entry at all.
    QTest::newRow("central images thin or missing")
        << withPointer << QStringLiteral("central.txt")
        << QByteArray("# the images people look up most\n* Гусь\nАбажур\nГолый\nЛебедь\n")
        << QStringLiteral("central images with too few pairs")
        << QStringList{QStringLiteral("Гусь: 2 of 6 pairs"),
                       QStringLiteral("Абажур (бумажный): 2 of 4 pairs"),
                       QStringLiteral("Лебедь: no entry")}
        << true;
    // Only Гусь is reported: Голый is a pointer, and Нагота has two pairs.
    QTest::newRow("single pair, pointer beside it")
        << QByteArray("Гусь: видеть - к гостям.\nГолый: см. Нагота.\n"
                      "Нагота: на людях - стыд; в бане - покой.\n")
        << QString() << QByteArray() << QStringLiteral("alphabetical entries with a single pair")
        << QStringList{QStringLiteral("Гусь")} << true;

    // The items come in alphabetical order, not source order. The Мост and Грех readings are not
    // listed.
    QTest::newRow("echoes of four letters")
        << QByteArray("Мешок: пустой мешок - к пустым обещаниям; полный - к достатку.\n"
                      "Море: бурное море - предвещает бурные страсти; тихое - к покою.\n"
                      "Мумия: мумия ожила - старые страхи оживут; спит - к забвению.\n"
                      "Мост: переходить мост - перемены в судьбе; ветхий - к риску.\n"
                      "Ларец: открывать - откроется тайна; пустой - к скуке.\n"
                      "Грех: совершить - угрызения совести; простить - к миру.\n")
        << QString() << QByteArray() << QStringLiteral("meanings that echo their image")
        << QStringList{QStringLiteral("Ларец открывать - откроется тайна"),
                       QStringLiteral("Мешок пустой мешок - к пустым обещаниям"),
                       QStringLiteral("Море бурное море - предвещает бурные страсти"),
                       QStringLiteral("Мумия мумия ожила - старые страхи оживут")}
        << true;

    QTest::newRow("ё in one place, е in another")
        << QByteArray() << QStringLiteral("p4.txt")
        << QByteArray("ЛЕГКОСТЬ - вы дышите свободнее\nПЕРО - лёгкость в словах, всё сказано\n"
                      "ВЕДРО - все сыты, чем-то и о чём-то\n")
        << QStringLiteral("words written with ё and without")
        << QStringList{QStringLiteral("лёгкость / легкость")} << true;

    // Two big entries open their meanings with the same words in the same order; the third
    // opens three of its seven with "к".
    const QByteArray bigEntries =
        "Вода: пить - к миру; лить - сулит покой; нести - обещает встречу; разлить - к хлопотам; "
        "видеть - говорит о доме; мутная - предупреждает о споре; кипящая - означает жар.\n"
        "Снег: падает - к тишине; лежит - сулит отдых; тает - обещает весну; грязный - к заботам; "
        "белый - говорит о чистоте; глубокий - предупреждает о тяжести; мокрый - означает "
        "слякоть.\n"
        "Лес: тёмный - к страху; светлый - к радости; густой - к тайне; редкий - сулит простор; "
        "осенний - обещает урожай; зимний - говорит о покое; горелый - предупреждает о беде.\n";
    // Вода and Снег open their seven meanings with the same sequence of words, so they are
    // reported together; Лес opens differently.
    QTest::newRow("big entries alike")
        << bigEntries << QString() << QByteArray()
        << QStringLiteral("big entries (7 pairs or more) opening their meanings alike")
        << QStringList{QStringLiteral(
               "Вода, Снег: к / сулит / обещает / к / говорит / предупреждает / означает")}
        << true;
    // A third of 7 is about 2.33. Лес opens 3 meanings with "к" and is over the limit; Вода and
    // Снег open 2 each and are not.
    QTest::newRow("big entry mostly к")
        << bigEntries << QString() << QByteArray()
        << QStringLiteral("big entries with more than a third of their meanings opening with \"к\"")
        << QStringList{QStringLiteral("Лес: 3 of 7")} << true;

    // Only the phrase used four times is reported. The longer phrase is used three times, and "о
    // том, что вы ждёте" five times, but neither is listed.
    QTest::newRow("phrase four times, grammar five times")
        << QByteArray() << QStringLiteral("p3.txt")
        << QByteArray("Окно в сад - тихий вечер у окна\nОкно в поле - тихий вечер у окна\n"
                      "Окно во двор - тихий вечер у окна\nОкно на реку - тихий вечер у окна\n"
                      "Калитка - ясный день в поле, о том, что вы ждёте\n"
                      "Крыльцо - ясный день в поле, о том, что вы ждёте\n"
                      "Сени - ясный день в поле, о том, что вы ждёте\n"
                      "Погреб - о том, что вы ждёте\nЧердак - о том, что вы ждёте\n")
        << QStringLiteral("phrases of 4 words used more than 3 times")
        << QStringList{QStringLiteral("\"тихий вечер у окна\" 4 times (short)")} << true;

    // Only day 27 drops the verb with no dash before "к". Day 28 has its dash, and days 10 and 15
    // use "к" as a plain preposition.
    QTest::newRow("lunar day leaves out a verb")
        << QByteArray() << QStringLiteral("p2.txt")
        << lunarDays({{10, "Такой сон не к беде."},
                      {15, "День, близкий к полнолунию, ярок."},
                      {27, "Важны сны о воде: чистая к удаче, мутная к хлопотам."},
                      {28, "О воде: чистая - к удаче."}})
        << QStringLiteral("lunar days, a verb left out with no dash")
        << QStringList{QStringLiteral("day 27: чистая к удаче"),
                       QStringLiteral("day 27: мутная к хлопотам")}
        << true;

    // The items are not in source order. The Муж and Цыган-free readings, and lunar day 6, give
    // nothing.
    QTest::newRow("harm, promises, deceivers")
        << QByteArray("Затмение: солнечное - к беде с отцом или мужем; лунное - предупреждает о "
                      "тайных женских интригах.\n"
                      "Доктор: видеть доктора - больной выздоровеет; звать доктора - к заботе.\n"
                      "Цыган: гадает вам - обман; пляшет - к празднику.\n"
                      "Муж: муж болен - предупреждает о его усталости; муж поёт - к миру.\n"
                      "Мальчик: беременной - обещает рождение сына; играет - к радости.\n")
        << QStringLiteral("p2.txt")
        << lunarDays({{5, "Если снилась вода, тело ваше в порядке."},
                      {6, "Если приснился умерший родственник, вспомните его."}})
        << QStringLiteral("readings that foretell harm to a named person, promise a recovery or "
                          "a birth, or cast a people or a sex as deceivers")
        << QStringList{QStringLiteral(
                           "a recovery promised: Доктор видеть доктора - больной выздоровеет"),
                       QStringLiteral(
                           "harm to a named person: Затмение солнечное - к беде с отцом или мужем"),
                       QStringLiteral(
                           "a sex cast as deceivers: Затмение лунное - предупреждает о тайных "
                           "женских интригах"),
                       QStringLiteral(
                           "a birth foretold: Мальчик беременной - обещает рождение сына"),
                       QStringLiteral("a people cast as deceivers: Цыган гадает вам - обман"),
                       QStringLiteral("a recovery promised: day 5: тело ваше в порядке.")}
        << true;
    // "Цыганский табор" is not listed; only the reading about kin is.
    QTest::newRow("harm to kin in an omen")
        << QByteArray() << QStringLiteral("p3.txt")
        << QByteArray("Хвоинки на полу - покойник в дальней родне\n"
                      "Цыганский табор - вольная дорога\n")
        << QStringLiteral("readings that foretell harm to a named person, promise a recovery or "
                          "a birth, or cast a people or a sex as deceivers")
        << QStringList{QStringLiteral(
               "harm to a named person: Хвоинки на полу - покойник в дальней родне")}
        << true;

    // Of eight readings one may have the tail (0.14 of them, rounded down); of nine, two are one
    // too many.
    const QByteArray plainReadings = "АИСТ - добрая весть\nБАНЯ - вы смываете усталость\n"
                                     "ВЕТЕР - перемены, и вы их ждёте\nГОРА - вам по силам подъём\n"
                                     "ДОРОГА - ваш путь ясен\nЕЛЬ - покой зимы\n"
                                     "ЁЛКА - праздник ждёт вас\n";
    const QString tail = QStringLiteral("АКТЁР - роль, которую вы играете, стала тесной");
    // One tail out of eight is within the share, so even with --strict the run exits 0.
    QTest::newRow("который tail within the share")
        << QByteArray() << QStringLiteral("p4.txt") << plainReadings + tail.toUtf8() + "\n"
        << QStringLiteral("capital part, readings with a \"..., который\" tail (of 8)")
        << QStringList{tail} << false;
    QTest::newRow("который tails over the share")
        << QByteArray() << QStringLiteral("p4.txt")
        << plainReadings + tail.toUtf8() + "\nЖАР - чувство, которое трудно унять\n"
        << QStringLiteral("capital part, readings with a \"..., который\" tail (of 9)")
        << QStringList{tail, QStringLiteral("ЖАР - чувство, которое трудно унять")} << true;

    // ПЕРИЛА addresses the reader with "вам", and ЗАЩИТА gives no order, so neither is listed.
    QTest::newRow("orders without вы")
        << QByteArray() << QStringLiteral("p4.txt")
        << QByteArray("КЛЕЙ - держитесь за то, что пора отпустить\n"
                      "ПЕРИЛА - вам нужна опора; держитесь смело\n"
                      "СПИЧКА - вспышка; гаснет: не спешите\nЗАЩИТА - покой в защите\n")
        << QStringLiteral("capital part, readings that give orders without \"вы\"")
        << QStringList{QStringLiteral("КЛЕЙ - держитесь за то, что пора отпустить"),
                       QStringLiteral("СПИЧКА - вспышка; гаснет: не спешите")}
        << true;
}

void TextsTest::limitsFindFaults()
{
    QFETCH(QByteArray, alphabetical);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, figure);
    QFETCH(QStringList, expected);
    QFETCH(bool, fails);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeSources(dir.path());
    // An empty alphabetical column keeps the minimal p1, and an empty file name writes nothing
    // extra.
    if (!alphabetical.isEmpty())
        writeBytes(dir.filePath("p1.txt"), alphabetical);
    if (!file.isEmpty())
        writeBytes(dir.filePath(file), content);
    const Run run = buildScript({dir.path(), QStringLiteral("-o"), dir.filePath("dictionary.txt"),
                                 QStringLiteral("--strict")});
    // The build always runs with --strict, so any item under the figure should fail the run.
    QCOMPARE(listedUnder(run.output, figure), expected);
    QVERIFY2(run.exitCode == (fails ? 1 : 0), qPrintable(run.output));
    // The figure's title appears after "error: " exactly when the run fails.
    QCOMPARE(run.output.contains(QStringLiteral("error: ") + figure), fails);
}

// Without --strict a limit fails the run only for the parts it binds; in the others what breaks
// it is a warning. The single pairs of the alphabetical part warn, an order in the capital part
// fails.
void TextsTest::limitsBindOnlyTheirParts()
{
    // Runs the script three times on one folder: single-pair p1 without and then with --strict,
    // and finally with an order added to p4 and no --strict.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeSources(dir.path());
    writeBytes(dir.filePath("p1.txt"), "Гусь: видеть - к гостям.\n");
    const QStringList arguments{dir.path(), QStringLiteral("-o"), dir.filePath("dictionary.txt")};

    Run run = buildScript(arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(
        run.output.contains(QStringLiteral("warning: alphabetical entries with a single pair")),
        qPrintable(run.output));

    run = buildScript(arguments + QStringList{QStringLiteral("--strict")});
    // --strict turns the same single-pair warning into a failure.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(QStringLiteral("error: alphabetical entries with a single pair")),
             qPrintable(run.output));

    // A capital reading that orders without "вы" fails even without --strict.
    writeBytes(dir.filePath("p4.txt"), "КЛЕЙ - держитесь за то, что пора отпустить\n");
    run = buildScript(arguments);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(
                 QStringLiteral("error: capital part, readings that give orders without \"вы\"")),
             qPrintable(run.output));
}

void TextsTest::readerIsAddressedAsVy_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");

    // One row for each loaded part, up to four, each expecting no "ты" line.
    for (int part = 0; part < 4 && part < m_parts.size(); ++part)
        QTest::addRow("dictionary part %d", part + 1) << m_parts.at(part) << QStringList();

    const QStringList speaking{QStringLiteral("Арест: быть арестованным - чужая воля над тобой."),
                               QStringLiteral("АРШИН - Тебя станут мерить чужой меркой"),
                               QStringLiteral("ЗАМОЧНАЯ СКВАЖИНА - подсмотришь чужую тайну"),
                               QStringLiteral("Дом: твой родной - к покою.")};
    // Every line here must be flagged, each by a different form: тобой, Тебя, a verb in -ишь, and
    // твой.
    QTest::newRow("ты in its forms") << speaking << speaking;
    // "Мышь", "лишь" and "Тишь" are rejected by the lookahead, and "пишете" does not end in -ешь.
    QTest::newRow("words that only look like it")
        << QStringList{QStringLiteral("Мышь: серая - к тишине, лишь бы не в доме."),
                       QStringLiteral("Тишь да гладь - покой; вы пишете письмо - к вести.")}
        << QStringList();
}

void TextsTest::readerIsAddressedAsVy()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    QCOMPARE(thouLines(lines), expected);
}

void TextsTest::dictionaryHasFourPartsInOrder()
{
    QVERIFY2(m_partFaults.isEmpty(), qPrintable(m_partFaults.join(QLatin1String("; "))));
    QCOMPARE(m_parts.size(), 4);

    // The alphabetical part opens the text with an indented entry.
    const QStringList &alphabetical = m_parts.at(0);
    // The first line of the whole text is an indented alphabetical entry.
    QVERIFY(alphabetical.first().startsWith(kEntryIndent));

    // The lunar days come under the centred book title and their own heading.
    const QStringList &lunar = m_parts.at(1);
    QVERIFY(lunar.size() > 4);
    const QString title = lunar.at(0);
    QCOMPARE(title.trimmed(), QStringLiteral("СОННИК"));
    // Centred over the text, as wide as its widest line.
    qsizetype textWidth = 0;
    for (const QStringList &part : m_parts) {
        for (const QString &line : part)
            textWidth = std::max(textWidth, line.size());
    }
    // left is the title's leading spaces, and right is how far the widest line of any part runs
    // past the title's end. Worked example: a widest line of 57 and "СОННИК" behind 25 spaces give
    // left 25 and right 26, which passes.
    const qsizetype left = title.size() - title.trimmed().size();
    const qsizetype right = textWidth - title.size();
    QVERIFY2(
        qAbs(left - right) <= 1,
        qPrintable(QStringLiteral("title has %1 columns left, %2 right").arg(left).arg(right)));
    // The single blank lines around the heading are the empty strings splitParts keeps inside a
    // part.
    QCOMPARE(lunar.mid(1, 3),
             (QStringList{QString(), QStringLiteral("Дни от новолуния"), QString()}));
    // The day list starts at the fifth line of the part.
    QVERIFY(lunar.at(4).startsWith(QLatin1String("1. ")));

    // The two short dictionaries: image first, then the capital headwords.
    QVERIFY(!isAllCaps(m_parts.at(2).first().section(QLatin1Char(' '), 0, 0)));
    QVERIFY(isAllCaps(m_parts.at(3).first().section(QLatin1Char(' '), 0, 0)));
}

void TextsTest::alphabeticalPartIsSortedAndUnique()
{
    QVERIFY(!m_parts.isEmpty());
    const QCollator collator{QLocale(QLocale::Russian)};
    // Russian order files ё with е; a collator without locale data would put
    // ё after я and fail every ё-word below for the wrong reason.
    QVERIFY2(collator.compare(QStringLiteral("Ёж"), QStringLiteral("Ежевика")) < 0,
             "QCollator lacks Russian collation (Qt built without ICU?)");

    QStringList entries;
    for (const QString &line : m_parts.at(0)) {
        QVERIFY2(!line.isEmpty(), "empty line inside the alphabetical part");
        // An indented line starts a new entry; any other line is joined to the previous entry with
        // one space, undoing the wrap. A continuation line before the first entry fails.
        if (line.startsWith(kEntryIndent)) {
            QVERIFY2(!line.at(kEntryIndent.size()).isSpace(), qPrintable(line));
            entries << line.mid(kEntryIndent.size());
        } else {
            QVERIFY2(!entries.isEmpty() && !line.front().isSpace(), qPrintable(line));
            entries.last() += QLatin1Char(' ') + line;
        }
    }

    // A full entry has a headword, a colon, and at least one " - " pair, and ends in a period.
    static const QRegularExpression entryForm(QStringLiteral("^[^:]+: .+ - .+\\.$"));
    // "Голый: см. Нагота.": a headword that leads the reader to the entry holding the readings.
    static const QRegularExpression pointerForm(QStringLiteral("^[^:]+: см\\. ([^.:;]+)\\.$"));
    QStringList targets;
    QSet<QString> seen;
    QString previous;
    for (const QString &entry : std::as_const(entries)) {
        // A pointer entry is exempt from the pair form, and its target is kept for the check at
        // the end.
        const QRegularExpressionMatch pointer = pointerForm.match(entry);
        if (pointer.hasMatch())
            targets << pointer.captured(1);
        else
            QVERIFY2(entryForm.match(entry).hasMatch(), qPrintable(entry));
        const QString headword = entry.section(QLatin1Char(':'), 0, 0);
        QVERIFY2(!seen.contains(headword), qPrintable(QStringLiteral("twice: ") + headword));
        seen.insert(headword);
        if (!previous.isEmpty()) {
            // The comparison must be strictly less than zero, so headwords must rise by the
            // Russian collator; a repeat is already caught above.
            QVERIFY2(collator.compare(previous, headword) < 0,
                     qPrintable(QStringLiteral("%1 before %2").arg(previous, headword)));
        }
        previous = headword;
    }
    QCOMPARE(entries.first().section(QLatin1Char(':'), 0, 0), QStringLiteral("Абажур (бумажный)"));
    // Each pointer target must be a headword in this part.
    for (const QString &target : std::as_const(targets))
        QVERIFY2(seen.contains(target), qPrintable(QStringLiteral("points to nothing: ") + target));
}

void TextsTest::lunarDaysAreNumberedOnce()
{
    QVERIFY(m_parts.size() > 1);
    static const QRegularExpression dayStart(QStringLiteral("^(\\d+)\\. "));
    QList<int> days;
    // Each line after the heading either starts "N. " or continues the day above. A continuation
    // before the first day fails.
    for (const QString &line : m_parts.at(1).mid(4)) {
        QVERIFY2(!line.isEmpty() && !line.front().isSpace(), qPrintable(line));
        const QRegularExpressionMatch match = dayStart.match(line);
        if (match.hasMatch())
            days << match.captured(1).toInt();
        else
            QVERIFY2(!days.isEmpty(), qPrintable(line));
    }
    QList<int> expected;
    for (int day = 1; day <= 30; ++day)
        expected << day;
    // The day numbers must be 1 to 30 in order, each appearing once.
    QCOMPARE(days, expected);
}

void TextsTest::shortDictionaryEntries()
{
    QVERIFY(m_parts.size() > 2);
    // Every line is a whole entry: these are short enough never to wrap.
    static const QRegularExpression entryForm(QStringLiteral("^[А-ЯЁ][^ ].* - .+"));
    for (const QString &line : m_parts.at(2)) {
        // Single blank lines kept by splitParts only separate groups.
        if (line.isEmpty())
            continue;
        QVERIFY2(entryForm.match(line).hasMatch(), qPrintable(line));
        const QString image = line.section(QLatin1String(" - "), 0, 0);
        QVERIFY2(!isAllCaps(image.section(QLatin1Char(' '), 0, 0)), qPrintable(line));
    }
}

void TextsTest::capitalDictionaryEntries()
{
    QVERIFY(m_parts.size() > 3);
    // Capitals, spaces, parentheses and hyphens make up the headword, followed by " - " and a
    // non-space.
    static const QRegularExpression entryForm(QStringLiteral("^[А-ЯЁ][А-ЯЁ ()-]* - \\S"));
    // The first line of the part, and the first line after any blank, must be an entry even if its
    // first word fails isAllCaps.
    bool groupStart = true;
    for (const QString &line : m_parts.at(3)) {
        if (line.isEmpty()) {
            groupStart = true;
            continue;
        }
        // A line opening with a capitalised word is an entry; anything else
        // continues the meaning of the entry above, and the only dash of an
        // entry follows its headword on the first line.
        const bool entry = isAllCaps(line.section(QLatin1Char(' '), 0, 0));
        if (entry || groupStart)
            QVERIFY2(entryForm.match(line).hasMatch(), qPrintable(line));
        else
            QVERIFY2(!line.front().isSpace() && !line.startsWith(QLatin1String("- ")) &&
                         !line.contains(QLatin1String(" - ")),
                     qPrintable(line));
        groupStart = false;
    }
}

// Runs on QCoreApplication, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TextsTest)
#include "tst_texts.moc"
