// Saves made while another diary object, or another process, saves the same diary: every save
// reported as made is in the file, and none waits on or undoes another's.
#include "DiaryFolder.h"
#include "store/IniFile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

const QString kDiaryText = QStringLiteral("[10.12.2026]\r\n"
                                          "Сон был=Под утро\r\n"
                                          "Описание=Шёл дождь\r\n");

enum class Meanwhile { Write, Erase, SameKey, AnotherBatch };

} // namespace

class TestOtherWriters : public QObject
{
    Q_OBJECT
private slots:
    void batchKeepsWhatWasSavedMeanwhile_data();
    void batchKeepsWhatWasSavedMeanwhile();
    void writeAfterAnotherSaveKeepsIt();
    void savesOfSeveralProcessesAreAllKept();
    void saveWaitsForTheOneInProgress();
};

void TestOtherWriters::batchKeepsWhatWasSavedMeanwhile_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<QString>("memo"); // of 11.12.2026 once both are saved

    QTest::newRow("another entry written")
        << Meanwhile::Write << QStringList{"10.12.2026", "12.12.2026", "11.12.2026"} << "мой";
    QTest::newRow("an entry erased") << Meanwhile::Erase << QStringList{"11.12.2026"} << "мой";
    // The later save of the same field wins, as it would one after the other.
    QTest::newRow("the same field written")
        << Meanwhile::SameKey << QStringList{"10.12.2026", "11.12.2026"} << "мой";
    QTest::newRow("another batch committed")
        << Meanwhile::AnotherBatch << QStringList{"10.12.2026", "12.12.2026", "11.12.2026"}
        << "мой";
}

// The batch read the diary before the other save and commits after it: the other save stays.
void TestOtherWriters::batchKeepsWhatWasSavedMeanwhile()
{
    QFETCH(Meanwhile, meanwhile);
    QFETCH(QStringList, sections);
    QFETCH(QString, memo);

    QTemporaryDir dir;
    const QString path = dir.filePath("Save.vnx");
    QVERIFY(writeBytes(path, cp1251(kDiaryText)));
    TIniFile mine(path);
    TIniFile other(path);

    TIniFile::Batch batch(mine);
    mine.WriteString("11.12.2026", "Сон был", "Поздно");
    mine.WriteString("11.12.2026", "Описание", "мой");
    switch (meanwhile) {
    case Meanwhile::Write:
        other.WriteString("12.12.2026", "Описание", "чужой");
        break;
    case Meanwhile::Erase:
        other.EraseSection("10.12.2026");
        break;
    case Meanwhile::SameKey:
        other.WriteString("11.12.2026", "Описание", "чужой");
        break;
    case Meanwhile::AnotherBatch: {
        TIniFile::Batch theirs(other);
        other.WriteString("12.12.2026", "Сон был", "Рано");
        other.WriteString("12.12.2026", "Описание", "чужой");
        theirs.Commit();
        break;
    }
    }
    batch.Commit();

    TIniFile after(path);
    QStringList listed;
    after.ReadSections(listed);
    QCOMPARE(listed, sections);
    QCOMPARE(after.ReadString("11.12.2026", "Описание", ""), memo);
    QCOMPARE(after.ReadString("11.12.2026", "Сон был", ""), "Поздно");
    if (sections.contains("12.12.2026"))
        QCOMPARE(after.ReadString("12.12.2026", "Описание", ""), "чужой");
    // The diary object that saved reads what is on the disk.
    QStringList seen;
    mine.ReadSections(seen);
    QCOMPARE(seen, sections);
}

// A diary object that read the file before another saved it writes on the file as it is now.
void TestOtherWriters::writeAfterAnotherSaveKeepsIt()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Save.vnx");
    QVERIFY(writeBytes(path, cp1251(kDiaryText)));
    TIniFile mine(path);
    QCOMPARE(mine.ReadString("10.12.2026", "Описание", ""), "Шёл дождь");
    TIniFile(path).WriteString("12.12.2026", "Описание", "чужой");
    mine.WriteString("10.12.2026", "Описание", "мой");
    QCOMPARE(readBytes(path), cp1251(QStringLiteral("[10.12.2026]\r\n"
                                                    "Сон был=Под утро\r\n"
                                                    "Описание=мой\r\n"
                                                    "[12.12.2026]\r\n"
                                                    "Описание=чужой\r\n")));
}

// Several processes save entries of their own into one diary as fast as they can.
void TestOtherWriters::savesOfSeveralProcessesAreAllKept()
{
    constexpr int kWriters = 4;
    constexpr int kSaves = 60;
    QTemporaryDir dir;
    const QString path = dir.filePath("Save.vnx");
    QVERIFY(writeBytes(path, cp1251(kDiaryText)));

    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        auto writer = std::make_unique<QProcess>();
        writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer->start(QStringLiteral(BUSY_WRITER),
                      {path, QStringLiteral("w%1").arg(w), QString::number(kSaves)});
        QVERIFY(writer->waitForStarted());
        writers.push_back(std::move(writer));
    }
    QStringList reported;
    for (auto &writer : writers) {
        QVERIFY(writer->waitForFinished(120'000));
        reported +=
            QString::fromUtf8(writer->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer->exitCode(), 0); // no save failed
    }
    QCOMPARE(reported.size(), kWriters * kSaves);

    TIniFile ini(path);
    QStringList sections;
    ini.ReadSections(sections);
    for (const QString &entry : std::as_const(reported)) {
        QVERIFY2(sections.contains(entry), qPrintable(entry + " was reported saved but is gone"));
        QCOMPARE(ini.ReadString(entry, "Сон был", ""), entry.section(u'-', 0, 0));
    }
    QCOMPARE(sections.size(), kWriters * kSaves + 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Save.vnx"});
}

// While another save holds the diary, a save waits, and leaves the other's new file alone.
void TestOtherWriters::saveWaitsForTheOneInProgress()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Save.vnx");
    QVERIFY(writeBytes(path, cp1251(kDiaryText)));
    const QString theirs = dir.filePath("Save.vnx.velnora-new.Ab3dE9");
    QVERIFY(writeBytes(theirs, cp1251(kDiaryText)));

    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX), 0);
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(BUSY_WRITER), {path, QStringLiteral("w"), QStringLiteral("1")});
    QVERIFY(writer.waitForStarted());
    QVERIFY(!writer.waitForFinished(500));
    QVERIFY(QFileInfo::exists(theirs));
    QCOMPARE(readBytes(path), cp1251(kDiaryText));

    ::close(fd); // the other save is done
    QVERIFY(writer.waitForFinished(30'000));
    QCOMPARE(writer.exitCode(), 0);
    QCOMPARE(writer.readAllStandardOutput(), QByteArray("w-0\n"));
    QCOMPARE(TIniFile(path).ReadString("w-0", "Сон был", ""), "w");
}

QTEST_GUILESS_MAIN(TestOtherWriters)
#include "tst_otherwriters.moc"
