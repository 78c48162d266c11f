#include "GuiTest.h"

#include <QLabel>

namespace
{

// The shared objects mapped into this process now.
QByteArray mappedFiles()
{
    return readBytes(QStringLiteral("/proc/self/maps"));
}

QWidget *topLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name)
            return w;
    }
    return nullptr;
}

} // namespace

// The main window as it starts: what it does not show yet is not loaded yet.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void aMissingStatisticsModuleIsSaidSo();
    void chartsAreLoadedOnlyWithTheStatistics();
};

void TestStartup::cleanup()
{
    verifyNoStrayWindows();
}

// Nowhere to load the module from (the test's folder holds none, and its library paths are
// Qt's own): the user is told, the main window carries on, and the next attempt tries again.
void TestStartup::aMissingStatisticsModuleIsSaidSo()
{
    FormFixture f(cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2")));
    f.open();
    for (int attempt = 0; attempt < 2; ++attempt) {
        BoxAnswerer answer;
        f.trigger("StatisticsAction");
        QVERIFY(answer.seen);
        QCOMPARE(answer.seen->title, "Velnora");
        QCOMPARE(answer.seen->icon, QMessageBox::Critical);
        QCOMPARE(answer.seen->text, "Статистика недоступна: нет файла velnora_statistics.so.");
    }
    QVERIFY(!topLevel("StatisticsWindow"));
    QVERIFY(!mappedFiles().contains("libQt6Charts"));
    QVERIFY(f.form->isVisible());
    f.form->close();
}

void TestStartup::chartsAreLoadedOnlyWithTheStatistics()
{
    FormFixture f(cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2") +
                         entryText("11.12.2026", "Поздно ночью", "Река", "4")));
    f.open();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // What waits for the window to be on screen has run: the dictionary is in its box.
    QTRY_VERIFY(!f.memo(5)->document()->isEmpty());
    QVERIFY2(!mappedFiles().contains("libQt6Charts"), "Qt Charts loaded at start");
    QVERIFY(!mappedFiles().contains("velnora_statistics.so"));

    QCoreApplication::addLibraryPath(QStringLiteral(STATISTICS_MODULE_DIR));
    BoxAnswerer answer; // a module not found would be said in a box
    f.trigger("StatisticsAction");
    QVERIFY2(!answer.seen, answer.seen ? qPrintable(answer.seen->text) : "");
    QWidget *statistics = topLevel("StatisticsWindow");
    QVERIFY(statistics && statistics->isVisible());
    QCOMPARE(statistics->windowTitle(), "Статистика");
    QCOMPARE(statistics->findChild<QLabel *>("Label3")->text(), "записей: 2");
    QVERIFY(mappedFiles().contains("/velnora_statistics.so"));
    QVERIFY(mappedFiles().contains("libQt6Charts"));

    // The module's window behaves as one made by the program: Escape closes it, and the command
    // shows the same one again with the diary read afresh.
    QTest::keyClick(statistics, Qt::Key_Escape);
    QVERIFY(!statistics->isVisible());
    QVERIFY(writeBytes(f.diaryPath(), cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2"))));
    f.trigger("StatisticsAction");
    QCOMPARE(topLevel("StatisticsWindow"), statistics);
    QVERIFY(statistics->isVisible());
    QCOMPARE(statistics->findChild<QLabel *>("Label3")->text(), "записей: 1");
    statistics->hide();
    f.form->close();
}

VELNORA_GUI_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
