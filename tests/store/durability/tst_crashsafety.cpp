// A save killed at any moment leaves the diary as it was before that save or as it is after it.
#include "CrashDiary.h"
#include "DiaryFolder.h"
#include "store/IniFile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <ctime>

using namespace CrashDiary;

namespace
{

// The test's own entry, written after every kill. inconsistency() lets it through, and each write
// of it is a save by the test's object that must clear whatever the killed writer left.
const QString kCheckEntry = QStringLiteral("02.01.2027");
// The loop stops at whichever limit comes first, kKills rounds or kTimeBudgetMs of wall time, so a
// slow machine runs fewer kills rather than running long.
constexpr int kKills = 200;
constexpr qint64 kTimeBudgetMs = 20'000;
// How long the writer runs before it is killed, at most; long enough for dozens of saves.
constexpr int kMaxRunMicroseconds = 40'000;

// Uses VELNORA_CRASH_SEED when it parses as an unsigned number. Otherwise toUInt leaves ok false
// and a fresh system seed is drawn.
quint32 seed()
{
    bool ok = false;
    const quint32 fromEnv = qEnvironmentVariable("VELNORA_CRASH_SEED").toUInt(&ok);
    return ok ? fromEnv : QRandomGenerator::system()->generate();
}

void sleepMicroseconds(int us)
{
    // Splits microseconds into seconds and nanoseconds: 25'000 us gives {0, 25'000'000}.
    timespec ts{us / 1'000'000, long(us % 1'000'000) * 1000};
    // On interruption nanosleep writes the time still left back into ts, so each retry sleeps only
    // the remainder rather than starting over.
    while (::nanosleep(&ts, &ts) != 0) {
    }
}

// Everything a reader may find after a kill; the empty string when all is well.
QString inconsistency(const TIniFile &ini)
{
    // The entry written before any writer ran must survive every kill, in the section list and
    // through SectionExists alike.
    QStringList sections;
    ini.ReadSections(sections);
    if (!sections.contains(kEntry) || !ini.SectionExists(kEntry))
        return QStringLiteral("the entry %1 is gone; sections: %2")
            .arg(kEntry, sections.join(", "));
    // A memo torn by a kill would match neither full text.
    const QString memo = ini.ReadString(kEntry, kMemo, QString());
    if (memo != kOldMemo && memo != kNewMemo)
        return QStringLiteral("the memo is neither the old nor the new text (%1 characters)")
            .arg(memo.size());
    // Checked only when present, because the diary starts without this entry.
    if (sections.contains(kWholeEntry)) {
        const QString first = ini.ReadString(kWholeEntry, kWholeEntryKeys[0], QString());
        // The turn is read from the first field, up to its first comma. Every field must then
        // equal wholeEntryField for that one turn, so fields from two different saves side by side
        // fail.
        const QString turn = first.section(u',', 0, 0);
        for (int field = 0; field < kWholeEntryKeys.size(); ++field) {
            const QString value = ini.ReadString(kWholeEntry, kWholeEntryKeys[field], QString());
            bool ok = false;
            const unsigned n = turn.mid(4).toUInt(&ok);
            if (!ok || value != wholeEntryField(n, field))
                return QStringLiteral("the entry [%1] is half saved: \"%2\" beside \"%3\"")
                    .arg(kWholeEntry, first, value);
        }
    }
    // Every other section must be one of the dated entries 0..kMaxDatedEntries-1 and carry exactly
    // its own memo.
    for (const QString &section : std::as_const(sections)) {
        if (section == kEntry || section == kCheckEntry || section == kWholeEntry)
            continue;
        int n = 0;
        while (n < kMaxDatedEntries && datedEntry(n) != section)
            ++n;
        // The search ran off the end, so the section matches no dated entry.
        if (n == kMaxDatedEntries)
            return QStringLiteral("unexpected section [%1]").arg(section);
        if (ini.ReadString(section, kMemo, QString()) != datedMemo(n))
            return QStringLiteral("the memo of [%1] is torn").arg(section);
    }
    return {};
}

// Gives the dated entry's index, or -1 for any other section.
int datedNumber(const QString &section)
{
    for (int n = 0; n < kMaxDatedEntries; ++n) {
        if (datedEntry(n) == section)
            return n;
    }
    return -1;
}

// What one read after another may find while the writer saves: each read on its own must see a
// whole file, whichever save it lands on. Sets `turn` to the turn of the whole entry read.
QString partOfAWholeFile(const TIniFile &ini, unsigned &turn)
{
    QStringList sections;
    ini.ReadSections(sections);
    if (!sections.contains(kEntry))
        return QStringLiteral("the list lacks %1: %2").arg(kEntry, sections.join(", "));
    for (const QString &section : std::as_const(sections)) {
        if (section != kEntry && section != kWholeEntry && datedNumber(section) < 0)
            return QStringLiteral("unexpected section [%1]").arg(section);
    }
    if (!ini.SectionExists(kEntry))
        return QStringLiteral("the entry %1 was found absent").arg(kEntry);
    const QString memo = ini.ReadString(kEntry, kMemo, QString());
    if (memo != kOldMemo && memo != kNewMemo)
        return QStringLiteral("the memo is neither the old nor the new text (%1 characters)")
            .arg(memo.size());
    // Unlike inconsistency(), each field finds its own turn, and an empty value is let through.
    // Separate reads may land on different saves, so fields of different turns do not fail here,
    // only a torn field does.
    for (int field = 0; field < kWholeEntryKeys.size(); ++field) {
        const QString value = ini.ReadString(kWholeEntry, kWholeEntryKeys[field], QString());
        bool ok = false;
        const unsigned n = value.section(u',', 0, 0).mid(4).toUInt(&ok);
        if (!value.isEmpty() && (!ok || value != wholeEntryField(n, field)))
            return QStringLiteral("a field of [%1] is torn: \"%2\"").arg(kWholeEntry, value);
        // turn keeps the caller's value when no field parses, and otherwise ends as the turn of
        // the last field that parsed.
        if (ok)
            turn = n;
    }
    for (const QString &section : std::as_const(sections)) {
        const int n = datedNumber(section);
        // n < 0 yields an empty value, which is skipped, so kEntry and kWholeEntry pass this loop
        // untouched.
        const QString value = n < 0 ? QString() : ini.ReadString(section, kMemo, QString());
        if (!value.isEmpty() && value != datedMemo(n))
            return QStringLiteral("the memo of [%1] is torn").arg(section);
    }
    return {};
}

// Starts the writer, which saves into the diary over and over until it is killed.
void startWriter(QProcess &writer, const QString &path)
{
    writer.setProgram(QStringLiteral(CRASH_WRITER));
    writer.setArguments({path});
    // The writer's stderr goes straight to the test's own, while its stdout stays readable, so
    // waitForReadyRead can see its first output.
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start();
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT
private slots:
    void killedSavesLeaveAWholeDiary();
    void readsWhileAnotherProcessSaves();
};

// Each round snapshots the bytes, starts the writer, waits for its first output, lets it run a
// random time, then SIGKILLs it. The diary is checked through one TIniFile object that is kept
// across all rounds.
void TestCrashSafety::killedSavesLeaveAWholeDiary()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Save.vnx");
    TIniFile ini(path);
    // Gives the entry its old memo before any writer runs, so the memo check has a known starting
    // text.
    ini.WriteString(kEntry, kMemo, kOldMemo);

    const quint32 s = seed();
    qInfo("seed %u (set VELNORA_CRASH_SEED=%u to repeat the same kill times)", s, s);
    QRandomGenerator random(s);

    QElapsedTimer budget;
    budget.start();
    int kills = 0;
    int changedByWriter = 0;
    int leftoversSeen = 0;
    while (kills < kKills && budget.elapsed() < kTimeBudgetMs) {
        const QByteArray before = readBytes(path);
        QProcess writer;
        startWriter(writer, path);
        QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
        QVERIFY2(writer.waitForReadyRead(10'000), "the writer did not start saving");
        // bounded(n) draws from 0 to n-1 microseconds.
        sleepMicroseconds(random.bounded(kMaxRunMicroseconds));
        QCOMPARE(writer.state(), QProcess::Running); // it saves until killed, never stops itself
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished());
        // CrashExit confirms the SIGKILL is what ended the writer.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        ++kills;
        changedByWriter += readBytes(path) != before;

        const QStringList beside = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        // Every file besides the diary itself, counted for the report only and not checked.
        leftoversSeen += beside.size() - 1;
        const QString problem = inconsistency(ini);
        QVERIFY2(problem.isEmpty(),
                 qPrintable(
                     QStringLiteral("after kill %1: %2 (seed %3)").arg(kills).arg(problem).arg(s)));

        // The next save clears whatever the killed one left beside the diary.
        ini.WriteString(kCheckEntry, kMemo, QString::number(kills));
        // The test's own save must leave the folder holding just the diary, so any staging file
        // from the killed save is gone.
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"Save.vnx"});
    }
    qInfo("%d kills in %lld ms; %d of them after the writer had changed the diary; "
          "%d temporary files found beside it right after a kill",
          kills, budget.elapsed(), changedByWriter, leftoversSeen);
    QVERIFY(changedByWriter > 0);
}

// The writer keeps saving for three seconds while this process reads in a loop.
void TestCrashSafety::readsWhileAnotherProcessSaves()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Save.vnx");
    // The temporary object saves and is destroyed at the end of the statement.
    TIniFile(path).WriteString(kEntry, kMemo, kOldMemo);

    QProcess writer;
    startWriter(writer, path);
    QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
    // Kills the writer on every way out, including the early return of a failed QVERIFY.
    const auto stop = qScopeGuard([&] {
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished();
    });
    QVERIFY2(writer.waitForReadyRead(10'000), "the writer did not start saving");

    // The editor keeps one object and reads through it again and again; a new object reads the
    // file from scratch. Both must only ever see whole files.
    const TIniFile kept(path);
    QSet<unsigned> turnsSeen;
    QElapsedTimer clock;
    clock.start();
    int reads = 0;
    while (clock.elapsed() < 3'000) {
        const TIniFile fresh(path);
        for (const TIniFile *ini : {&kept, &fresh}) {
            unsigned turn = 0;
            const QString problem = partOfAWholeFile(*ini, turn);
            QVERIFY2(problem.isEmpty(),
                     qPrintable(QStringLiteral("read %1: %2").arg(reads).arg(problem)));
            // A read that found no whole entry adds the caller's 0.
            turnsSeen.insert(turn);
            ++reads;
        }
    }
    // The writer still running shows that every read overlapped its saves.
    QCOMPARE(writer.state(), QProcess::Running);
    qInfo("%d reads saw %lld different saves of the whole entry", reads,
          qlonglong(turnsSeen.size()));
    // More than two distinct turns shows the reads followed saves as they happened rather than one
    // unchanging file.
    QVERIFY(turnsSeen.size() > 2);
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
