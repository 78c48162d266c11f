// Where the diary lives: beside a program kept in the user's own folder, in the user's data
// folder for an installed one. Permissions only mean something to an ordinary user, so when the
// tests run as root, the rows about an ordinary user are judged in a child that has become nobody.
#include "DiaryBytes.h"
#include "store/DiaryHome.h"
#include "store/IniFile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The user a child becomes when a row about an ordinary user runs as root, and so the owner given
// to that user's own program folder before it is judged.
constexpr uid_t kNobody = 65534;
// Group the child takes with setgid before giving up root, and the group each chown in this file
// gives a folder.
constexpr gid_t kNogroup = 65534;

// The program's folder as the row needs it.
enum class Folder {
    // The three Own kinds are handed to the judging user by chown; Others and Shared keep root as
    // owner, so their rows skip unless run as root.
    Own,          // the user's own, writable
    OwnReadOnly,  // the user's own, mode 0555
    Others,       // root's, mode 0755, run by an ordinary user
    Shared,       // root's, mode 1777, like /tmp
    // This kind and the next three are real system paths used as they stand: the test makes
    // nothing there.
    UsrBin,       // the system's /usr/bin
    UsrLocalBin,  // the system's /usr/local/bin
    OptMissing,   // a folder under /opt that is not there
    Usr,          // /usr itself
    OwnNoWrite,   // the user's own, mode 0670: its owner may not write
    // The link itself is made at the temporary folder's "program", so the path given to
    // DiaryFileName looks like the user's own.
    LinkToUsrBin, // a link of the user's own to /usr/bin
    // The test moves the current folder into the temporary root and passes just "program"; the
    // backHere guard moves it back.
    Relative,     // the user's own writable folder, named relative to the current folder
    // Made as a top-level temporary folder, so it needs root; the row expects Beside, so a name
    // that only starts with the letters of /opt is not taken as being under /opt.
    LikeOpt,      // the user's own writable folder at /optical-disc...
};
// Only matters when the tests run as root: OrdinaryUser then judges as kNobody and Unlisted as
// kUnlisted, while Me always judges as the current user.
enum class Who { Me, OrdinaryUser, Unlisted };
constexpr uid_t kUnlisted = 4242; // a user the system's user list does not know
// Every row first sets HOME to the temporary "home" and unsets XDG_DATA_HOME; each case then
// changes at most one of the two.
enum class Env {
    Home,
    NoHome,
    HomeIsRoot,
    DataHome,
    DataHomeWithSlash,
    RelativeDataHome,
    DataHomeIsRoot
};
// Beside is program/Save.vnx, DataFolder is HOME/.local/share/velnora/Save.vnx, UserListHome is
// the same suffix under the judging user's home in the user list, and DataHomeFolder is
// XDG_DATA_HOME/velnora/Save.vnx.
enum class Place { Beside, DataFolder, UserListHome, DataHomeFolder };

// Goes by the effective user, the one whose rights chown and chmod are checked against.
bool isRoot()
{
    return ::geteuid() == 0;
}

// Empty when the user list has no entry for the uid, as for kUnlisted.
QString homeInUserList(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QFile::decodeName(entry->pw_dir) : QString();
}

// Masks off the file type bits so the result compares with plain modes like 0700; a failed stat
// gives 0, which matches none of the modes compared here.
mode_t modeOf(const QString &path)
{
    struct stat st {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Runs DiaryFileName in a child that has given up root, and brings back its answer.
std::optional<QString> judgedAs(uid_t uid, const QString &programFolder)
{
    // The child writes its answer into this pipe; O_CLOEXEC keeps both ends out of any program
    // started later.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    // Buffered stdio output is flushed first, so it is not written once by the parent and again by
    // the child.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        ::close(fds[0]);
        // Groups and group id must be dropped before the user id, since once root is given up they
        // can no longer be changed; any failure exits 1, which the parent reads as no answer.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(uid) != 0)
            ::_exit(1);
        // Runs as the judging user, so every permission DiaryFileName checks is that user's, not
        // root's.
        const QByteArray answer = DiaryFileName(programFolder).toUtf8();
        // A short write counts as failure; _exit leaves without running the parent's atexit
        // handlers or flushing its copied stdio buffers.
        const bool sent = ::write(fds[1], answer.constData(), answer.size()) == answer.size();
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray answer;
    char buffer[512];
    // Reads until end of file, which comes once the child exits, since the parent has closed its
    // own write end; an interrupted read is retried, any other error stops the loop.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            answer.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    // Retries the wait while a signal interrupts it, so the status read below is the child's.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that died or exited non-zero yields no answer rather than whatever partial text
    // reached the pipe.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return QString::fromUtf8(answer);
}

// Keeps the variables the rule reads and gives them back afterwards.
class SavedVariable
{
public:
    // Records whether the variable was set at all, not just its value, because an unset variable
    // and an empty one read differently.
    explicit SavedVariable(const char *name)
        : m_name(name), m_was(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name))
    {
    }
    // Puts back the old value, or unsets the variable if it was unset, so a row's settings never
    // leak into the next row.
    ~SavedVariable()
    {
        if (m_was)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }
    // Not copyable, so only one object ever restores a given variable.
    SavedVariable(const SavedVariable &) = delete;
    SavedVariable &operator=(const SavedVariable &) = delete;

private:
    // The name is kept as a pointer, not copied; the callers pass string literals, which last as
    // long as the program.
    const char *m_name;
    bool m_was;
    QByteArray m_value;
};

} // namespace

class TestDiaryHome : public QObject
{
    Q_OBJECT
private slots:
    void theDiaryLivesBesideAnOwnCopyAndInTheDataFolderOtherwise_data();
    void theDiaryLivesBesideAnOwnCopyAndInTheDataFolderOtherwise();
    void aLinkToADiaryNotThereCountsAsADiary();
    void theFirstSaveMakesAPrivateDataFolder();
    void linksTheUserMadeAreSavedThrough();
    void aDataFolderThatCannotBeMadeIsReportedWithItsPath();
};

// Example: "no HOME and not in the user list" run as root judges as 4242 with HOME unset; the user
// list has no home for it, so the diary is expected beside the program.
void TestDiaryHome::theDiaryLivesBesideAnOwnCopyAndInTheDataFolderOtherwise_data()
{
    QTest::addColumn<Folder>("folder");
    QTest::addColumn<bool>("diaryThere");
    QTest::addColumn<Who>("who");
    QTest::addColumn<Env>("env");
    QTest::addColumn<Place>("place");

    QTest::newRow("writable folder of one's own")
        << Folder::Own << false << Who::OrdinaryUser << Env::Home << Place::Beside;
    QTest::newRow("read-only folder of one's own")
        << Folder::OwnReadOnly << false << Who::OrdinaryUser << Env::Home << Place::DataFolder;
    QTest::newRow("read-only folder, run by root")
        << Folder::OwnReadOnly << false << Who::Me << Env::Home << Place::DataFolder;
    QTest::newRow("someone else's folder")
        << Folder::Others << false << Who::OrdinaryUser << Env::Home << Place::DataFolder;
    QTest::newRow("shared folder open to all")
        << Folder::Shared << false << Who::OrdinaryUser << Env::Home << Place::DataFolder;
    QTest::newRow("existing diary beside a read-only program")
        << Folder::OwnReadOnly << true << Who::OrdinaryUser << Env::Home << Place::Beside;
    QTest::newRow("existing diary in someone else's folder")
        << Folder::Others << true << Who::OrdinaryUser << Env::Home << Place::Beside;
    QTest::newRow("installed in /usr/bin")
        << Folder::UsrBin << false << Who::OrdinaryUser << Env::Home << Place::DataFolder;
    QTest::newRow("installed in /usr/bin, run by root")
        << Folder::UsrBin << false << Who::Me << Env::Home << Place::DataFolder;
    QTest::newRow("installed in /usr/local/bin, run by root")
        << Folder::UsrLocalBin << false << Who::Me << Env::Home << Place::DataFolder;
    QTest::newRow("installed under /opt")
        << Folder::OptMissing << false << Who::Me << Env::Home << Place::DataFolder;
    QTest::newRow("no HOME") << Folder::OwnReadOnly << false << Who::OrdinaryUser << Env::NoHome
                             << Place::UserListHome;
    QTest::newRow("HOME is the root folder")
        << Folder::UsrBin << false << Who::Me << Env::HomeIsRoot << Place::UserListHome;
    QTest::newRow("XDG_DATA_HOME") << Folder::OwnReadOnly << false << Who::OrdinaryUser
                                   << Env::DataHome << Place::DataHomeFolder;
    QTest::newRow("relative XDG_DATA_HOME is ignored")
        << Folder::OwnReadOnly << false << Who::OrdinaryUser << Env::RelativeDataHome
        << Place::DataFolder;
    QTest::newRow("XDG_DATA_HOME is the root folder")
        << Folder::OwnReadOnly << false << Who::OrdinaryUser << Env::DataHomeIsRoot
        << Place::DataFolder;
    QTest::newRow("XDG_DATA_HOME, own writable folder")
        << Folder::Own << false << Who::OrdinaryUser << Env::DataHome << Place::Beside;
    QTest::newRow("installed in /usr itself, run by root")
        << Folder::Usr << false << Who::Me << Env::Home << Place::DataFolder;
    QTest::newRow("a folder named like /opt, run by root")
        << Folder::LikeOpt << false << Who::Me << Env::Home << Place::Beside;
    QTest::newRow("reached through a link to /usr/bin, run by root")
        << Folder::LinkToUsrBin << false << Who::Me << Env::Home << Place::DataFolder;
    QTest::newRow("own folder its owner may not write, run by root")
        << Folder::OwnNoWrite << false << Who::Me << Env::Home << Place::DataFolder;
    QTest::newRow("a relative program folder")
        << Folder::Relative << false << Who::Me << Env::Home << Place::DataFolder;
    QTest::newRow("XDG_DATA_HOME ending in a slash")
        << Folder::OwnReadOnly << false << Who::OrdinaryUser << Env::DataHomeWithSlash
        << Place::DataHomeFolder;
    // With nowhere to make a data folder, the diary stays beside the program, never "/velnora".
    QTest::newRow("no HOME and not in the user list")
        << Folder::OwnReadOnly << false << Who::Unlisted << Env::NoHome << Place::Beside;
}

void TestDiaryHome::theDiaryLivesBesideAnOwnCopyAndInTheDataFolderOtherwise()
{
    QFETCH(Folder, folder);
    QFETCH(bool, diaryThere);
    QFETCH(Who, who);
    QFETCH(Env, env);
    QFETCH(Place, place);

    // Without root the test already runs as an ordinary user, so those rows are judged right here.
    const bool dropRoot = who != Who::Me && isRoot();
    if ((folder == Folder::Others || folder == Folder::Shared) && !isRoot())
        QSKIP("only root can make a folder that belongs to someone else");
    if ((folder == Folder::LikeOpt || who == Who::Unlisted) && !isRoot())
        QSKIP("needs root to make a folder at the top or to become a user nobody knows");

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(setMode(root.path(), 0755)); // an ordinary user must be able to look in
    // As root, OrdinaryUser judges as 65534 and Unlisted as 4242; without root every row judges as
    // the current effective user.
    const uid_t judge = !dropRoot ? ::geteuid() : who == Who::Unlisted ? kUnlisted : kNobody;
    // Made only for LikeOpt, and removed with the folder at the end of the test.
    std::optional<QTemporaryDir> topLevel;
    const QString previousCurrent = QDir::currentPath();
    const auto backHere = qScopeGuard([&] { QDir::setCurrent(previousCurrent); });
    const QString home = root.filePath(QStringLiteral("home"));
    const QString dataHome = root.filePath(QStringLiteral("data"));

    QString program = root.filePath(QStringLiteral("program"));
    switch (folder) {
    case Folder::UsrBin:
        program = QStringLiteral("/usr/bin");
        break;
    case Folder::UsrLocalBin:
        program = QStringLiteral("/usr/local/bin");
        break;
    case Folder::OptMissing:
        program = QStringLiteral("/opt/velnora-that-is-not-there/bin");
        break;
    case Folder::Usr:
        program = QStringLiteral("/usr");
        break;
    case Folder::LinkToUsrBin:
        QVERIFY(QFile::link(QStringLiteral("/usr/bin"), program));
        break;
    case Folder::Relative:
        QVERIFY(QDir().mkdir(program));
        // DiaryFileName resolves the relative name against this current folder.
        QVERIFY(QDir::setCurrent(root.path()));
        program = QStringLiteral("program");
        break;
    case Folder::LikeOpt:
        topLevel.emplace(QStringLiteral("/optical-disc-XXXXXX"));
        QVERIFY(topLevel->isValid());
        program = topLevel->path();
        // QTemporaryDir makes it private; 0755 gives it the same mode as the other root-owned
        // folders.
        QVERIFY(setMode(program, 0755));
        break;
    default:
        QVERIFY(QDir().mkdir(program));
        if (diaryThere)
            QVERIFY(writeBytes(program + QStringLiteral("/Save.vnx"), QByteArray()));
        // As root the folder goes to the judging user; without root chown may fail, and the folder
        // is already the runner's own, so that failure is allowed.
        if (folder == Folder::Own || folder == Folder::OwnReadOnly || folder == Folder::OwnNoWrite)
            QVERIFY(::chown(QFile::encodeName(program).constData(), judge, kNogroup) == 0 ||
                    !isRoot());
        // Example: OwnNoWrite gets 0670, so its owner may enter and read but not write, while
        // group and others get more.
        QVERIFY(setMode(program, folder == Folder::OwnReadOnly  ? 0555
                                 : folder == Folder::OwnNoWrite ? 0670
                                 : folder == Folder::Shared     ? 01777
                                                                : 0755));
        break;
    }
    // Makes the folder writable again so it can be removed; Usr and LinkToUsrBin are skipped
    // because chmod on the link would change /usr/bin itself.
    const auto restore = qScopeGuard([&] {
        if (folder != Folder::Usr && folder != Folder::LinkToUsrBin)
            setMode(program, 0755);
    });
    // The system folders of the machine the tests run on hold no diary.
    QVERIFY(diaryThere || !QFileInfo::exists(program + QStringLiteral("/Save.vnx")));

    // Both are restored when the test ends, whatever the row set.
    SavedVariable savedHome("HOME");
    SavedVariable savedDataHome("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(home));
    qunsetenv("XDG_DATA_HOME");
    switch (env) {
    case Env::Home:
        break;
    case Env::NoHome:
        qunsetenv("HOME");
        break;
    case Env::HomeIsRoot:
        qputenv("HOME", "/");
        break;
    case Env::DataHome:
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        break;
    case Env::DataHomeWithSlash:
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome + u'/'));
        break;
    case Env::RelativeDataHome:
        qputenv("XDG_DATA_HOME", "data");
        break;
    case Env::DataHomeIsRoot:
        qputenv("XDG_DATA_HOME", "/");
        break;
    }

    QString expected;
    switch (place) {
    case Place::Beside:
        expected = QDir(program).filePath(QStringLiteral("Save.vnx"));
        break;
    case Place::DataFolder:
        expected = home + QStringLiteral("/.local/share/velnora/Save.vnx");
        break;
    case Place::UserListHome:
        // The UserListHome rows rely on the judging user having a real home in the user list other
        // than the root folder.
        QVERIFY(!homeInUserList(judge).isEmpty());
        QCOMPARE_NE(homeInUserList(judge), QStringLiteral("/"));
        expected = homeInUserList(judge) + QStringLiteral("/.local/share/velnora/Save.vnx");
        break;
    case Place::DataHomeFolder:
        expected = dataHome + QStringLiteral("/velnora/Save.vnx");
        break;
    }

    // The folder is passed with a trailing slash, yet the Beside path expected has a single
    // separator, so the join in DiaryFileName must not double it.
    const std::optional<QString> found =
        dropRoot ? judgedAs(judge, program + u'/') : DiaryFileName(program + u'/');
    QVERIFY2(found, "the child that gave up root did not answer");
    QCOMPARE(*found, expected);
}

// A diary linked to a volume that is not mounted just now is still the diary: it is not left
// for a new one in the data folder.
void TestDiaryHome::aLinkToADiaryNotThereCountsAsADiary()
{
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkdir(program));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("unmounted/Save.vnx")),
                        program + QStringLiteral("/Save.vnx")));
    // Read-only: without the link the diary would be expected in the data folder, as in the
    // read-only folder row above.
    QVERIFY(setMode(program, 0555));
    const auto restore = qScopeGuard([&] { setMode(program, 0755); });
    SavedVariable savedHome("HOME");
    // HOME points into the temporary folder, so a wrong answer would not touch the real data
    // folder.
    qputenv("HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
    QCOMPARE(DiaryFileName(program), program + QStringLiteral("/Save.vnx"));
}

void TestDiaryHome::theFirstSaveMakesAPrivateDataFolder()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString folder = home.filePath(QStringLiteral(".local/share/velnora"));
    const QString path = folder + QStringLiteral("/Save.vnx");
    // However open the user's umask, the folders stay private.
    const mode_t oldMask = ::umask(0);
    const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });

    // CreatePrivate lets the first save make the missing folders on the way to the diary.
    TIniFile diary(path, TIniFile::Folder::CreatePrivate);
    QStringList dates;
    diary.ReadSections(dates);
    QVERIFY(!diary.SectionExists(QStringLiteral("11.12.2026")));
    QVERIFY2(!QFileInfo::exists(home.filePath(QStringLiteral(".local"))), "reading made a folder");

    diary.WriteString(QStringLiteral("11.12.2026"), QStringLiteral("Описание"),
                      QStringLiteral("Лес"));
    // The diary is written in windows-1251 with CRLF line ends.
    QCOMPARE(readBytes(path), cp1251(QStringLiteral("[11.12.2026]\r\nОписание=Лес\r\n")));
    for (const QString &made : {QStringLiteral(".local"), QStringLiteral(".local/share"),
                                QStringLiteral(".local/share/velnora")}) {
        QVERIFY2(QFileInfo(home.filePath(made)).isDir(), qPrintable(made));
        // Each folder made on the way is 0700, not just the last one.
        QCOMPARE(modeOf(home.filePath(made)), mode_t(0700));
    }
    QCOMPARE(modeOf(path), mode_t(0600));
}

// The data folder is the user's to put elsewhere, and the diary in it a link the user may point
// into a folder kept as the user likes.
void TestDiaryHome::linksTheUserMadeAreSavedThrough()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString share = home.filePath(QStringLiteral(".local/share"));
    const QString elsewhere = home.filePath(QStringLiteral("Sync/velnora"));
    const QString documents = home.filePath(QStringLiteral("Documents"));
    QVERIFY(QDir().mkpath(share) && QDir().mkpath(elsewhere) && QDir().mkpath(documents));
    QVERIFY(setMode(documents, 0755));
    // The data folder a link to a folder elsewhere, open to others' eyes until made private.
    QVERIFY(setMode(elsewhere, 0755));
    // The data folder is a link, so the path below reaches the diary through it.
    QVERIFY(QFile::link(elsewhere, share + QStringLiteral("/velnora")));
    const QString path = share + QStringLiteral("/velnora/Save.vnx");
    TIniFile(path, TIniFile::Folder::CreatePrivate)
        .WriteString(QStringLiteral("11.12.2026"), QStringLiteral("Описание"),
                     QStringLiteral("Лес"));
    QCOMPARE(readBytes(elsewhere + QStringLiteral("/Save.vnx")),
             cp1251(QStringLiteral("[11.12.2026]\r\nОписание=Лес\r\n")));
    // The folder the link leads to was 0755 and becomes 0700 on save.
    QCOMPARE(modeOf(elsewhere), mode_t(0700));

    // The diary a link into the user's documents: saved there, and the documents folder keeps
    // its mode.
    QVERIFY(QFile::rename(elsewhere + QStringLiteral("/Save.vnx"),
                          documents + QStringLiteral("/сны.vnx")));
    // The diary itself is now a link to a file in the documents folder.
    QVERIFY(QFile::link(documents + QStringLiteral("/сны.vnx"), path));
    TIniFile(path, TIniFile::Folder::CreatePrivate)
        .WriteString(QStringLiteral("12.12.2026"), QStringLiteral("Описание"),
                     QStringLiteral("Река"));
    QCOMPARE(readBytes(documents + QStringLiteral("/сны.vnx")),
             cp1251(QStringLiteral(
                 "[11.12.2026]\r\nОписание=Лес\r\n[12.12.2026]\r\nОписание=Река\r\n")));
    // The save wrote through the link and left it a link, rather than putting a file in its place.
    QVERIFY(QFileInfo(path).isSymLink());
    // Only the data folder is made private, not the folder the diary link leads into.
    QCOMPARE(modeOf(documents), mode_t(0755));
}

void TestDiaryHome::aDataFolderThatCannotBeMadeIsReportedWithItsPath()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // HOME names something that is no folder: even root cannot make folders inside a file.
    QVERIFY(writeBytes(root.filePath(QStringLiteral("home")), "not a folder"));
    const QString path = root.filePath(QStringLiteral("home/.local/share/velnora/Save.vnx"));
    TIniFile diary(path, TIniFile::Folder::CreatePrivate);
    try {
        diary.WriteString(QStringLiteral("11.12.2026"), QStringLiteral("Описание"),
                          QStringLiteral("Лес"));
        QFAIL("the save was reported as done");
    } catch (const EIniFileException &e) {
        // The refusal names the full diary path, not the folder that could not be made.
        QCOMPARE(e.Message(), QStringLiteral("Unable to write to ") + path);
    }
    // The file standing where HOME points is left as it was.
    QCOMPARE(readBytes(root.filePath(QStringLiteral("home"))), QByteArray("not a folder"));
}

QTEST_GUILESS_MAIN(TestDiaryHome)
#include "tst_diaryhome.moc"
