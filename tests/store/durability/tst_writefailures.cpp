// A save that cannot be made says so and leaves the diary, and its folder, exactly as they were.
#include "DiaryBytes.h"
#include "DiaryFolder.h"
#include "DiskFaults.h"
#include "InChild.h"
#include "store/IniFile.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

enum class Obstacle {
    ReadOnlyFile,
    ReadOnlyFolder,
    MissingFolder,
    PathIsFolder,
    FullDisk,
    FullDiskNewDiary,
    // The diary is there but cannot be read whole: saving what little was read would lose the
    // rest.
    UnreadableFile,
    ReadFailsPartWay,
};
enum class Operation { Write, Erase, SaveEntry };

QByteArray diaryBytes()
{
    QStringEncoder cp1251("windows-1251");
    return cp1251.encode(QStringLiteral("; Дневник сна\r\n"
                                        "[10.12.2026]\r\n"
                                        "Сон был=Под утро\r\n"
                                        "Описание=\u0098Шёл дождь,\\r\\nи я летел\r\n"
                                        "\r\n"
                                        "[11.12.2026]\r\n"
                                        "Сон был=Поздно ночью\r\n"));
}

// Bigger than any file size limit set below, with text that has to be quoted and escaped.
QString bigValue()
{
    QString value;
    while (value.size() < 256 * 1024)
        value += QStringLiteral("Долгий сон про море 🌊\r\n");
    return value;
}

void attempt(Operation op, const QString &path)
{
    TIniFile ini(path);
    switch (op) {
    case Operation::Write:
        ini.WriteString(QStringLiteral("11.12.2026"), QStringLiteral("Описание"), bigValue());
        break;
    case Operation::Erase:
        ini.EraseSection(QStringLiteral("10.12.2026"));
        break;
    case Operation::SaveEntry: {
        // A whole entry as one save: a changed entry, a new one, and the big value last.
        TIniFile::Batch batch(ini);
        ini.WriteString(QStringLiteral("10.12.2026"), QStringLiteral("Сон был"),
                        QStringLiteral("Поздно ночью"));
        ini.WriteString(QStringLiteral("12.12.2026"), QStringLiteral("Сон был"),
                        QStringLiteral("Под утро"));
        ini.WriteString(QStringLiteral("12.12.2026"), QStringLiteral("Описание"), bigValue());
        batch.Commit();
        break;
    }
    }
}

struct Outcome {
    enum Kind { Refused, Succeeded, OtherError, Unreachable, SetupFailed } kind;
    QString message;
};

Outcome attemptHere(Operation op, const QString &path)
{
    try {
        attempt(op, path);
        return {Outcome::Succeeded, {}};
    } catch (const EIniFileException &e) {
        return {Outcome::Refused, e.Message()};
    } catch (const std::exception &e) {
        return {Outcome::OtherError, QString::fromUtf8(e.what())};
    }
}

// Runs the attempt in a child process that first gives up root (folder permissions do not stop
// root) or limits the size of the files it may write (as a full disk would). The child only
// reports back through a pipe and its exit code.
Outcome attemptInChild(Operation op, const QString &path, bool asNobody, rlim_t fileSizeLimit)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const auto end = runInChild([&]() -> std::pair<int, QByteArray> {
        if (asNobody) {
            if (!becomeNobody())
                return {Outcome::SetupFailed, {}};
            if (::access(folder.constData(), X_OK) != 0)
                return {Outcome::Unreachable, {}};
        }
        if (fileSizeLimit != RLIM_INFINITY) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return {Outcome::SetupFailed, {}};
        }
        const Outcome outcome = attemptHere(op, path);
        return {outcome.kind, outcome.message.toUtf8()};
    });
    if (!end)
        return {Outcome::SetupFailed, QStringLiteral("no child process")};
    if (!WIFEXITED(end->status))
        return {Outcome::SetupFailed, QStringLiteral("the child died: status %1").arg(end->status)};
    return {Outcome::Kind(WEXITSTATUS(end->status)), QString::fromUtf8(end->message)};
}

const char *describe(Outcome::Kind kind)
{
    switch (kind) {
    case Outcome::Refused:
        return "refused";
    case Outcome::Succeeded:
        return "succeeded";
    case Outcome::OtherError:
        return "failed with another error";
    case Outcome::Unreachable:
        return "could not reach the folder";
    case Outcome::SetupFailed:
        return "could not be set up";
    }
    return "?";
}

bool isRoot()
{
    return ::geteuid() == 0;
}

} // namespace

class TestWriteFailures : public QObject
{
    Q_OBJECT
private slots:
    void refusedSaveChangesNothing_data();
    void refusedSaveChangesNothing();
    void saveIntoAFolderThatCannotBeListed_data();
    void saveIntoAFolderThatCannotBeListed();
    void allEntriesOfADiaryThatCannotBeRead();
    void readThatFailedPartWayIsTriedAgain();
};

void TestWriteFailures::refusedSaveChangesNothing_data()
{
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<Operation>("op");

    QTest::newRow("read-only file, write") << Obstacle::ReadOnlyFile << Operation::Write;
    QTest::newRow("read-only file, erase") << Obstacle::ReadOnlyFile << Operation::Erase;
    QTest::newRow("read-only folder, write") << Obstacle::ReadOnlyFolder << Operation::Write;
    QTest::newRow("read-only folder, erase") << Obstacle::ReadOnlyFolder << Operation::Erase;
    QTest::newRow("missing folder, write") << Obstacle::MissingFolder << Operation::Write;
    QTest::newRow("path is a folder, write") << Obstacle::PathIsFolder << Operation::Write;
    QTest::newRow("path is a folder, erase") << Obstacle::PathIsFolder << Operation::Erase;
    QTest::newRow("path is a folder, whole entry")
        << Obstacle::PathIsFolder << Operation::SaveEntry;
    QTest::newRow("disk full, write") << Obstacle::FullDisk << Operation::Write;
    QTest::newRow("disk full, first write") << Obstacle::FullDiskNewDiary << Operation::Write;
    QTest::newRow("read-only file, whole entry") << Obstacle::ReadOnlyFile << Operation::SaveEntry;
    QTest::newRow("read-only folder, whole entry")
        << Obstacle::ReadOnlyFolder << Operation::SaveEntry;
    QTest::newRow("disk full, whole entry") << Obstacle::FullDisk << Operation::SaveEntry;
    QTest::newRow("disk full, first entry") << Obstacle::FullDiskNewDiary << Operation::SaveEntry;
    QTest::newRow("write-only file, write") << Obstacle::UnreadableFile << Operation::Write;
    QTest::newRow("write-only file, erase") << Obstacle::UnreadableFile << Operation::Erase;
    QTest::newRow("write-only file, whole entry")
        << Obstacle::UnreadableFile << Operation::SaveEntry;
    QTest::newRow("read fails part-way, write") << Obstacle::ReadFailsPartWay << Operation::Write;
    QTest::newRow("read fails part-way, erase") << Obstacle::ReadFailsPartWay << Operation::Erase;
    QTest::newRow("read fails part-way, whole entry")
        << Obstacle::ReadFailsPartWay << Operation::SaveEntry;
}

void TestWriteFailures::refusedSaveChangesNothing()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(Operation, op);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath(obstacle == Obstacle::MissingFolder ? "missing" : "diary");
    const QString path = folder + QStringLiteral("/Save.vnx");
    if (obstacle != Obstacle::MissingFolder)
        QVERIFY(QDir().mkdir(folder));
    if (obstacle == Obstacle::PathIsFolder) {
        QVERIFY(QDir().mkdir(path));
        QVERIFY(writeBytes(path + QStringLiteral("/inside.txt"), "kept"));
    } else if (obstacle != Obstacle::MissingFolder && obstacle != Obstacle::FullDiskNewDiary) {
        QVERIFY(writeBytes(path, diaryBytes()));
        QVERIFY(setMode(path, 0644));
    }
    // Whatever happens, the folder must be removable again afterwards.
    const auto restore = qScopeGuard([&] { setMode(folder, 0755); });

    bool asNobody = false;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    switch (obstacle) {
    case Obstacle::ReadOnlyFile:
        QVERIFY(setMode(path, 0444));
        break;
    case Obstacle::ReadOnlyFolder:
        // Root writes into any folder, so the save is made as nobody, who owns the diary.
        if (isRoot()) {
            asNobody = true;
            QVERIFY(setMode(root.path(), 0711));
            for (const QString &p : {folder, path})
                QVERIFY(::chown(QFile::encodeName(p).constData(), kNobody, kNogroup) == 0);
        }
        QVERIFY(setMode(folder, 0555));
        break;
    case Obstacle::FullDisk:
        fileSizeLimit = rlim_t(QFileInfo(path).size()) + 64;
        break;
    case Obstacle::FullDiskNewDiary:
        fileSizeLimit = 64;
        break;
    case Obstacle::UnreadableFile:
        // Mode 0200 stops only those who are not root: the save is made as nobody, who owns the
        // diary and its folder and may write both, but not read the diary.
        if (!isRoot())
            QSKIP("needs root to hand the diary to nobody");
        asNobody = true;
        QVERIFY(setMode(root.path(), 0711));
        for (const QString &p : {folder, path})
            QVERIFY(::chown(QFile::encodeName(p).constData(), kNobody, kNogroup) == 0);
        QVERIFY(setMode(path, 0200));
        break;
    case Obstacle::MissingFolder:
    case Obstacle::PathIsFolder:
    case Obstacle::ReadFailsPartWay:
        break;
    }

    const FolderSnapshot before = FolderSnapshot::of(root.path());
    const bool inChild = asNobody || fileSizeLimit != RLIM_INFINITY;
    // Past the first entry's header and into its lines.
    if (obstacle == Obstacle::ReadFailsPartWay)
        QVERIFY(DiskFaults::failReadsOf(path, 40));
    const Outcome outcome =
        inChild ? attemptInChild(op, path, asNobody, fileSizeLimit) : attemptHere(op, path);
    DiskFaults::stop();
    if (outcome.kind == Outcome::Unreachable)
        QSKIP("nobody cannot reach the temporary folder; set TMPDIR to a folder all can enter");

    QVERIFY2(outcome.kind == Outcome::Refused,
             qPrintable(QStringLiteral("the save %1: %2")
                            .arg(QLatin1StringView(describe(outcome.kind)), outcome.message)));
    QCOMPARE(outcome.message, QStringLiteral("Unable to write to ") + path);
    const FolderSnapshot after = FolderSnapshot::of(root.path());
    QCOMPARE(after.names(), before.names()); // no temporary file left anywhere
    QVERIFY(after == before);
}

void TestWriteFailures::saveIntoAFolderThatCannotBeListed_data()
{
    QTest::addColumn<bool>("syncWorks");
    QTest::newRow("the disk takes the save") << true;
    QTest::newRow("the disk fails to sync") << false;
}

// A folder its owner may write into and enter but not list (mode 0311) cannot be opened to sync
// the rename that saved the diary: the save is made durable another way, or reported as failed.
void TestWriteFailures::saveIntoAFolderThatCannotBeListed()
{
    QFETCH(bool, syncWorks);
    if (!isRoot())
        QSKIP("needs root to hand the folder to nobody");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath("diary");
    const QString path = folder + QStringLiteral("/Save.vnx");
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(writeBytes(path, diaryBytes()));
    QVERIFY(setMode(root.path(), 0711));
    for (const QString &p : {folder, path})
        QVERIFY(::chown(QFile::encodeName(p).constData(), kNobody, kNogroup) == 0);
    QVERIFY(setMode(folder, 0311));
    const auto restore = qScopeGuard([&] { setMode(folder, 0755); });

    if (!syncWorks)
        DiskFaults::failFileSystemSyncs();
    const Outcome outcome = attemptInChild(Operation::Write, path, true, RLIM_INFINITY);
    DiskFaults::stop();
    if (outcome.kind == Outcome::Unreachable)
        QSKIP("nobody cannot reach the temporary folder; set TMPDIR to a folder all can enter");

    QCOMPARE(describe(outcome.kind), describe(syncWorks ? Outcome::Succeeded : Outcome::Refused));
    if (syncWorks)
        QCOMPARE(TIniFile(path).ReadString("11.12.2026", "Описание", " "), bigValue());
    else
        QCOMPARE(outcome.message, QStringLiteral("Unable to write to ") + path);
}

// Reading every entry at once is refused rather than given as none, and refused as a read: what
// was asked for was no write.
void TestWriteFailures::allEntriesOfADiaryThatCannotBeRead()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath("Save.vnx");
    QVERIFY(writeBytes(path, diaryBytes()));
    TIniFile ini(path);
    QCOMPARE(ini.ReadEntries({"Сон был"}).size(), 2);

    QVERIFY(DiskFaults::failReadsOf(path, 40)); // into the first entry's lines
    const auto stop = qScopeGuard([] { DiskFaults::stop(); });
    int visited = 0;
    try {
        ini.ReadEntries({"Сон был"}, [&](const QString &, const QStringList &) { ++visited; });
        QFAIL("read as if whole");
    } catch (const EIniFileException &e) {
        QCOMPARE(e.Message(), QStringLiteral("Unable to read ") + path);
    }
    QCOMPARE(visited, 0);
    DiskFaults::stop();
    QCOMPARE(ini.ReadEntries({"Сон был"}).size(), 2);
    QCOMPARE(readBytes(path), diaryBytes());
}

// A read error part-way leaves the diary listed as empty for that moment only: the next look reads
// it again, though nothing about the file changed.
void TestWriteFailures::readThatFailedPartWayIsTriedAgain()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath("Save.vnx");
    QVERIFY(writeBytes(path, diaryBytes()));
    TIniFile ini(path);
    QVERIFY(DiskFaults::failReadsOf(path, 40));
    QStringList sections;
    ini.ReadSections(sections);
    QCOMPARE(sections, QStringList());
    QVERIFY(!ini.SectionExists("11.12.2026"));
    DiskFaults::stop();
    ini.ReadSections(sections);
    QCOMPARE(sections, QStringList({"10.12.2026", "11.12.2026"}));
    QCOMPARE(ini.ReadString("11.12.2026", "Сон был", " "), "Поздно ночью");
}

QTEST_GUILESS_MAIN(TestWriteFailures)
#include "tst_writefailures.moc"
