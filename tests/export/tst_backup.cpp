/*
 * Tests exporting::Backup and BackupFileName. A copy must match the diary byte for byte, end with
 * mode 0600 even when it replaces an older copy with wider permissions, and leave no other file
 * beside it, also when made by a child process that cannot see /proc. Refusals are driven by the
 * Case rows, each setting up one fault before calling backUp, which turns an EExportError into its
 * message. Every refusal must name the path at fault, keep any older copy whole and add no file;
 * cleanup stops DiskFaults after each test so an injected read failure never outlives its row.
 */
#include "DiskFaults.h"
#include "ExportFixture.h"
#include "export/Backup.h"
#include "export/DiaryExport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QtTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <optional>

#include <sched.h>
#include <unistd.h>

namespace
{

// A diary with what a copy must keep to the byte: a byte-order mark is not there, but the
// escaped form's 0x98, CR LF and lone LF, a comment, a trailing ^Z and no final line break.
QByteArray oddDiary()
{
    QByteArray bytes = "; мой дневник\r\n";
    bytes += cp1251(diaryOf({"07.02.2025", "07.02.2025 (2)"}));
    bytes += cp1251(QStringLiteral("[08.02.2025]\nОписание=")) + '\x98' +
             cp1251(QStringLiteral("Лес\\r\\nРека")) + "\n\x1a";
    return bytes;
}

// Returns the EExportError message, or an empty string when the backup succeeded; any other
// exception passes through to the test.
QString backUp(const QString &diary, const QString &path)
{
    try {
        exporting::Backup(diary, path);
    } catch (const exporting::EExportError &e) {
        return e.Message();
    }
    return {};
}

// The backup made in a child that sees no /proc, as in a chroot or a small container: its
// message, or nothing when it was made; no answer where such a child cannot be made (not root).
std::optional<QString> backUpWithoutProc(const QString &diary, const QString &path)
{
    // The pipe carries the child's message back to the parent, since nothing else crosses the
    // fork.
    int out[2];
    if (::geteuid() != 0 || ::pipe(out) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        // The mounts are made private recursively so the tmpfs laid over /proc stays in the
        // child's namespace; exit 77 means this setup failed, which the parent turns into no
        // answer.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            ::_exit(77);
        // backUp runs in the child so it sees the empty /proc; the exit status tells whether the
        // whole message got through the pipe.
        const QByteArray message = backUp(diary, path).toUtf8();
        const bool told =
            ::write(out[1], message.constData(), size_t(message.size())) == ssize_t(message.size());
        ::_exit(told ? 0 : 1);
    }
    ::close(out[1]);
    QByteArray message;
    char buffer[512];
    // Reads until end of file, which comes once the child exits; the parent closed its own write
    // end first, or this read would never end.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    // A failed fork, a crash or exit 77 give no answer; any other normal exit yields what was
    // read, where empty means the backup was made.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 77)
        return std::nullopt;
    return QString::fromUtf8(message);
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    // Stops any read fault a row injected, also when that row fails before reaching its own
    // DiskFaults::stop call.
    void cleanup() { DiskFaults::stop(); }
    void defaultName();
    void copyIsTheDiaryByteForByte_data();
    void copyIsTheDiaryByteForByte();
    void refused_data();
    void refused();
};

void TestBackup::defaultName()
{
    // Month and day are zero-padded, so 3 December gives 12-03.
    QCOMPARE(exporting::BackupFileName(QDate(2026, 12, 3)), QStringLiteral("Save-2026-12-03.vnx"));
}

void TestBackup::copyIsTheDiaryByteForByte_data()
{
    QTest::addColumn<bool>("overAnOldCopy");
    QTest::addColumn<bool>("withoutProc");
    QTest::newRow("new copy") << false << false;
    QTest::newRow("over an older copy") << true << false;
    QTest::newRow("where there is no /proc") << false << true;
}

void TestBackup::copyIsTheDiaryByteForByte()
{
    QFETCH(bool, overAnOldCopy);
    QFETCH(bool, withoutProc);
    // oddDiary both seeds the folder and is what the copy is compared with, so every odd byte it
    // holds must survive.
    DiaryFolder folder(oddDiary());
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QStringLiteral("Save-2026-12-13.vnx"));
    // An older copy with mode 0644 checks that the replacement gets 0600 rather than keeping the
    // old file's permissions.
    if (overAnOldCopy) {
        QVERIFY(writeBytes(copy, "старая копия"));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadOther));
    }
    if (withoutProc) {
        const std::optional<QString> message = backUpWithoutProc(folder.diary(), copy);
        if (!message)
            QSKIP("needs root, to hide /proc from a child");
        QCOMPARE(*message, QString());
    } else {
        QCOMPARE(backUp(folder.diary(), copy), QString());
    }
    QCOMPARE(readBytes(copy), oddDiary());
    QCOMPARE(readBytes(folder.diary()), oddDiary());
    struct stat st {
    };
    QCOMPARE(::stat(QFile::encodeName(copy).constData(), &st), 0);
    // The mask keeps only permission bits, dropping the file-type bits in st_mode.
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    // Nothing but the copy: no staging file left beside it.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Save-2026-12-13.vnx")});
}

// Each value selects one setup in refused; rows carry it as an int and refused casts it back with
// Case(what).
enum Case {
    DiaryReadFails,
    NoDiary,
    FolderForDiary,
    FifoForDiary,
    OntoTheDiary,
    IntoMissingFolder
};

void TestBackup::refused_data()
{
    QTest::addColumn<int>("what");
    QTest::addColumn<QString>("message");
    // The expected text need only be contained in the message; some rows expect English, others
    // Russian.
    QTest::newRow("read error part-way") << int(DiaryReadFails) << QStringLiteral("Unable to read");
    QTest::newRow("no diary yet") << int(NoDiary) << QStringLiteral("Дневник ещё пуст");
    QTest::newRow("a folder for the diary")
        << int(FolderForDiary) << QStringLiteral("Unable to read");
    QTest::newRow("a FIFO for the diary") << int(FifoForDiary) << QStringLiteral("Unable to read");
    QTest::newRow("onto the diary") << int(OntoTheDiary) << QStringLiteral("это сам дневник");
    QTest::newRow("into a missing folder")
        << int(IntoMissingFolder) << QStringLiteral("Unable to write to");
}

void TestBackup::refused()
{
    QFETCH(int, what);
    QFETCH(QString, message);
    // A diary past the first block a reader takes in, so that a failure part-way is part-way.
    QByteArray bytes = oddDiary();
    // Grows the diary to at least 300 KiB, past the 200 * 1024 handed to failReadsOf below.
    while (bytes.size() < 300 * 1024)
        bytes += cp1251(namedEntry(QStringLiteral("01.01.2020")));
    // The rows for no diary, a folder or a FIFO start without a diary file; the folder or FIFO is
    // put in its place below.
    DiaryFolder folder(
        what == NoDiary || what == FolderForDiary || what == FifoForDiary ? QByteArray() : bytes);
    // The copy sits beside the diary, so comparing folder.files() before and after catches any
    // staging or partial file.
    QString copy = folder.path(QStringLiteral("Save-2026-12-13.vnx"));
    QByteArray old("старая копия");
    switch (Case(what)) {
    case DiaryReadFails:
        // An older copy exists so a read failure part-way must leave it whole, not truncated or
        // replaced.
        QVERIFY(writeBytes(copy, old));
        QVERIFY(DiskFaults::failReadsOf(folder.diary(), 200 * 1024));
        break;
    case FolderForDiary:
        QVERIFY(QDir(folder.dir.path()).mkdir(QStringLiteral("Save.vnx")));
        old = QByteArray();
        break;
    case FifoForDiary:
        QCOMPARE(::mkfifo(QFile::encodeName(folder.diary()).constData(), 0600), 0);
        old = QByteArray();
        break;
    case OntoTheDiary:
        // The destination is the diary itself, so what must remain there is the diary unchanged.
        copy = folder.diary();
        old = bytes;
        break;
    case IntoMissingFolder:
        copy = folder.path(QStringLiteral("нет/Save-2026-12-13.vnx"));
        old = QByteArray();
        break;
    case NoDiary:
        old = QByteArray();
        break;
    }
    const QStringList before = folder.files();
    // A FIFO with no writer would block an open for reading; the ten-second bound fails a Backup
    // that waits on it.
    QElapsedTimer timer;
    timer.start();
    const QString said = backUp(folder.diary(), copy);
    QVERIFY(timer.elapsed() < 10000); // a FIFO is not waited on
    // Stopped before the checks so reading the diary back is not failed by the injected fault.
    DiskFaults::stop();
    QVERIFY2(said.contains(message), qPrintable(said));
    // The message must name the path at fault: the destination when writing onto the diary or into
    // a missing folder, otherwise the diary.
    QVERIFY2(
        said.contains(what == OntoTheDiary || what == IntoMissingFolder ? copy : folder.diary()),
        qPrintable(said));
    // Never written short, never half-replaced: the old copy (or none) stays, nothing is added.
    QCOMPARE(readBytes(copy), old);
    QCOMPARE(folder.files(), before);
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
