/*
 * Runs the built velnora executable as a separate process, with no display and a throwaway home,
 * to test its command line end to end. helpAndVersion checks what is printed and that home stays
 * empty. exports writes a diary of the five kDiary entries through cp1251, exports it, and checks
 * the file's first bytes and the order and count of entries. failures checks the exit status, a
 * single line on standard error, nothing on standard output, and an unchanged folder.
 */
#include "ExportFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

namespace
{

// status stays -1 when the program did not exit normally, so a crash never matches an expected
// code.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// The program as a script or a cron job starts it: no display of any kind.
Run velnora(const QStringList &args, const QString &folder)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The run sees no display and no chosen platform plugin, as when started from a script or cron
    // job.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    // HOME and XDG_DATA_HOME point into the test folder so anything the program writes for itself
    // lands where the test can see it; helpAndVersion requires that folder to stay empty.
    env.insert(QStringLiteral("HOME"), folder);
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(VELNORA_EXE), args);
    // A run not finished in two minutes aborts the whole test run through qFatal instead of
    // failing one row.
    if (!process.waitForFinished(120000))
        qFatal("velnora did not finish");
    Run run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Five entries out of date order, one name that is not a date and one that extends another, to
// test sorting, filtering and the whole-name match in exports.
const QStringList kDiary{"07.02.2025", "сон без даты", "01.01.2025", "07.02.2025 (2)",
                         "05.03.2026"};

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void helpAndVersion_data();
    void helpAndVersion();
    void exports_data();
    void exports();
    void failures_data();
    void failures();
};

void TestCommandLine::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("printed");
    QTest::newRow("--help") << QStringList{"--help"} << QStringLiteral("--export ФАЙЛ");
    QTest::newRow("-h") << QStringList{"-h"} << QStringLiteral("--format html|pdf|txt|md");
    QTest::newRow("--version") << QStringList{"--version"}
                               << QStringLiteral("velnora " VELNORA_VERSION "\n");
}

void TestCommandLine::helpAndVersion()
{
    QFETCH(QStringList, args);
    QFETCH(QString, printed);
    QTemporaryDir home;
    const Run run = velnora(args, home.path());
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains(printed), qPrintable(run.out));
    QCOMPARE(run.err, QString());
    // Printing help or the version must create nothing at all in home.
    QCOMPARE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestCommandLine::exports_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("startsWith");
    QTest::addColumn<QStringList>("order"); // the entries' names as they come in the file

    // With no --order, newest comes first, the (2) entry before its namesake, and the undated
    // entry last.
    QTest::newRow("html by its name")
        << QStringList{} << QStringLiteral("сны.html") << QByteArray("<!DOCTYPE html>")
        << QStringList{"05.03.2026", "07.02.2025 (2)", "07.02.2025", "01.01.2025", "сон без даты"};
    // --from is given as year-month-day and --to as day.month.year; the range keeps three entries
    // and drops 01.01.2025 and the undated one.
    QTest::newRow("text, oldest first, a range")
        << QStringList{"--order", "oldest", "--from", "2025-02-01", "--to", "05.03.2026"}
        << QStringLiteral("сны.txt") << QByteArray("Дневник сна\n")
        << QStringList{"07.02.2025", "07.02.2025 (2)", "05.03.2026"};
    // The .export extension names no format, so --format picks it; the --to=value form is also
    // taken.
    QTest::newRow("markdown asked for by --format")
        << QStringList{"--format", "md", "--to=01.01.2025"} << QStringLiteral("сны.export")
        << QByteArray("# Дневник сна\n") << QStringList{"01.01.2025"};
    // Qt's own -style and -stylesheet options in their "=" form pass through without disturbing
    // the export.
    QTest::newRow("beside Qt's own style options, a value after \"=\"")
        << QStringList{"-style=Fusion", "--stylesheet=none.qss"} << QStringLiteral("сны.html")
        << QByteArray("<!DOCTYPE html>")
        << QStringList{"05.03.2026", "07.02.2025 (2)", "07.02.2025", "01.01.2025", "сон без даты"};
    // order is empty, so a PDF is checked only by its header.
    QTest::newRow("pdf") << QStringList{"--format=pdf"} << QStringLiteral("сны.pdf")
                         << QByteArray("%PDF-") << QStringList{};
}

void TestCommandLine::exports()
{
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(QByteArray, startsWith);
    QFETCH(QStringList, order);
    DiaryFolder folder(cp1251(diaryOf(kDiary)));
    const Run run =
        velnora(QStringList{"--export", file, "--diary", folder.diary()} + args, folder.dir.path());
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(run.err, QString());
    const QByteArray bytes = readBytes(folder.path(file));
    QVERIFY2(bytes.startsWith(startsWith), bytes.left(40).constData());
    const QString text = QString::fromUtf8(bytes);
    qsizetype at = 0;
    for (const QString &name : order) {
        // The name whole: "07.02.2025" is not the start of "07.02.2025 (2)".
        const QRegularExpression whole(
            QStringLiteral("Сон от %1(?! \\()").arg(QRegularExpression::escape(name)));
        const qsizetype found = text.indexOf(whole, at);
        QVERIFY2(found >= 0, qPrintable(name));
        // Searching on from one past the last match forces the names to appear in the listed
        // order.
        at = found + 1;
    }
    if (!order.isEmpty())
        QCOMPARE(text.count(QStringLiteral("Сон от ")), order.size());
}

void TestCommandLine::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    const QString file = QStringLiteral("сны.html");
    // Usage errors expect status 2 and the offending argument quoted in «».
    QTest::newRow("unknown option") << QStringList{"--verbose"} << 2 << "«--verbose»";
    // -platform is a Qt option, yet in the "=" form it is refused, unlike -style= in exports.
    QTest::newRow("a Qt option that takes no \"=\"")
        << QStringList{"-platform=offscreen"} << 2 << "«-platform=offscreen»";
    QTest::newRow("a file name alone") << QStringList{"сны.html"} << 2 << "«сны.html»";
    QTest::newRow("--export without a file") << QStringList{"--export"} << 2 << "--export";
    QTest::newRow("--from without --export")
        << QStringList{"--from", "2025-01-01"} << 2 << "--export";
    QTest::newRow("unknown format")
        << QStringList{"--export", file, "--format", "doc"} << 2 << "«doc»";
    QTest::newRow("format not told by the name")
        << QStringList{"--export", "сны.doc"} << 2 << "--format";
    QTest::newRow("not a date") << QStringList{"--export", file, "--from", "вчера"} << 2
                                << "«вчера»";
    QTest::newRow("range backwards")
        << QStringList{"--export", file, "--from", "2026-01-01", "--to", "2025-01-01"} << 2
        << "--from";
    QTest::newRow("unknown order")
        << QStringList{"--export", file, "--order", "random"} << 2 << "«random»";
    // Errors met while exporting expect status 1.
    QTest::newRow("no such diary")
        << QStringList{"--export", file, "--diary", "нет.vnx"} << 1 << "нет.vnx";
    QTest::newRow("a folder for a diary")
        << QStringList{"--export", file, "--diary", "."} << 1 << "Unable to read";
    QTest::newRow("a FIFO for a diary")
        << QStringList{"--export", file, "--diary", "fifo.vnx"} << 1 << "Unable to read";
    QTest::newRow("into a missing folder")
        << QStringList{"--export", "нет/сны.html"} << 1 << "Unable to write to";
    QTest::newRow("onto the diary")
        << QStringList{"--export", "Save.html", "--format", "html", "--diary", "Save.html"} << 1
        << "это сам дневник";
}

void TestCommandLine::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, said);
    // The diary is given unless the row names another; "Save.html" stands for a diary named so.
    DiaryFolder folder(cp1251(diaryOf(kDiary)));
    // Save.html serves as the diary of the onto-the-diary row, and the final check proves no row
    // changed it.
    QVERIFY(QFile::copy(folder.diary(), folder.path(QStringLiteral("Save.html"))));
    // Only rows that export get the test diary added, so usage errors are judged on the row's own
    // arguments.
    if (!args.contains(QStringLiteral("--diary")) && args.contains(QStringLiteral("--export")))
        args << QStringLiteral("--diary") << folder.diary();
    if (args.contains(QStringLiteral("fifo.vnx")))
        QCOMPARE(
            ::mkfifo(QFile::encodeName(folder.path(QStringLiteral("fifo.vnx"))).constData(), 0600),
            0);
    // before already holds fifo.vnx and Save.html, so the comparison sees only what the run itself
    // adds or removes.
    const QStringList before = folder.files();
    const Run run = velnora(args, folder.dir.path());
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QString());
    // One newline, and at the end, so the error is exactly one line.
    QVERIFY2(run.err.endsWith(u'\n') && run.err.count(u'\n') == 1, qPrintable(run.err));
    QVERIFY2(run.err.startsWith(QStringLiteral("velnora: ")) && run.err.contains(said),
             qPrintable(run.err));
    QCOMPARE(folder.files(), before); // nothing written, nothing replaced
    QCOMPARE(readBytes(folder.path(QStringLiteral("Save.html"))), readBytes(folder.diary()));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
