// The drafts of unsaved text beside the diary: kept, set aside, taken over after a crash, and the
// file's place defended against what should not be there.
#include "DiaryBytes.h"
#include "store/Drafts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QDateTime kNow(QDate(2026, 12, 11), QTime(6, 10), Qt::UTC);

Draft draft(const QString &description, const QDateTime &time = kNow)
{
    Draft d;
    d.Time = time;
    d.Date = QStringLiteral("11.12.2026");
    d.When = QStringLiteral("Перед пробуждением утром");
    d.Feelings = QStringLiteral("Тревога");
    d.Description = description;
    d.Seen = QStringLiteral("Мост");
    d.Interpretation = QString();
    d.Degree = QStringLiteral("4");
    return d;
}

QStringList descriptions(const QList<Draft> &drafts)
{
    QStringList list;
    for (const Draft &d : drafts)
        list.append(d.Description);
    return list;
}

mode_t modeOf(const QString &path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// Rewrites what the file says of the programs its pending drafts were left by: each field of
// `fields` set, or taken out where its value is undefined.
void setPending(const QString &fileName, const QVariantMap &fields)
{
    QJsonObject root = QJsonDocument::fromJson(readBytes(fileName)).object();
    QJsonArray pending = root.value("pending").toArray();
    for (auto &&p : pending) {
        QJsonObject o = p.toObject();
        for (auto field = fields.begin(); field != fields.end(); ++field) {
            if (field.value().isValid())
                o[field.key()] = QJsonValue::fromVariant(field.value());
            else
                o.remove(field.key());
        }
        p = o;
    }
    root["pending"] = pending;
    writeBytes(fileName, QJsonDocument(root).toJson());
}

// Rewrites the file's pending drafts as left by a program with this process number.
void setPendingPid(const QString &fileName, qint64 pid)
{
    setPending(fileName, {{"pid", double(pid)}});
}

// Far above any process number the system hands out: no such program is running.
constexpr qint64 kGonePid = 0x7ffffff0;

} // namespace

class TestDraftFile : public QObject
{
    Q_OBJECT
private slots:
    void textComesBackExactlyAsKept();
    void pendingIsSetAsideAndEndedByASave();
    void newestFirstOldAndSurplusDropped();
    void leftBehindByAGoneProgramIsTakenOver();
    void leftBehindLongAgoIsStillOffered();
    void aProgramGivenTheSameNumberLaterIsNotTheCopy_data();
    void aProgramGivenTheSameNumberLaterIsNotTheCopy();
    void twoCopiesKeepBoth();
    void aChangeThatCannotHaveItsTurnFails();
    void fileIsPrivateAndFolderMadeLikeTheDiarys();
    void whatIsInTheFilesPlaceIsNeverFollowed_data();
    void whatIsInTheFilesPlaceIsNeverFollowed();
    void aFolderInTheFilesPlaceFailsQuietly();
};

void TestDraftFile::textComesBackExactlyAsKept()
{
    QTemporaryDir dir;
    const QString diary = dir.filePath("Save.vnx");
    Draft d = draft(QStringLiteral("  Лес\r\nРека \"в кавычках\" \\n \u0098 луна 🌙\tи\u00a0всё  "));
    d.Date = QStringLiteral(" 11.12.2026 (2) ");
    d.When = QStringLiteral("своё время");
    d.Degree = QStringLiteral("много");
    TDraftFile mine(diary);
    QVERIFY(mine.SetAside(d));
    const QList<Draft> recent = TDraftFile(diary).Recent(kNow);
    QCOMPARE(recent.size(), 1);
    QVERIFY(recent[0].SameText(d));
    QCOMPARE(recent[0].Description, d.Description);
    QCOMPARE(recent[0].Date, d.Date);
    QCOMPARE(recent[0].Time, kNow);
    QVERIFY(!QFile::exists(diary)); // drafts never make or touch the diary
}

void TestDraftFile::pendingIsSetAsideAndEndedByASave()
{
    QTemporaryDir dir;
    const QString diary = dir.filePath("Save.vnx");
    TDraftFile mine(diary);
    TDraftFile other(diary);

    QVERIFY(mine.Keep(draft("первый")));
    QVERIFY(mine.Keep(draft("первый, дописанный")));
    // Another copy sees what this one holds; this one does not offer its own editor's text.
    QCOMPARE(descriptions(other.Recent(kNow)), QStringList{"первый, дописанный"});
    QCOMPARE(descriptions(mine.Recent(kNow)), QStringList());

    QVERIFY(mine.SetAside(draft("первый, дописанный")));
    QCOMPARE(descriptions(mine.Recent(kNow)), QStringList{"первый, дописанный"});
    QCOMPARE(descriptions(other.Recent(kNow)), QStringList{"первый, дописанный"});

    // Saved: the pending draft ends and nothing new is listed.
    QVERIFY(mine.Keep(draft("второй")));
    QVERIFY(mine.EndPending());
    QCOMPARE(descriptions(other.Recent(kNow)), QStringList{"первый, дописанный"});
}

void TestDraftFile::newestFirstOldAndSurplusDropped()
{
    QTemporaryDir dir;
    TDraftFile drafts(dir.filePath("Save.vnx"));
    QVERIFY(drafts.SetAside(draft("давний", kNow.addDays(-TDraftFile::kMaxAgeDays - 1))));
    QVERIFY(drafts.SetAside(draft("недавний", kNow.addDays(-TDraftFile::kMaxAgeDays + 1))));
    QCOMPARE(descriptions(drafts.Recent(kNow)), QStringList{"недавний"});

    for (int i = 0; i < TDraftFile::kKept + 5; ++i)
        QVERIFY(drafts.SetAside(draft(QString::number(i), kNow.addSecs(i))));
    // The same text set aside again is listed once, at the top.
    QVERIFY(drafts.SetAside(draft("3", kNow.addSecs(100))));
    const QStringList listed = descriptions(drafts.Recent(kNow));
    QCOMPARE(listed.size(), TDraftFile::kKept);
    QCOMPARE(listed.mid(0, 3), (QStringList{"3", "54", "53"}));
    QCOMPARE(listed.count("3"), 1);
    QVERIFY(!listed.contains("4"));
    QVERIFY(!listed.contains("недавний"));
}

void TestDraftFile::leftBehindByAGoneProgramIsTakenOver()
{
    QTemporaryDir dir;
    const QString diary = dir.filePath("Save.vnx");
    {
        TDraftFile crashed(diary);
        QVERIFY(crashed.Keep(draft("до сбоя", kNow.addSecs(-60))));
    }
    // Another copy still running (this very process) keeps its draft pending.
    TDraftFile fresh(diary);
    QCOMPARE(fresh.TakeOverLeftBehind(kNow), 0);

    setPendingPid(TDraftFile::FileNameFor(diary), kGonePid);
    QCOMPARE(fresh.TakeOverLeftBehind(kNow), 1);
    QCOMPARE(fresh.TakeOverLeftBehind(kNow), 0);
    const QList<Draft> recent = fresh.Recent(kNow);
    QCOMPARE(descriptions(recent), QStringList{"до сбоя"});
    QCOMPARE(recent[0].Time, kNow.addSecs(-60)); // when it was last typed
    const QJsonObject root =
        QJsonDocument::fromJson(readBytes(TDraftFile::FileNameFor(diary))).object();
    QVERIFY(root.value("pending").toArray().isEmpty());
}

// Text typed just before a power cut, and the diary not opened again for a season: the copy that
// takes it over offers it for as long as any draft set aside that day, with the time it was typed.
void TestDraftFile::leftBehindLongAgoIsStillOffered()
{
    QTemporaryDir dir;
    const QString diary = dir.filePath("Save.vnx");
    const QDateTime typed = kNow.addDays(-TDraftFile::kMaxAgeDays - 30);
    {
        TDraftFile crashed(diary);
        QVERIFY(crashed.Keep(draft("до сбоя", typed)));
    }
    setPendingPid(TDraftFile::FileNameFor(diary), kGonePid);
    TDraftFile fresh(diary);
    QCOMPARE(fresh.TakeOverLeftBehind(kNow), 1);
    QList<Draft> recent = fresh.Recent(kNow);
    QCOMPARE(descriptions(recent), QStringList{"до сбоя"});
    QCOMPARE(recent[0].Time, typed);

    // The file is written again by later changes, and read by a copy started later.
    QVERIFY(fresh.SetAside(draft("позже", kNow.addDays(1))));
    recent = TDraftFile(diary).Recent(kNow.addDays(TDraftFile::kMaxAgeDays - 1));
    QCOMPARE(descriptions(recent), (QStringList{"позже", "до сбоя"}));
    QCOMPARE(recent[1].Time, typed);
    QCOMPARE(descriptions(TDraftFile(diary).Recent(kNow.addDays(TDraftFile::kMaxAgeDays + 1))),
             QStringList{"позже"});
}

void TestDraftFile::aProgramGivenTheSameNumberLaterIsNotTheCopy_data()
{
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<int>("taken");

    QTest::newRow("the same program") << QVariantMap{} << 0;
    QTest::newRow("the number alone, as older files have it")
        << QVariantMap{{"boot", QVariant()}, {"started", QVariant()}} << 0;
    // Power cut, the machine started again: the copy's number now belongs to another program.
    QTest::newRow("noted before the last boot")
        << QVariantMap{{"boot", "00000000-0000-0000-0000-000000000000"}} << 1;
    // The numbers went round and the copy's came back to another program.
    QTest::newRow("another program with the number") << QVariantMap{{"started", 1.0}} << 1;
}

// A pending draft whose program's number was handed on is left behind all the same.
void TestDraftFile::aProgramGivenTheSameNumberLaterIsNotTheCopy()
{
    QFETCH(QVariantMap, fields);
    QFETCH(int, taken);
    if (!QFile::exists("/proc/self/stat"))
        QSKIP("the system does not tell when its programs started");
    QTemporaryDir dir;
    const QString diary = dir.filePath("Save.vnx");
    {
        TDraftFile crashed(diary);
        QVERIFY(crashed.Keep(draft("до сбоя", kNow.addSecs(-60))));
    }
    // Left by this very process, which is running.
    setPending(TDraftFile::FileNameFor(diary), fields);
    TDraftFile fresh(diary);
    QCOMPARE(fresh.TakeOverLeftBehind(kNow), taken);
    QCOMPARE(descriptions(fresh.Recent(kNow)), QStringList{"до сбоя"});
}

void TestDraftFile::twoCopiesKeepBoth()
{
    QTemporaryDir dir;
    const QString diary = dir.filePath("Save.vnx");
    TDraftFile first(diary);
    TDraftFile second(diary);
    QVERIFY(first.Keep(draft("в первом окне")));
    QVERIFY(second.Keep(draft("во втором окне")));
    QVERIFY(first.SetAside(draft("отложенный")));
    QCOMPARE(descriptions(TDraftFile(diary).Recent(kNow)),
             (QStringList{"отложенный", "во втором окне"}));
}

// Another copy in the middle of a long change holds the folder's lock: a change that cannot have
// its turn says so and writes nothing, rather than write over what the other is writing.
void TestDraftFile::aChangeThatCannotHaveItsTurnFails()
{
    QTemporaryDir dir;
    const QString diary = dir.filePath("Save.vnx");
    TDraftFile drafts(diary);
    QVERIFY(drafts.SetAside(draft("первый")));
    const QByteArray before = readBytes(drafts.FileName());
    {
        const int other = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(other >= 0);
        const auto release = qScopeGuard([other] { ::close(other); });
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
        QVERIFY(!drafts.SetAside(draft("второй")));
        QVERIFY(!drafts.Keep(draft("третий")));
        QCOMPARE(readBytes(drafts.FileName()), before);
    }
    QVERIFY(drafts.SetAside(draft("второй")));
    QCOMPARE(descriptions(drafts.Recent(kNow)), (QStringList{"второй", "первый"}));
}

void TestDraftFile::fileIsPrivateAndFolderMadeLikeTheDiarys()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("share/velnora");
    const QString diary = folder + "/Save.vnx";
    ::umask(022);
    TDraftFile drafts(diary, TIniFile::Folder::CreatePrivate);
    QVERIFY(drafts.Keep(draft("сон")));
    QCOMPARE(drafts.FileName(), folder + "/Save.vnx.drafts");
    QCOMPARE(modeOf(drafts.FileName()) & 07777, mode_t(0600));
    QCOMPARE(modeOf(folder) & 07777, mode_t(0700));
    QCOMPARE(modeOf(dir.filePath("share")) & 07777, mode_t(0700));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"Save.vnx.drafts"});

    // A file of ours that someone opened up is private again after the next change.
    QVERIFY(QFile::setPermissions(drafts.FileName(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QVERIFY(drafts.SetAside(draft("сон")));
    QCOMPARE(modeOf(drafts.FileName()) & 07777, mode_t(0600));

    // Without CreatePrivate a missing folder is not made, and nothing is kept.
    TDraftFile nowhere(dir.filePath("missing/Save.vnx"));
    QVERIFY(!nowhere.Keep(draft("сон")));
    QVERIFY(!QFile::exists(dir.filePath("missing")));
}

void TestDraftFile::whatIsInTheFilesPlaceIsNeverFollowed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("not ours in form") << "other format";
    QTest::newRow("fields of the wrong kind") << "wrong kinds";
    QTest::newRow("link to a file elsewhere") << "link";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("pipe with no writer") << "fifo";
    QTest::newRow("bigger than drafts ever are") << "huge";
    QTest::newRow("another user's file") << "others";
}

void TestDraftFile::whatIsInTheFilesPlaceIsNeverFollowed()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString diary = dir.filePath("Save.vnx");
    const QString path = TDraftFile::FileNameFor(diary);
    const QString target = elsewhere.filePath("target");
    const QByteArray targetBytes = "{\"format\":\"velnora-drafts\",\"discarded\":[]}";
    writeBytes(target, targetBytes);
    {
        TDraftFile earlier(diary);
        QVERIFY(earlier.SetAside(draft("прежний")));
    }
    const QByteArray whole = readBytes(path);
    QFile::remove(path);

    const QByteArray path8 = QFile::encodeName(path);
    if (kind == "truncated") {
        writeBytes(path, whole.left(whole.size() / 2));
    } else if (kind == "other format") {
        writeBytes(path, "{\"discarded\":[{\"description\":\"чужое\"}]}");
    } else if (kind == "wrong kinds") {
        QByteArray bent = whole;
        bent.replace("\"degree\": \"4\"", "\"degree\": 4");
        QVERIFY(bent != whole);
        writeBytes(path, bent);
    } else if (kind == "link") {
        QVERIFY(QFile::link(target, path));
    } else if (kind == "dangling") {
        QVERIFY(QFile::link(elsewhere.filePath("nothing"), path));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(path8.constData(), 0600), 0);
    } else if (kind == "huge") {
        writeBytes(path, whole);
        QVERIFY(QFile::resize(path, TDraftFile::kMaxBytes + 1));
    } else if (kind == "others") {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        writeBytes(path, whole);
        QCOMPARE(::chown(path8.constData(), 65534, 65534), 0);
    }

    TDraftFile drafts(diary);
    // Nothing of it is offered (a damaged draft is not half a draft), and nothing hangs.
    QCOMPARE(descriptions(drafts.Recent(kNow)), QStringList());

    // The next draft takes the place: a regular file of ours, the link's target untouched.
    QVERIFY(drafts.SetAside(draft("новый")));
    QCOMPARE(modeOf(path) & S_IFMT, mode_t(S_IFREG));
    QCOMPARE(modeOf(path) & 07777, mode_t(0600));
    QCOMPARE(descriptions(TDraftFile(diary).Recent(kNow)), QStringList{"новый"});
    QCOMPARE(readBytes(target), targetBytes);
    QVERIFY(!QFile::exists(elsewhere.filePath("nothing")));
}

void TestDraftFile::aFolderInTheFilesPlaceFailsQuietly()
{
    QTemporaryDir dir;
    const QString diary = dir.filePath("Save.vnx");
    QVERIFY(QDir().mkpath(TDraftFile::FileNameFor(diary) + "/inside"));
    TDraftFile drafts(diary);
    QVERIFY(drafts.Recent(kNow).isEmpty());
    QVERIFY(!drafts.SetAside(draft("сон")));
    QVERIFY(!drafts.Keep(draft("сон")));
    QVERIFY(QFileInfo(TDraftFile::FileNameFor(diary) + "/inside").isDir());
}

QTEST_GUILESS_MAIN(TestDraftFile)
#include "tst_draftfile.moc"
