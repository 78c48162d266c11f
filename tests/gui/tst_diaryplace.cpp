// An installed copy of the program, in a folder its user may not write, keeps the diary in the
// user's data folder: nothing is made there until the first save, and a save that cannot be made
// names the file it tried.
#include "GuiTest.h"

#include <sys/stat.h>

class TestDiaryPlace : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void anInstalledCopySavesInTheDataFolder();
    void aRefusedSaveNamesTheDataFolderFile();

private:
    QByteArray m_home;
    QByteArray m_dataHome;
};

namespace
{
bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}
} // namespace

void TestDiaryPlace::init()
{
    m_home = qgetenv("HOME");
    m_dataHome = qgetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_HOME");
}

void TestDiaryPlace::cleanup()
{
    qputenv("HOME", m_home);
    if (m_dataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", m_dataHome);
    verifyNoStrayWindows();
}

void TestDiaryPlace::anInstalledCopySavesInTheDataFolder()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    FormFixture f;
    // The program's folder is read-only, as an installed program's is.
    QVERIFY(setMode(f.dir.path(), 0555));
    const auto restore = qScopeGuard([&] { setMode(f.dir.path(), 0700); });
    f.open();
    QVERIFY2(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             "something was written at start");

    f.memo(2)->setPlainText("Шёл по мосту");
    BoxAnswerer answer;
    f.trigger("N3");
    QVERIFY2(!answer.seen, qPrintable(answer.seen ? answer.seen->text : QString()));

    const QString diary = home.filePath(".local/share/velnora/Save.vnx");
    const TIniFile ini(diary);
    QCOMPARE(ini.ReadString("11.12.2026", "Описание", " "), "Шёл по мосту");
    QCOMPARE(f.dates(), QStringList{"11.12.2026"});
    QVERIFY(QDir(f.dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QCOMPARE(QFileInfo(diary).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
}

void TestDiaryPlace::aRefusedSaveNamesTheDataFolderFile()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // A home that is no folder: no one, root included, can make the data folder in it.
    const QString home = root.filePath("home");
    QVERIFY(writeBytes(home, "a file"));
    qputenv("HOME", QFile::encodeName(home));
    FormFixture f;
    QVERIFY(setMode(f.dir.path(), 0555));
    const auto restore = qScopeGuard([&] { setMode(f.dir.path(), 0700); });
    f.open();
    f.memo(2)->setPlainText("Шёл по мосту");
    BoxAnswerer answer;
    f.trigger("N3");
    QVERIFY(answer.seen);
    QCOMPARE(answer.seen->icon, QMessageBox::Critical);
    QCOMPARE(answer.seen->text, "Unable to write to " + home + "/.local/share/velnora/Save.vnx.");
    QCOMPARE(f.memo(2)->Text(), "Шёл по мосту");
}

VELNORA_GUI_TEST_MAIN(TestDiaryPlace)
#include "tst_diaryplace.moc"
