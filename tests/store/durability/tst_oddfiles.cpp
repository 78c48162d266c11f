// What stands at the diary's name, or beside it, is not always the user's own regular file: a
// FIFO, a device, a link to nothing, another user's file, a link planted where the new file is
// staged. None of them hangs the program, splits the diary, or lets a save reach another file.
#include "DiaryFolder.h"
#include "InChild.h"
#include "store/IniFile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{

constexpr uid_t kStranger = 4242; // a user and group of no one on this machine

const QString kDiaryText = QStringLiteral("[10.12.2026]\r\n"
                                          "Сон был=Под утро\r\n"
                                          "Описание=Шёл дождь\r\n");

bool isRoot()
{
    return ::geteuid() == 0;
}

struct stat lstatOf(const QString &path)
{
    struct stat st {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

bool chownTo(const QString &path, uid_t uid, gid_t gid)
{
    return ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

// Runs `body` in a child process that gives up root first when asked and is stopped after a few
// seconds: a save or read that waits for ever shows as such instead of hanging the test. The
// body returns what went wrong, or nothing.
QString inChild(const std::function<QString()> &body, bool asNobody = false)
{
    const auto end = runInChild([&]() -> std::pair<int, QByteArray> {
        ::alarm(5);
        if (asNobody && !becomeNobody())
            return {3, {}};
        QString problem;
        try {
            problem = body();
        } catch (const std::exception &e) {
            problem = QStringLiteral("threw: ") + QString::fromUtf8(e.what());
        }
        return {problem.isEmpty() ? 0 : 1, problem.toUtf8()};
    });
    if (!end)
        return QStringLiteral("no child process");
    if (WIFSIGNALED(end->status) && WTERMSIG(end->status) == SIGALRM)
        return QStringLiteral("waited for ever");
    if (!WIFEXITED(end->status))
        return QStringLiteral("died: status %1").arg(end->status);
    if (WEXITSTATUS(end->status) == 3)
        return QStringLiteral("could not become nobody");
    return QString::fromUtf8(end->message);
}

// The message a refused save or read gives, or what happened instead.
QString refusal(const std::function<void()> &attempt)
{
    try {
        attempt();
        return QStringLiteral("(done)");
    } catch (const EIniFileException &e) {
        return e.Message();
    }
}

enum class Odd { Fifo, LinkToFifo, Device, LinkToDevice };

} // namespace

class TestOddFiles : public QObject
{
    Q_OBJECT
private slots:
    void specialFileIsRefusedWithoutWaiting_data();
    void specialFileIsRefusedWithoutWaiting();
    void linkedDiary_data();
    void linkedDiary();
    void ownershipIsKept_data();
    void ownershipIsKept();
    void saveRefusedRatherThanTakeAnothersDiary_data();
    void saveRefusedRatherThanTakeAnothersDiary();
    void plantedStagingLinkIsNotFollowed();
    void dataFolderIsTheUsersOwnAndPrivate_data();
    void dataFolderIsTheUsersOwnAndPrivate();
};

void TestOddFiles::specialFileIsRefusedWithoutWaiting_data()
{
    QTest::addColumn<Odd>("odd");
    QTest::newRow("FIFO") << Odd::Fifo;
    QTest::newRow("link to a FIFO") << Odd::LinkToFifo;
    QTest::newRow("device") << Odd::Device;
    QTest::newRow("link to a device") << Odd::LinkToDevice;
}

// Listed as empty and read as nothing, refused for saving and for a view of the whole diary,
// and left as it is; nothing waits for a writer at the other end of a FIFO.
void TestOddFiles::specialFileIsRefusedWithoutWaiting()
{
    QFETCH(Odd, odd);
    QTemporaryDir dir;
    const QString path = dir.filePath("Save.vnx");
    const QString fifo = dir.filePath("pipe");
    switch (odd) {
    case Odd::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Odd::LinkToFifo:
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QFile::link(fifo, path));
        break;
    case Odd::Device:
        if (!isRoot())
            QSKIP("needs root to make a device node");
        QCOMPARE(::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)), 0);
        break;
    case Odd::LinkToDevice:
        QVERIFY(QFile::link("/dev/zero", path));
        break;
    }
    const struct stat before = lstatOf(path);

    const QString problem = inChild([&]() -> QString {
        TIniFile ini(path);
        QStringList sections{"x"};
        ini.ReadSections(sections);
        if (!sections.isEmpty())
            return QStringLiteral("listed entries");
        if (ini.SectionExists("10.12.2026") || ini.ReadString("10.12.2026", "Сон был", "-") != "-")
            return QStringLiteral("read an entry");
        const QString cannotWrite = QStringLiteral("Unable to write to ") + path;
        if (const QString m = refusal([&] { ini.WriteString("11.12.2026", "Сон был", "Рано"); });
            m != cannotWrite)
            return QStringLiteral("write: ") + m;
        if (const QString m = refusal([&] { ini.EraseSection("10.12.2026"); }); m != cannotWrite)
            return QStringLiteral("erase: ") + m;
        if (const QString m = refusal([&] {
                TIniFile::Batch batch(ini);
                ini.WriteString("11.12.2026", "Сон был", "Рано");
                batch.Commit();
            });
            m != cannotWrite)
            return QStringLiteral("batch: ") + m;
        if (const QString m = refusal([&] { ini.ReadEntries({"Сон был"}); });
            m != QStringLiteral("Unable to read ") + path)
            return QStringLiteral("all entries: ") + m;
        return {};
    });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const struct stat after = lstatOf(path);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size(),
             odd == Odd::LinkToFifo ? 2 : 1);
}

void TestOddFiles::linkedDiary_data()
{
    QTest::addColumn<QString>("target"); // relative to the test's folder
    QTest::addColumn<bool>("targetThere");

    QTest::newRow("link to a diary") << "elsewhere/Save.vnx" << true;
    QTest::newRow("link into a folder not mounted") << "unmounted/Save.vnx" << false;
    QTest::newRow("link to a file not there") << "elsewhere/Save.vnx" << false;
}

// A link is the user's way of keeping the diary elsewhere: a save goes to its target and keeps
// the link; a link whose target is missing is kept, and the save refused by the target's name.
void TestOddFiles::linkedDiary()
{
    QFETCH(QString, target);
    QFETCH(bool, targetThere);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("elsewhere"));
    const QString path = dir.filePath("Save.vnx");
    const QString real = dir.filePath(target);
    if (targetThere)
        QVERIFY(writeBytes(real, cp1251(kDiaryText)));
    QVERIFY(QFile::link(real, path));

    TIniFile ini(path);
    QStringList sections;
    ini.ReadSections(sections);
    QCOMPARE(sections, targetThere ? QStringList{"10.12.2026"} : QStringList{});
    const QString outcome = refusal([&] { ini.WriteString("11.12.2026", "Сон был", "Рано"); });
    QCOMPARE(outcome, targetThere ? QStringLiteral("(done)") : "Unable to write to " + real);

    QCOMPARE(QFileInfo(path).symLinkTarget(), real);
    QCOMPARE(QFileInfo::exists(real), targetThere);
    if (targetThere)
        QCOMPARE(TIniFile(real).ReadString("11.12.2026", "Сон был", ""), "Рано");
    QStringList names =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    QCOMPARE(names, QStringList({"Save.vnx", "elsewhere"}));
}

void TestOddFiles::ownershipIsKept_data()
{
    QTest::addColumn<uid_t>("owner");
    QTest::addColumn<gid_t>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("attribute");
    QTest::addColumn<QByteArray>("value");

    // Root saving a user's diary (as with sudo) must not take it from them.
    QTest::newRow("another user's, saved by root")
        << kStranger << gid_t(kStranger) << 0640 << QByteArray() << QByteArray();
    QTest::newRow("shared with a group")
        << uid_t(0) << gid_t(kStranger) << 0660 << QByteArray() << QByteArray();
    QTest::newRow("an extended attribute")
        << uid_t(0) << gid_t(0) << 0600 << QByteArray("user.velnora.note") << QByteArray("сон");
    // An access list granting a stranger reading: user::rw-, user:4242:r--, group::---,
    // mask::r--, other::---.
    QByteArray acl;
    const auto entry = [&acl](quint16 tag, quint16 perm, quint32 id) {
        acl.append(reinterpret_cast<const char *>(&tag), 2);
        acl.append(reinterpret_cast<const char *>(&perm), 2);
        acl.append(reinterpret_cast<const char *>(&id), 4);
    };
    const quint32 version = 2;
    acl.append(reinterpret_cast<const char *>(&version), 4);
    entry(0x01, 6, quint32(-1));
    entry(0x02, 4, kStranger);
    entry(0x04, 0, quint32(-1));
    entry(0x10, 4, quint32(-1));
    entry(0x20, 0, quint32(-1));
    QTest::newRow("an access list")
        << uid_t(0) << gid_t(0) << 0640 << QByteArray("system.posix_acl_access") << acl;
}

void TestOddFiles::ownershipIsKept()
{
    QFETCH(uid_t, owner);
    QFETCH(gid_t, group);
    QFETCH(int, mode);
    QFETCH(QByteArray, attribute);
    QFETCH(QByteArray, value);
    if (!isRoot() && (owner != ::geteuid() || group != ::getegid()))
        QSKIP("needs root to hand the diary to another user");
    if (!isRoot())
        owner = ::geteuid(), group = ::getegid();

    QTemporaryDir dir;
    const QString path = dir.filePath("Save.vnx");
    QVERIFY(writeBytes(path, cp1251(kDiaryText)));
    QVERIFY(chownTo(path, owner, group));
    QVERIFY(setMode(path, mode_t(mode)));
    const QByteArray name = QFile::encodeName(path);
    if (!attribute.isEmpty() && ::setxattr(name.constData(), attribute.constData(),
                                           value.constData(), size_t(value.size()), 0) != 0)
        QSKIP("the file system here keeps no such attribute");

    TIniFile ini(path);
    ini.WriteString("11.12.2026", "Сон был", "Рано");
    TIniFile::Batch batch(ini);
    ini.EraseSection("10.12.2026");
    batch.Commit();

    const struct stat after = lstatOf(path);
    QCOMPARE(after.st_uid, owner);
    QCOMPARE(after.st_gid, group);
    QCOMPARE(after.st_mode & 07777, mode_t(mode));
    if (!attribute.isEmpty()) {
        QByteArray kept(256, '\0');
        const ssize_t size =
            ::getxattr(name.constData(), attribute.constData(), kept.data(), size_t(kept.size()));
        QVERIFY(size >= 0);
        kept.resize(size);
        QCOMPARE(kept, value);
    }
    QCOMPARE(TIniFile(path).ReadString("11.12.2026", "Сон был", ""), "Рано");
}

void TestOddFiles::saveRefusedRatherThanTakeAnothersDiary_data()
{
    QTest::addColumn<uid_t>("owner");
    QTest::addColumn<gid_t>("group");
    QTest::addColumn<int>("mode");
    // In a folder anyone may write, another user put a file open to all at the diary's name.
    QTest::newRow("another user's file open to all") << kStranger << gid_t(kStranger) << 0666;
    // The diary's group is one its owner does not belong to: the new file could not have it.
    QTest::newRow("a group its owner is not in") << kNobody << gid_t(kStranger) << 0660;
}

void TestOddFiles::saveRefusedRatherThanTakeAnothersDiary()
{
    QFETCH(uid_t, owner);
    QFETCH(gid_t, group);
    QFETCH(int, mode);
    if (!isRoot())
        QSKIP("needs root to set the files' owners and become nobody");
    QTemporaryDir root;
    QVERIFY(setMode(root.path(), 0711));
    const QString folder = root.filePath("shared");
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(setMode(folder, 0777));
    const QString path = folder + "/Save.vnx";
    QVERIFY(writeBytes(path, cp1251(kDiaryText)));
    QVERIFY(chownTo(path, owner, group));
    QVERIFY(setMode(path, mode_t(mode)));
    const FolderSnapshot before = FolderSnapshot::of(folder);

    const QString problem = inChild(
        [&]() -> QString {
            TIniFile ini(path);
            if (ini.ReadString("10.12.2026", "Сон был", "") != "Под утро")
                return QStringLiteral("could not read the diary");
            const QString m = refusal([&] { ini.WriteString("11.12.2026", "Описание", "тайна"); });
            return m == "Unable to write to " + path ? QString() : m;
        },
        true);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(FolderSnapshot::of(folder) == before);
    QCOMPARE(lstatOf(path).st_uid, owner);
}

// Another user planted a link where an earlier version staged its new file: the save neither
// writes through it nor leaves anything of the diary where it points.
void TestOddFiles::plantedStagingLinkIsNotFollowed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Save.vnx");
    const QString victim = dir.filePath("bashrc");
    QVERIFY(writeBytes(path, cp1251(kDiaryText)));
    QVERIFY(writeBytes(victim, "export PS1='$ '\n"));
    QVERIFY(QFile::link(victim, dir.filePath("Save.vnx.velnora-new")));

    TIniFile ini(path);
    ini.WriteString("11.12.2026", "Сон был", "Рано");
    QCOMPARE(readBytes(victim), QByteArray("export PS1='$ '\n"));
    QCOMPARE(TIniFile(path).ReadString("11.12.2026", "Сон был", ""), "Рано");
    QVERIFY(!QFileInfo(path).isSymLink());
}

void TestOddFiles::dataFolderIsTheUsersOwnAndPrivate_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("mode");
    QTest::addColumn<uid_t>("owner");
    QTest::addColumn<bool>("saved");

    QTest::newRow("made by the save") << false << 0 << uid_t(0) << true;
    QTest::newRow("there, private") << true << 0700 << uid_t(0) << true;
    QTest::newRow("there, open to all") << true << 0777 << uid_t(0) << true;
    QTest::newRow("another user's") << true << 0777 << kStranger << false;
}

void TestOddFiles::dataFolderIsTheUsersOwnAndPrivate()
{
    QFETCH(bool, exists);
    QFETCH(int, mode);
    QFETCH(uid_t, owner);
    QFETCH(bool, saved);
    if (owner == 0)
        owner = ::geteuid();
    if (owner != ::geteuid() && !isRoot())
        QSKIP("needs root to hand the folder to another user");

    QTemporaryDir dir;
    const QString folder = dir.filePath("share/velnora");
    const QString path = folder + "/Save.vnx";
    if (exists) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(setMode(folder, mode_t(mode)));
        QVERIFY(chownTo(folder, owner, ::getegid()));
    }
    TIniFile ini(path, TIniFile::Folder::CreatePrivate);
    const QString outcome = refusal([&] { ini.WriteString("11.12.2026", "Сон был", "Рано"); });
    QCOMPARE(outcome, saved ? QStringLiteral("(done)") : "Unable to write to " + path);
    QCOMPARE(QFileInfo::exists(path), saved);
    QCOMPARE(lstatOf(folder).st_uid, owner);
    if (saved)
        QCOMPARE(lstatOf(folder).st_mode & 07777, mode_t(0700));
}

QTEST_GUILESS_MAIN(TestOddFiles)
#include "tst_oddfiles.moc"
