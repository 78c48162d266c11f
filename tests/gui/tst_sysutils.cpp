/*
 * Checks the runtime helpers the program builds on: integer parsing and its error text, date and
 * time text under the default locale, the folder part of a path, and the full stop an error report
 * gets. Each case feeds one helper its row's input and compares the result, and cleanup restores
 * the C locale as default so a locale set by one row does not reach the next.
 */
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"

#include <QtTest>

class TestSysUtils : public QObject
{
    Q_OBJECT
private slots:
    // Without this the default locale set by datesAndTimesFollowTheLocale would stay in force for
    // every later test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void strToInt_data();
    void strToInt();
    void datesAndTimesFollowTheLocale_data();
    void datesAndTimesFollowTheLocale();
    void filePathKeepsItsSeparator();
    void errorReportEndsWithAFullStop_data();
    void errorReportEndsWithAFullStop();
};

void TestSysUtils::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("digit") << "7" << true << 7;
    QTest::newRow("ten") << "10" << true << 10;
    QTest::newRow("leading blanks") << "  3" << true << 3;
    QTest::newRow("signs") << "-4" << true << -4;
    QTest::newRow("hex with $") << "$1A" << true << 26;
    QTest::newRow("hex with 0x") << "0x10" << true << 16;
    // The edges of int are accepted: 2147483647 and -2147483648, the latter built from a long long
    // because the literal 2147483648 does not fit in int.
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("trailing blank") << "3 " << false << 0;
    QTest::newRow("decimal comma") << "2,5" << false << 0;
    QTest::newRow("word") << "много" << false << 0;
    QTest::newRow("two signs") << "--1" << false << 0;
    // One past either edge is refused, not wrapped round.
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("too small") << "-2147483649" << false << 0;
    QTest::newRow("far too large") << "99999999999999999999" << false << 0;
}

void TestSysUtils::strToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // Valid rows compare the value; invalid ones must raise EConvertError quoting the text as
    // given, e.g. "'3 ' is not a valid integer value".
    if (valid) {
        QCOMPARE(StrToInt(text), value);
        return;
    }
    try {
        StrToInt(text);
        QFAIL("no error raised");
    } catch (const EConvertError &e) {
        QCOMPARE(e.Message(), "'" + text + "' is not a valid integer value");
    }
}

void TestSysUtils::datesAndTimesFollowTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    // The C locale writes a four-digit year and an hour without its leading zero, "7:08:09";
    // German writes a two-digit year.
    QTest::newRow("C: the Russian formats") << QLocale::c() << "05.03.2026"
                                            << "7:08:09";
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << "05.03.2026"
                             << "07:08:09";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "05.03.26"
                            << "07:08:09";
}

void TestSysUtils::datesAndTimesFollowTheLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QLocale::setDefault(locale);
    QCOMPARE(DateToStr(QDate(2026, 3, 5)), date);
    QCOMPARE(TimeToStr(QTime(7, 8, 9)), time); // and no time-zone name
}

void TestSysUtils::filePathKeepsItsSeparator()
{
    // The folder keeps its trailing separator, and a bare name yields an empty string.
    QCOMPARE(ExtractFilePath("/home/anna/velnora/velnora"), "/home/anna/velnora/");
    QCOMPARE(ExtractFilePath("velnora"), QString());
}

void TestSysUtils::errorReportEndsWithAFullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A text ending in a letter or a question mark gets a full stop; one ending in a quote, full
    // stop or exclamation mark is left as it is, and an empty one stays empty.
    QTest::newRow("letter") << "Unable to write to /x/Save.vnx"
                            << "Unable to write to /x/Save.vnx.";
    QTest::newRow("quote") << "'a' is not a valid integer value'"
                           << "'a' is not a valid integer value'";
    QTest::newRow("full stop") << "Готово."
                               << "Готово.";
    QTest::newRow("question mark") << "Что?"
                                   << "Что?.";
    QTest::newRow("exclamation") << "Стоп!"
                                 << "Стоп!";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSysUtils::errorReportEndsWithAFullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(TApplication::ReportText(message), shown);
}

QTEST_GUILESS_MAIN(TestSysUtils)
#include "tst_sysutils.moc"
