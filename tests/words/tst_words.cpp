/*
 * Tests the words module with Qt Test: splitting text into word spans, reducing word forms to
 * stems, folding case and letters, and checking words against a common-word list. Each `_data`
 * slot builds a table of rows, and Qt Test runs the slot of the same name once per row, where
 * QFETCH reads that row's columns. The first slot checks the process's own memory mappings, so it
 * only works where `/proc/self/maps` exists. It also relies on running before any other call to
 * Stem.
 */
#include "words/Words.h"

#include <QFile>
#include <QTest>

// Qt Test runs private slots in the order they are declared, so the stemmer-loading check must
// stay first: any earlier Stem call would already have loaded the library.
class tst_words : public QObject
{
    Q_OBJECT
private slots:
    void stemmerOpenedWithTheFirstStem();
    void split_data();
    void split();
    void sameStem_data();
    void sameStem();
    void differentStem_data();
    void differentStem();
    void fold();
    void common_data();
    void common();
};

// The Snowball library is not part of a start of the program: it comes in with the first word
// stemmed, and stems as it always did.
void tst_words::stemmerOpenedWithTheFirstStem()
{
    // The lambda rereads the mappings on each call because the check needs a fresh view before and
    // after the first stem. An unreadable file gives an empty array.
    const auto mapped = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    };
    QVERIFY(mapped().contains("libQt6Core")); // the list is read at all
    QVERIFY(!mapped().contains("libstemmer"));
    // This call both checks that case and ending do not change the stem and is the first stem of
    // the run, which loads the library.
    QCOMPARE(words::Stem(u"Лодку"), words::Stem(u"лодка"));
    QVERIFY(mapped().contains("libstemmer"));
}

void tst_words::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("punctuation only") << QStringLiteral(" ,.- !") << QStringList();
    QTest::newRow("lines and commas")
        << QStringLiteral("Мост, лодка\r\nчисло 7.") << QStringList{"Мост", "лодка", "число", "7"};
    QTest::newRow("hyphen inside a word")
        << QStringLiteral("кто-то шёл - туда") << QStringList{"кто-то", "шёл", "туда"};
    QTest::newRow("hyphen at the ends") << QStringLiteral("-дом- ") << QStringList{"дом"};
    QTest::newRow("quotes") << QStringLiteral("\"белую\"") << QStringList{"белую"};
    QTest::newRow("latin and digits") << QStringLiteral("UFO42 x") << QStringList{"UFO42", "x"};
    // A doubled hyphen splits "a--b" into two words. A hyphen at either end of a word is dropped,
    // so "x-" gives "x".
    QTest::newRow("hyphens doubled or alone")
        << QStringLiteral("a--b -дом- x-") << QStringList{"a", "b", "дом", "x"};
    // Letters with combining marks, such as e with U+0301, stay one word. Number characters like ½
    // and Ⅻ count as words.
    QTest::newRow("other alphabets and marks")
        << QStringLiteral("Ζεύς café naïve 東京 e\u0301 ½ Ⅻ")
        << QStringList{"Ζεύς", "café", "naïve", "東京", "e\u0301", "½", "Ⅻ"};
    // ҂ is the only input here that does not come back as a word.
    QTest::newRow("Cyrillic beyond Russian") << QStringLiteral("Україна ґанок Ѣ ѣ ҂ Ӂ")
                                             << QStringList{"Україна", "ґанок", "Ѣ", "ѣ", "Ӂ"};
}

void tst_words::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QStringList got;
    // Split returns positions into the text, not copies, so each word is cut out with mid.
    for (const words::Span &s : words::Split(text))
        got << text.mid(s.begin, s.length);
    QCOMPARE(got, words);
}

void tst_words::sameStem_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");

    QTest::newRow("accusative") << QStringLiteral("лодка") << QStringLiteral("лодку");
    QTest::newRow("instrumental") << QStringLiteral("лодка") << QStringLiteral("лодкой");
    QTest::newRow("plural") << QStringLiteral("лошадь") << QStringLiteral("лошадей");
    QTest::newRow("letter case") << QStringLiteral("МОСТ") << QStringLiteral("мост");
    QTest::newRow("ё as е") << QStringLiteral("ёлка") << QStringLiteral("елку");
    QTest::newRow("adjective") << QStringLiteral("белая") << QStringLiteral("белую");
    QTest::newRow("verb") << QStringLiteral("летать") << QStringLiteral("летал");
    QTest::newRow("latin folded") << QStringLiteral("UFO") << QStringLiteral("ufo");
}

void tst_words::sameStem()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QCOMPARE(words::Stem(a), words::Stem(b));
    // Without this check, two words that both stemmed to an empty string would pass as the same
    // stem.
    QVERIFY(!words::Stem(a).isEmpty());
}

void tst_words::differentStem_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");

    QTest::newRow("other word") << QStringLiteral("лодка") << QStringLiteral("лошадь");
    // Digits must keep their own stems, not collapse to one.
    QTest::newRow("other number") << QStringLiteral("7") << QStringLiteral("8");
}

void tst_words::differentStem()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QVERIFY(words::Stem(a) != words::Stem(b));
}

void tst_words::fold()
{
    QCOMPARE(words::Fold(u"Ёжик ЁЛКА"), QStringLiteral("ежик елка"));
    QCOMPARE(words::Fold(u"UFO-7"), QStringLiteral("ufo-7"));
    // Pasted with combining marks: е and U+0308, И and U+0306.
    QCOMPARE(words::Fold(u"е\u0308лка ЗАИ\u0306КА"), QStringLiteral("елка зайка"));
}

void tst_words::common_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("common");

    QTest::newRow("conjunction") << QStringLiteral("и") << true;
    QTest::newRow("verb of every dream") << QStringLiteral("было") << true;
    // The row folds Её to ее before the lookup, as callers are expected to.
    QTest::newRow("pronoun with ё, folded") << words::Fold(u"Её") << true;
    // The list is folded as the words looked up are: "моё" is written with ё in it.
    QTest::newRow("ё in the list, е looked up") << QStringLiteral("мое") << true;
    QTest::newRow("the dream itself") << QStringLiteral("сон") << true;
    QTest::newRow("a thing seen") << QStringLiteral("лодка") << false;
    QTest::newRow("another thing seen") << QStringLiteral("мост") << false;
}

void tst_words::common()
{
    QFETCH(QString, word);
    QFETCH(bool, common);
    QCOMPARE(words::IsCommon(word), common);
}

// No application object is created, since nothing here needs an event loop.
QTEST_APPLESS_MAIN(tst_words)
#include "tst_words.moc"
