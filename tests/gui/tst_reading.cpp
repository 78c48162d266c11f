// The dictionary and the article are laid out line by line for their boxes: a line that the box
// wraps leaves a stray word alone on the next row and breaks the reading. Each line is checked in
// the real box, in the face the box reads in, at the box's real text width.

#include "GuiTest.h"

#include "forms/Unit2.h"

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QTextBlock>

namespace
{

struct Fit {
    QStringList wrapped; // "line N (W px): text" for each line the box breaks
    qreal widest = 0;    // the widest line's advance, in pixels
    qreal room = 0;      // the width a line may take without breaking
};

// Lays out every line of the memo's text at the memo's present width.
Fit measure(TMemo *memo)
{
    Fit fit;
    QTextDocument *document = memo->document();
    const QFontMetricsF metrics(memo->font());
    fit.room = memo->viewport()->width() - 2 * document->documentMargin();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block); // lays the block out if it is not yet
        const qreal advance = metrics.horizontalAdvance(block.text());
        fit.widest = std::max(fit.widest, advance);
        if (block.layout()->lineCount() > 1)
            fit.wrapped << QStringLiteral("line %1 (%2 px): %3")
                               .arg(block.blockNumber() + 1)
                               .arg(advance, 0, 'f', 1)
                               .arg(block.text());
    }
    return fit;
}

// The memo must really read in the narrow face: in a wider fallback every check here would
// measure the wrong glyphs.
void verifyReadingFace(const TMemo *memo)
{
    const QString family = QFontInfo(memo->font()).family();
    QVERIFY2(
        family == QLatin1String("PT Sans Narrow"),
        qPrintable(QStringLiteral("the memo reads in %1; install fonts-paratype").arg(family)));
}

QString report(const Fit &fit)
{
    return QStringLiteral("%1 of the lines wrap (room %2 px, widest %3 px): %4")
        .arg(fit.wrapped.size())
        .arg(fit.room, 0, 'f', 1)
        .arg(fit.widest, 0, 'f', 1)
        .arg(fit.wrapped.mid(0, 10).join(QLatin1String("; ")));
}

TMemo *shownDictionary(FormFixture &f)
{
    f.open();
    f.trigger("N6");
    auto *memo = f.child<TMemo>("Memo5");
    if (!QTest::qWaitFor([memo] { return memo->document()->blockCount() > 1000; }))
        qFatal("the dictionary never loaded");
    return memo;
}

} // namespace

class TestReading : public QObject
{
    Q_OBJECT
private slots:
    void dictionaryLinesFitTheirBox();
    void articleLinesFitTheirBox();
    void aLineTooWideForTheBoxIsFound_data();
    void aLineTooWideForTheBoxIsFound();
};

void TestReading::dictionaryLinesFitTheirBox()
{
    FormFixture f;
    TMemo *memo = shownDictionary(f);
    verifyReadingFace(memo);
    const Fit fit = measure(memo);
    qInfo("dictionary: room %.1f px, widest line %.1f px", fit.room, fit.widest);
    QVERIFY2(fit.wrapped.isEmpty(), qPrintable(report(fit)));
}

void TestReading::articleLinesFitTheirBox()
{
    FormFixture f;
    f.open();
    TForm2 article;
    f.trigger("N9");
    auto *memo = article.findChild<TMemo *>("Memo1");
    QVERIFY(memo->document()->blockCount() > 60);
    verifyReadingFace(memo);
    const Fit fit = measure(memo);
    qInfo("article: room %.1f px, widest line %.1f px", fit.room, fit.widest);
    QVERIFY2(fit.wrapped.isEmpty(), qPrintable(report(fit)));
    article.hide();
}

// The same measure on small texts in the dictionary's own box, so that a pass above means the
// lines fit rather than that nothing was looked at.
void TestReading::aLineTooWideForTheBoxIsFound_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("wrappedLines");

    const QString wide = QString(50, QChar(u'Ш'));
    const QString narrow = QString(50, QChar(u'і'));
    QTest::newRow("short lines") << QStringLiteral("     Гусь: видеть - к гостям.\nк дороге.")
                                 << QStringList();
    QTest::newRow("fifty narrow letters") << narrow << QStringList();
    QTest::newRow("fifty capital Ш")
        << QStringLiteral("к гостям.\n") + wide << QStringList{QStringLiteral("line 2")};
    QTest::newRow("one long line among short ones")
        << QStringLiteral("а\n") + QString(12, QChar(u'x')).replace(u'x', QStringLiteral("слово "))
        << QStringList{QStringLiteral("line 2")};
}

void TestReading::aLineTooWideForTheBoxIsFound()
{
    QFETCH(QString, text);
    QFETCH(QStringList, wrappedLines);

    FormFixture f;
    TMemo *memo = shownDictionary(f);
    memo->setPlainText(text);
    QStringList found;
    for (const QString &line : measure(memo).wrapped)
        found << line.section(QLatin1Char(' '), 0, 1);
    QCOMPARE(found, wrappedLines);
}

VELNORA_GUI_TEST_MAIN(TestReading)
#include "tst_reading.moc"
