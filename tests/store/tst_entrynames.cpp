// The name a second (third...) dream of the same night is given.
#include "store/EntryNames.h"

#include <QtTest>

// Each case gives the name in the box and the names already saved, and checks the name the next
// dream of that night gets.
class TestEntryNames : public QObject
{
    Q_OBJECT
private slots:
    void nextDreamOfTheNight_data();
    void nextDreamOfTheNight();
    void aNightAmongACenturyOfEntries();
};

void TestEntryNames::nextDreamOfTheNight_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("next");

    const QString d = QStringLiteral("11.12.2026");
    // With nothing saved, the box itself counts as the night's first dream, so the next is still
    // "(2)".
    QTest::newRow("first dream not saved yet") << d << QStringList() << "11.12.2026 (2)";
    QTest::newRow("first dream saved") << d << QStringList{d} << "11.12.2026 (2)";
    QTest::newRow("second saved too") << d << QStringList{d, d + " (2)"} << "11.12.2026 (3)";
    // The box's own " (2)" is taken off to find the night's name; with d and d (2) saved, the next
    // is "(3)".
    QTest::newRow("from the second in the box")
        << d + " (2)" << QStringList{d, d + " (2)"} << "11.12.2026 (3)";
    // The lowest free number from 2 is used: d and d (3) are saved, so "(2)" is still free.
    QTest::newRow("a gap is used first") << d << QStringList{d, d + " (3)"} << "11.12.2026 (2)";
    QTest::newRow("end blanks of names ignored")
        << d << QStringList{" 11.12.2026 (2)\t", "11.12.2026 (3) "} << "11.12.2026 (4)";
    QTest::newRow("end blanks of the box dropped")
        << "  11.12.2026 (2) " << QStringList{d + " (2)"} << "11.12.2026 (3)";
    // Case is ignored when matching, but the new name keeps the box's own spelling, "Утро".
    QTest::newRow("letter case ignored")
        << "Утро" << QStringList{"утро (2)", "УТРО (3)"} << "Утро (4)";
    // A suffix with no space before it, or a longer date, is not the same night, so "(2)" stays
    // free.
    QTest::newRow("other dates do not count")
        << d << QStringList{"10.12.2026 (2)", "11.12.2026(2)", "111.12.2026 (2)"}
        << "11.12.2026 (2)";
    QTest::newRow("double figures")
        << d + " (10)" << QStringList{d + " (2)", d + " (3)", d + " (4)", d + " (5)", d + " (6)",
                                      d + " (7)", d + " (8)", d + " (9)", d + " (10)"}
        << "11.12.2026 (11)";
    // "(2)" alone has no name before it, so the whole box is kept and " (2)" added.
    QTest::newRow("only a number in the box is kept") << "(2)" << QStringList() << "(2) (2)";
    QTest::newRow("brackets inside stay")
        << "сон (у моря) 11.12" << QStringList() << "сон (у моря) 11.12 (2)";
}

void TestEntryNames::nextDreamOfTheNight()
{
    QFETCH(QString, box);
    QFETCH(QStringList, names);
    QFETCH(QString, next);
    QCOMPARE(NextDreamOfTheNight(box, names), next);
}

void TestEntryNames::aNightAmongACenturyOfEntries()
{
    // A hundred years of entries, every night with three dreams.
    QStringList names;
    const QDate first(1926, 1, 1);
    // 36500 days, each saved as three names (109,500 in all); only 01.06.2000 and its (2) and (3)
    // may count, giving "(4)".
    for (int day = 0; day < 36500; ++day) {
        const QString date = first.addDays(day).toString("dd.MM.yyyy");
        names << date << date + " (2)" << date + " (3)";
    }
    QCOMPARE(NextDreamOfTheNight("01.06.2000", names), "01.06.2000 (4)");
}

QTEST_GUILESS_MAIN(TestEntryNames)
#include "tst_entrynames.moc"
