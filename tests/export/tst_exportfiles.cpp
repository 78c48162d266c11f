#include "ExportFixture.h"
#include "export/DiaryExport.h"
#include "export/DiaryPages.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QtTest>

#include <algorithm>

using exporting::Entry;

namespace
{

// What poppler reads out of a PDF file: its text, or its description with -info.
QString poppler(const QString &tool, const QStringList &args)
{
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("%s failed", qPrintable(tool));
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray markdownOf(const QList<Entry> &entries)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    exporting::WriteText(buffer, exporting::Format::Markdown, {QStringLiteral("Дневник сна"), {}},
                         entries);
    return buffer.data();
}

const QStringList kCaptions{"Сон был:", "Степень осознанности:"};

} // namespace

class TestExportFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void markdownShowsWhatWasTyped_data();
    void markdownShowsWhatWasTyped();
    void pdfReadsBack();
    void pdfStoppedHalfWayLeavesNothing();
    void pdfShapesTheScriptsThatNeedIt();
    void pdfDrawsLettersNoFaceHasAsBoxes();
};

void TestExportFiles::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (Debian's poppler-utils) is not installed: bash scripts/setup.sh");
}

void TestExportFiles::markdownShowsWhatWasTyped_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("emphasis and code") << QStringLiteral("*звёзды* _река_ **мост** `код` ~~нет~~");
    QTest::newRow("links and html")
        << QStringLiteral("[ссылка](http://x) ![картинка](x.png) <b>жирный</b> <http://x>");
    QTest::newRow("bare links and addresses") << QStringLiteral(
        "см. https://сон.рф/лодка, www.sonnik.ru и WWW.Son.ru; пишите son@mail.ru");
    QTest::newRow("entities") << QStringLiteral("&amp; &lt; &#60; Том & Джерри");
    QTest::newRow("block starts") << QStringLiteral(
        "# не заголовок\r\n1. не список\r\n2) и не этот\r\n- нет\r\n+ нет\r\n"
        "> не цитата\r\n---\r\n===\r\n| a | b |");
    QTest::newRow("indented") << QStringLiteral("    не код\r\n\tи не этот");
    QTest::newRow("backslashes") << QStringLiteral("C:\\сны\\\r\n\\*звёзды\\*");
    QTest::newRow("line breaks kept") << QStringLiteral("Лес\r\nРека\nМост\r\n\r\nЛодка");
    QTest::newRow("emoji") << QStringLiteral("луна 🌙 и звезда ⭐");
}

void TestExportFiles::markdownShowsWhatWasTyped()
{
    QFETCH(QString, value);
    const QString name = QStringLiteral("07.02.2025 (2) *#*");
    const QByteArray md =
        markdownOf({Entry{name, QDate(2025, 2, 7), value, value, value, value, value, value}});
    // Read as a Markdown reader reads it (CommonMark with GitHub's tables and strike-through).
    QTextDocument doc;
    doc.setMarkdown(QString::fromUtf8(md));
    QStringList shown;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QVERIFY2(!block.textList(), qPrintable(block.text()));
        QCOMPARE(block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel), 0);
        QVERIFY2(!block.blockFormat().hasProperty(QTextFormat::BlockCodeFence) &&
                     !block.blockFormat().nonBreakableLines(),
                 qPrintable(block.text()));
        QVERIFY2(block.blockFormat().marker() == QTextBlockFormat::MarkerType::NoMarker,
                 qPrintable(block.text()));
        QVERIFY(!doc.rootFrame()->childFrames().size());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat format = f.charFormat();
            QVERIFY2(!format.isAnchor() && !format.fontItalic() && !format.fontStrikeOut() &&
                         !format.fontFixedPitch() && !format.isImageFormat(),
                     qPrintable(f.text()));
            if (format.fontWeight() > QFont::Normal && block.blockFormat().headingLevel() == 0)
                QVERIFY2(kCaptions.contains(f.text().trimmed()), qPrintable(f.text()));
        }
        shown += block.text().split(QChar::LineSeparator);
    }
    QVERIFY(shown.contains(name));
    // Every line typed is shown as typed; blanks at its start are no longer markup there.
    for (const QString &line : exporting::LinesOf(value)) {
        if (line.trimmed().isEmpty())
            continue;
        const auto found = std::count_if(shown.begin(), shown.end(), [&](const QString &s) {
            return s.trimmed() == line.trimmed() ||
                   s.trimmed() == QStringLiteral("Сон был: ") + line.trimmed() ||
                   s.trimmed() == QStringLiteral("Степень осознанности: ") + line.trimmed();
        });
        QVERIFY2(found == 6, qPrintable(line + QStringLiteral(" shown %1 times").arg(found)));
    }
}

void TestExportFiles::pdfReadsBack()
{
    DiaryFolder folder;
    // Enough text for several pages, in Cyrillic, and a name that is not a date.
    QList<Entry> entries;
    for (int day = 1; day <= 12; ++day) {
        QStringList lines;
        for (int line = 1; line <= 12; ++line)
            lines << QStringLiteral("Строка %1 сна %2: шёл по мосту, мост стал лодкой.")
                         .arg(line)
                         .arg(day);
        entries.append({QStringLiteral("%1.02.2025").arg(day, 2, 10, QLatin1Char('0')),
                        QDate(2025, 2, day), QStringLiteral("Поздно ночью"),
                        QStringLiteral("Лёгкость"), lines.join(QStringLiteral("\r\n")),
                        QStringLiteral("Мост, лодка"), QStringLiteral("К переменам"),
                        QString::number(day % 11)});
    }
    entries.append({QStringLiteral("без даты"), QDate(), QString(), QString(),
                    QStringLiteral("<script>&"), QString(), QString(), QString()});
    const QString pdf = folder.path(QStringLiteral("сны.pdf"));
    const exporting::Heading heading{QStringLiteral("Дневник сна"),
                                     {QStringLiteral("Записей: 13")}};
    QVERIFY(exporting::WriteFile(pdf, folder.diary(), [&](QIODevice &out) {
        return exporting::WritePdf(out, heading, entries);
    }));

    const QString info = poppler(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
    const int pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    QVERIFY2(pages >= 3, qPrintable(info));

    // The text in reading order: the heading, then each entry's date, captions and lines, in the
    // order given, each page numbered at its foot.
    QStringList expected{QStringLiteral("Дневник сна"), QStringLiteral("Записей: 13")};
    for (const Entry &e : entries) {
        expected << e.name;
        for (const exporting::Field &f : exporting::Fields()) {
            const QString &value = e.*f.text;
            if (value.isEmpty())
                continue;
            if (f.multiLine)
                expected << f.caption << exporting::LinesOf(value);
            else
                expected << f.caption + QStringLiteral(": ") + value;
        }
    }
    for (int page = 1; page <= pages; ++page) {
        const QString text =
            poppler(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                     QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
        QStringList lines;
        for (const QString &line : text.split(u'\n')) {
            const QString l = line.trimmed().remove(QChar(u'\f'));
            if (!l.isEmpty())
                lines << l;
        }
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.takeLast(), QString::number(page));
        for (const QString &line : lines) {
            QVERIFY2(!expected.isEmpty(), qPrintable(line));
            QCOMPARE(line, expected.takeFirst());
        }
    }
    QCOMPARE(expected, QStringList());
}

void TestExportFiles::pdfStoppedHalfWayLeavesNothing()
{
    DiaryFolder folder;
    const QString pdf = folder.path(QStringLiteral("сны.pdf"));
    const QList<Entry> entries(50, Entry{QStringLiteral("01.01.2025"), QDate(2025, 1, 1), QString(),
                                         QString(), QStringLiteral("Сон"), QString(), QString(),
                                         QString()});
    qsizetype seen = 0;
    qsizetype of = 0;
    QVERIFY(!exporting::WriteFile(pdf, folder.diary(), [&](QIODevice &out) {
        return exporting::WritePdf(out, {}, entries, [&](qsizetype done, qsizetype total) {
            seen = done;
            of = total;
            return done < 10;
        });
    }));
    QCOMPARE(seen, 10);
    QCOMPARE(of, 50);
    QCOMPARE(folder.files(), QStringList());
}

void TestExportFiles::pdfShapesTheScriptsThatNeedIt()
{
    // Russian is drawn letter by letter, a stress mark over its letter; Arabic letters join, so
    // they must be shaped: joined, each reads back as its joined form (initial, medial, final).
    // Hindi is there for the letters no face of the test machine may have: drawn as boxes, or
    // in whatever face has them, never a failed export.
    if (QFontDatabase::families(QFontDatabase::Arabic).isEmpty())
        QSKIP("no Arabic face installed (Debian's fonts-dejavu-core): bash scripts/setup.sh");
    DiaryFolder folder;
    const QString stressed = QStringLiteral("Сло\u0301во");
    const QString arabic = QStringLiteral("مرحبا");
    const QString pdf = folder.path(QStringLiteral("сны.pdf"));
    const QList<Entry> entries{
        {QStringLiteral("01.02.2025"), QDate(2025, 2, 1), QString(), QString(),
         stressed + QStringLiteral(" и ") + arabic + QStringLiteral(" и नमस्ते"), QString(),
         QString(), QString()}};
    QVERIFY(exporting::WriteFile(pdf, folder.diary(), [&](QIODevice &out) {
        return exporting::WritePdf(out, {}, entries);
    }));

    const QString text = poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY2(text.contains(stressed + QStringLiteral(" и ")), qPrintable(text));
    const auto joined = std::count_if(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0xFE70 && c.unicode() <= 0xFEFF;
    });
    QVERIFY2(joined == arabic.size(), qPrintable(text));
}

// A letter that no installed face has still leaves a mark on the page, an empty box, so that the
// reader sees something is there. Two pages that differ only in three such letters against
// three spaces: the one with the letters has more ink by about three boxes' outlines.
void TestExportFiles::pdfDrawsLettersNoFaceHasAsBoxes()
{
    // Private use letters, which the faces of the test machine do not have (a face somewhere that
    // has them would be drawn instead: ink all the same).
    const QString unknown(3, QChar(0xE000));
    DiaryFolder folder;
    const auto inkWith = [&](const QString &middle) {
        const QString pdf = folder.path(QStringLiteral("boxes.pdf"));
        const QList<Entry> entries{{QStringLiteral("01.02.2025"), QDate(2025, 2, 1), QString(),
                                    QString(), QStringLiteral("Сон ") + middle + " лес", QString(),
                                    QString(), QString()}};
        if (!exporting::WriteFile(pdf, folder.diary(), [&](QIODevice &out) {
                return exporting::WritePdf(out, {}, entries);
            }))
            qFatal("export failed");
        const QString png = folder.path(QStringLiteral("page"));
        poppler(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-gray"),
                 QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, png});
        const QImage page(png + QStringLiteral(".png"));
        qsizetype ink = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                ink += 255 - qGray(page.pixel(x, y));
        return ink;
    };
    const qsizetype withSpaces = inkWith(QStringLiteral("   "));
    const qsizetype withBoxes = inkWith(unknown);
    // A box of a 10.5-point face at 200 dots per inch is some 15 by 25 dots, its outline about 80
    // dots of ink; half of that for three boxes leaves room for the letters' shading.
    QVERIFY2(withBoxes - withSpaces > 3 * 80 * 255 / 2,
             qPrintable(QStringLiteral("%1 against %2").arg(withBoxes).arg(withSpaces)));
}

QTEST_MAIN(TestExportFiles)
#include "tst_exportfiles.moc"
