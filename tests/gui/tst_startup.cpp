#include "GuiTest.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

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

    void notLoadedAtStart_data();
    void notLoadedAtStart();
    void aMissingModuleIsSaidSo_data();
    void aMissingModuleIsSaidSo();
    void chartsAreLoadedOnlyWithTheStatistics();
    void printSupportIsLoadedOnlyWithPrinting();
    void firstInstalledFaceIsTaken_data();
    void firstInstalledFaceIsTaken();
    void textIsGivenOneFace();
};

void TestStartup::cleanup()
{
    verifyNoStrayWindows();
}

// Libraries the first paint of the main window has no use for: the window is up, painted, and
// what waits for it to be on screen (the dictionary) has run, and still none of them is loaded.
void TestStartup::notLoadedAtStart_data()
{
    QTest::addColumn<QByteArray>("library");

    QTest::newRow("Qt Charts, for the statistics") << QByteArray("libQt6Charts");
    QTest::newRow("the statistics module") << QByteArray("velnora_statistics.so");
    QTest::newRow("Qt Print Support, for printing") << QByteArray("libQt6PrintSupport");
    QTest::newRow("the printing module") << QByteArray("velnora_printing.so");
    QTest::newRow("Snowball, for search and statistics") << QByteArray("libstemmer");
}

void TestStartup::notLoadedAtStart()
{
    QFETCH(QByteArray, library);
    FormFixture f(cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2") +
                         entryText("11.12.2026", "Поздно ночью", "Река", "4")));
    f.open();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QTRY_VERIFY(!f.memo(5)->document()->isEmpty());
    QCOMPARE(f.memo(2)->Text(), "Река"); // today's entry, in the editor
    QVERIFY2(!mappedFiles().contains(library), library + " loaded at start");
    f.form->close();
}

// Nowhere to load the module from (the test's folder holds none, and its library paths are
// Qt's own): the user is told, the main window carries on, and the next attempt tries again.
void TestStartup::aMissingModuleIsSaidSo_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("library");

    QTest::newRow("statistics") << QByteArray("StatisticsAction")
                                << "Статистика недоступна: нет файла velnora_statistics.so."
                                << QByteArray("libQt6Charts");
    QTest::newRow("printing") << QByteArray("PrintAction")
                              << "Печать недоступна: нет файла velnora_printing.so."
                              << QByteArray("libQt6PrintSupport");
}

void TestStartup::aMissingModuleIsSaidSo()
{
    QFETCH(QByteArray, action);
    QFETCH(QString, message);
    QFETCH(QByteArray, library);
    FormFixture f(cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2")));
    f.open();
    for (int attempt = 0; attempt < 2; ++attempt) {
        BoxAnswerer answer;
        f.trigger(action.constData());
        QVERIFY(answer.seen);
        QCOMPARE(answer.seen->title, "Velnora");
        QCOMPARE(answer.seen->icon, QMessageBox::Critical);
        QCOMPARE(answer.seen->text, message);
    }
    for (QWidget *w : QApplication::topLevelWidgets()) // nothing opened but the main window
        QVERIFY2(w == f.form.get() || !w->isVisible(), qPrintable(w->objectName()));
    QVERIFY(!mappedFiles().contains(library));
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

// The print command loads the module, and Qt Print Support with it, and shows Qt's preview of the
// entry; before that, neither is in the program.
void TestStartup::printSupportIsLoadedOnlyWithPrinting()
{
    FormFixture f(cp1251(entryText("11.12.2026", "Поздно ночью", "Река", "4")));
    f.open();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QVERIFY2(!mappedFiles().contains("libQt6PrintSupport"), "Qt Print Support loaded at start");

    QCoreApplication::addLibraryPath(QStringLiteral(PRINTING_MODULE_DIR));
    // The print dialog is answered with its button, the preview noted and closed. The test does
    // not link Qt Print Support: the preview is known by its class's name.
    QStringList seen;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&seen] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        seen.append(QString::fromLatin1(modal->metaObject()->className()));
        if (auto *buttons = modal->findChild<QDialogButtonBox *>("Buttons"))
            buttons->button(QDialogButtonBox::Ok)->click();
        else
            qobject_cast<QDialog *>(modal)->reject();
    });
    answer.start(10);
    f.trigger("PrintAction");
    answer.stop();
    QCOMPARE(seen, (QStringList{"TExportDialog", "QPrintPreviewDialog"}));
    QVERIFY(mappedFiles().contains("/velnora_printing.so"));
    QVERIFY(mappedFiles().contains("libQt6PrintSupport"));
    f.form->close();
}

void TestStartup::firstInstalledFaceIsTaken_data()
{
    QTest::addColumn<QStringList>("faces");
    QTest::addColumn<QString>("taken");

    const QString missing = QStringLiteral("Velnora Missing Face");
    QTest::newRow("the first, installed")
        << QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}
        << "Liberation Sans";
    QTest::newRow("a missing face passed over")
        << QStringList{missing, QStringLiteral("DejaVu Sans")} << "DejaVu Sans";
    QTest::newRow("the start of a family's name is not the family")
        << QStringList{QStringLiteral("Liberation"), QStringLiteral("DejaVu Sans")}
        << "DejaVu Sans";
    QTest::newRow("nor is a family whose name it starts")
        << QStringList{QStringLiteral("PT Sans Narrow Extra"), QStringLiteral("DejaVu Sans")}
        << "DejaVu Sans";
    QTest::newRow("letter case aside")
        << QStringList{QStringLiteral("liberation sans")} << "liberation sans";
    QTest::newRow("none installed")
        << QStringList{missing, QStringLiteral("Velnora Missing Narrow")} << QString();
    QTest::newRow("no faces") << QStringList() << QString();
}

void TestStartup::firstInstalledFaceIsTaken()
{
    QFETCH(QStringList, faces);
    QFETCH(QString, taken);
    QCOMPARE(FirstInstalledFace(faces), taken);
}

// The window's face and the reading face are each one family, the first installed of those the
// windows are laid out for: with a list of families every start would ask fontconfig for each
// one's fallbacks before the window shows.
void TestStartup::textIsGivenOneFace()
{
    const QFont face = QApplication::font();
    QCOMPARE(face.families(), QStringList{QStringLiteral("Liberation Sans")});
    QCOMPARE(QFontInfo(face).family(), "Liberation Sans");
    QCOMPARE(face.pixelSize(), 11);

    TMemo memo;
    memo.SetReadingFace();
    QCOMPARE(memo.font().families(), QStringList{QStringLiteral("PT Sans Narrow")});
    QCOMPARE(QFontInfo(memo.font()).family(), "PT Sans Narrow");
}

VELNORA_GUI_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
