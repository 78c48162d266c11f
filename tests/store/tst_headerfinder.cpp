#include "store/IniText.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace inifile;

// Listing the diary looks through the file piece by piece without keeping it; what it finds must
// be exactly what reading the whole text finds, wherever the pieces happen to end.
class TestHeaderFinder : public QObject
{
    Q_OBJECT

private slots:
    void findsWhatTheWholeTextFinds_data();
    void findsWhatTheWholeTextFinds();
    void randomTextsInRandomPieces();
    void longLinesCostOnePass();
    void changedTextKeepsItsList();
};

namespace
{

QString describe(const HeaderList &headers)
{
    QStringList out;
    for (const Header &h : headers)
        out << QStringLiteral("%1-%2:%3").arg(h.begin).arg(h.next).arg(headers.name(h));
    return out.join(u" | ");
}

HeaderFinder::Index inPieces(const QByteArray &bytes, const QList<qsizetype> &cuts)
{
    HeaderFinder finder;
    qsizetype at = 0;
    for (const qsizetype cut : cuts) {
        finder.add(QByteArrayView(bytes).sliced(at, cut - at));
        at = cut;
    }
    finder.add(QByteArrayView(bytes).sliced(at));
    return finder.finish();
}

// Compares, with the place where the pieces were cut in the message.
void compareWithWhole(const QByteArray &bytes, const QList<qsizetype> &cuts)
{
    const Text whole(bytes);
    const HeaderFinder::Index found = inPieces(bytes, cuts);
    QStringList where;
    for (const qsizetype cut : cuts)
        where << QString::number(cut);
    const QString context =
        QStringLiteral("text %1, cut at %2")
            .arg(QString::fromLatin1(bytes.toPercentEncoding()), where.join(u','));
    QVERIFY2(describe(found.headers) == describe(whole.headers()),
             qPrintable(context + ": " + describe(found.headers) + " instead of " +
                        describe(whole.headers())));
    QVERIFY2(found.bodyBegin == whole.bodyBegin && found.bodyEnd == whole.bodyEnd,
             qPrintable(context));
    QVERIFY2(found.headers.codec.decode("\xC0") == whole.codec.decode("\xC0"), qPrintable(context));
}

} // namespace

void TestHeaderFinder::findsWhatTheWholeTextFinds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one header, CR LF") << QByteArray("[01.12.2026]\r\nk=v\r\n");
    QTest::newRow("LF only") << QByteArray("[a]\nk=v\n[b]\nk=w\n");
    QTest::newRow("CR only") << QByteArray("[a]\rk=v\r[b]\rk=w\r");
    QTest::newRow("mixed breaks") << QByteArray("[a]\r\n\r[b]\n\r\n[c]\r");
    QTest::newRow("blanks before the bracket") << QByteArray("x\r\n \t [a] \r\n\t[b]");
    QTest::newRow("bracket inside a line") << QByteArray("k=[a]\r\n x[b]\r\n[c]");
    QTest::newRow("header without its closing bracket") << QByteArray("[a\r\n[b");
    QTest::newRow("last line without a break") << QByteArray("k=v\r\n[a]");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[\xD1\x81\xD0\xBE\xD0\xBD]\r\n");
    QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("first bytes of a mark only") << QByteArray("\xEF\xBB[a]");
    QTest::newRow("end marks") << QByteArray("[a]\r\nk=v\r\n[b\x1A\x1A");
    QTest::newRow("end marks after a break") << QByteArray("[a]\r\n\x1A");
    QTest::newRow("end mark inside, then text") << QByteArray("[a\x1A]\r\n\x1A[b]");
    QTest::newRow("only end marks") << QByteArray("\x1A\x1A\x1A");
    QTest::newRow("Windows-1251 names") << QByteArray("[\xD1\xEE\xED 1]\r\n[\xFF]\r\n");
    QTest::newRow("blank lines and a comment") << QByteArray("\r\n\r\n;[x]\r\n  \r\n[y]\r\n");
}

void TestHeaderFinder::findsWhatTheWholeTextFinds()
{
    QFETCH(QByteArray, bytes);
    compareWithWhole(bytes, {});
    // Every way of cutting it in two and in three.
    for (qsizetype a = 0; a <= bytes.size(); ++a) {
        compareWithWhole(bytes, {a});
        for (qsizetype b = a; b <= bytes.size(); ++b)
            compareWithWhole(bytes, {a, b});
        if (QTest::currentTestFailed())
            return;
    }
}

void TestHeaderFinder::randomTextsInRandomPieces()
{
    // Made of what matters to finding lines and headers, so that every awkward neighbour meets.
    static const char kAlphabet[] = {'[',    ']',    ' ', '\t',   '\r',   '\n',  'a',
                                     '\xFF', '\x1A', '=', '\xEF', '\xBB', '\xBF'};
    QRandomGenerator random(20261213);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        const int length = int(random.bounded(40));
        for (int i = 0; i < length; ++i)
            bytes.append(kAlphabet[random.bounded(int(sizeof kAlphabet))]);
        QList<qsizetype> cuts;
        qsizetype at = 0;
        while (at < bytes.size()) {
            at += random.bounded(1, 6);
            if (at < bytes.size())
                cuts << at;
        }
        compareWithWhole(bytes, cuts);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestHeaderFinder::longLinesCostOnePass()
{
    // A line of many megabytes, given in small pieces, is looked at once: a header that long is
    // found whole, and a line that is no header is passed over without being kept.
    const qsizetype size = 8 * 1024 * 1024;
    const QByteArray header = "[" + QByteArray(size, 'x') + "]\r\n[b]\r\n";
    const QByteArray plain = "k=" + QByteArray(size, 'x') + "\r\n[b]\r\n";
    const QByteArray blanks = QByteArray(size, ' ') + "[a]\r\n";
    for (const QByteArray &bytes : {header, plain, blanks}) {
        QList<qsizetype> cuts;
        for (qsizetype at = 4096; at < bytes.size(); at += 4096)
            cuts << at;
        compareWithWhole(bytes, cuts);
    }
}

// A text changed in place keeps its list of headers up to date rather than looking through the
// whole text again: after any change of whole lines, as writes make them, the list is what a fresh
// reading of the changed text finds, names and places.
void TestHeaderFinder::changedTextKeepsItsList()
{
    static const char *const kLines[] = {"[a]",   " [b] ", "[\xD1\xEE\xED]", "k=v",
                                         "k=[c]", "",      ";[d]",           "[e"};
    QRandomGenerator random(20261214);
    const auto someLines = [&](int most) {
        QByteArray bytes;
        for (int n = int(random.bounded(most + 1)); n > 0; --n)
            bytes += QByteArray(kLines[random.bounded(int(std::size(kLines)))]) + "\r\n";
        return bytes;
    };
    const auto lineStarts = [](const QByteArray &bytes) {
        QList<qsizetype> starts{0};
        for (qsizetype i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n')
                starts << i + 1;
        return starts;
    };
    for (int round = 0; round < 500; ++round) {
        Text text(someLines(8));
        text.headers();
        for (int change = 0; change < 4; ++change) {
            const QList<qsizetype> starts = lineStarts(text.data);
            qsizetype begin = starts[random.bounded(int(starts.size()))];
            qsizetype end = starts[random.bounded(int(starts.size()))];
            if (begin > end)
                std::swap(begin, end);
            const QByteArray before = text.data;
            text.apply({begin, end, someLines(3)});
            const Text fresh(text.data);
            QVERIFY2(describe(text.headers()) == describe(fresh.headers()),
                     qPrintable(QStringLiteral("%1 with [%2, %3) changed: %4 instead of %5")
                                    .arg(QString::fromLatin1(before.toPercentEncoding()),
                                         QString::number(begin), QString::number(end),
                                         describe(text.headers()), describe(fresh.headers()))));
        }
    }
}

QTEST_GUILESS_MAIN(TestHeaderFinder)
#include "tst_headerfinder.moc"
