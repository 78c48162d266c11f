// Starts the real program on a private X server, as a user would start it, and closes it as a
// window manager's close button does. The program runs from a copy in a temporary folder so that
// its diary file lands there and nowhere near the build.
#include "TopLevels.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace
{

// Seventy-seven is the exit code main returns when Xvfb is missing; the two timeouts are twenty
// seconds for the main window to be mapped, counted across the whole polling loop, and ten seconds
// for the program to end after the close request or after a kill.
constexpr int kSkipped = 77; // what CTest is told means "skipped"
constexpr int kMapTimeoutMs = 20000;
constexpr int kExitTimeoutMs = 10000;
// The main window is found by this exact title, passed to TopLevels as UTF-8 through toStdString.
const QString kTitle = QStringLiteral("Дневник сна");
const QString kDiaryName = QStringLiteral("Save.vnx");

QString programPath()
{
    // A non-empty VELNORA_EXE in the environment overrides the path compiled in through the macro
    // of the same name; an empty variable counts as unset.
    const QString fromEnvironment = qEnvironmentVariable("VELNORA_EXE");
    return fromEnvironment.isEmpty() ? QStringLiteral(VELNORA_EXE) : fromEnvironment;
}

QByteArray cp1251(const QString &text)
{
    // The diary bytes are encoded in the Windows-1251 code page, so the comparison after the run
    // is byte for byte against what was written.
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, the same as an empty file; the test
    // checks that the file exists separately, so the two cases are not confused.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A diary as the program keeps it: today's entry, with texts over several lines, and an older one.
QByteArray smallDiary()
{
    // Today's date in the dd.MM.yyyy form of the section names, so one entry always falls on the
    // day of the run.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // Fields over several lines stay on one line: a leading U+0098 character and literal
    // backslash-r-backslash-n pairs stand in for the breaks, while each key line ends in a real
    // CRLF.
    const QString text =
        QStringLiteral("[01.03.2024]\r\n"
                       "Сон был=Поздно ночью\r\n"
                       "Ощущения=Спокойствие\r\n"
                       "Описание=Шёл по мосту через реку.\r\n"
                       "Виденное=Мост, река\r\n"
                       "Трактовка=К переменам.\r\n"
                       "Степень ОС=2\r\n"
                       "[%1]\r\n"
                       "Сон был=Перед пробуждением утром\r\n"
                       "Ощущения=\u0098Лёгкость\\r\\nи радость\r\n"
                       "Описание=\u0098Летал над городом.\\r\\nПотом оказался дома.\r\n"
                       "Виденное=Птица, дом\r\n"
                       "Трактовка=\u0098По соннику полёт — к свободе.\\r\\nСкоро отпуск.\r\n"
                       "Степень ОС=7\r\n")
            .arg(today);
    return cp1251(text);
}

QString titles(const std::map<unsigned long, std::string> &windows)
{
    QStringList list;
    for (const auto &[window, title] : windows)
        list << QStringLiteral("\"%1\"").arg(QString::fromStdString(title));
    // Used only in failure messages; an empty map prints as none rather than as nothing.
    return list.isEmpty() ? QStringLiteral("none") : list.join(QStringLiteral(", "));
}

} // namespace

class TestSmoke : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void opensAndClosesLeavingTheDiaryAsItWas_data();
    void opensAndClosesLeavingTheDiaryAsItWas();

private:
    // The Xvfb server shared by every row, started once in initTestCase; m_display holds its name,
    // for example :1 when the server printed 1.
    QProcess m_xvfb;
    QString m_display;
    QTemporaryDir m_runtime; // the programs' XDG_RUNTIME_DIR
};

void TestSmoke::initTestCase()
{
    QVERIFY2(QFileInfo(programPath()).isExecutable(), qPrintable(programPath()));
    QVERIFY(m_runtime.isValid());
    // The server picks a free display itself and tells us which on its standard output. It must
    // not reset when the last client leaves: the next program could be caught in the reset.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1024x768x24")});
    QVERIFY2(m_xvfb.waitForStarted(), qPrintable(m_xvfb.errorString()));
    QElapsedTimer timer;
    timer.start();
    // Waits up to ten seconds for a whole line on the server's output and stops early if the
    // server exits; canReadLine is checked first because the number may already be buffered.
    while (!m_xvfb.canReadLine() && timer.elapsed() < 10000 && m_xvfb.state() == QProcess::Running)
        m_xvfb.waitForReadyRead(100);
    const QByteArray number = m_xvfb.readLine().trimmed();
    // An empty number means the server ended or timed out, and its standard error becomes the
    // failure message.
    QVERIFY2(!number.isEmpty(), m_xvfb.readAllStandardError().constData());
    m_display = QStringLiteral(":") + QString::fromLatin1(number);
}

void TestSmoke::cleanupTestCase()
{
    // There is nothing to stop if the server never started or has already ended, for example when
    // initTestCase failed early.
    if (m_xvfb.state() == QProcess::NotRunning)
        return;
    m_xvfb.terminate();
    // Terminate first, then kill if the server has not ended within five seconds; the last wait
    // reaps the killed process.
    if (!m_xvfb.waitForFinished(5000))
        m_xvfb.kill();
    m_xvfb.waitForFinished(5000);
}

void TestSmoke::opensAndClosesLeavingTheDiaryAsItWas_data()
{
    QTest::addColumn<bool>("hasDiary");
    QTest::addColumn<QByteArray>("diary");

    // Four starting states: no file, a real diary, a zero-length file and bytes that are no diary;
    // each must come through a start and a close unchanged.
    QTest::newRow("first start, no diary") << false << QByteArray();
    QTest::newRow("diary with today's entry") << true << smallDiary();
    QTest::newRow("empty diary file") << true << QByteArray();
    // The explicit length of 13 keeps the bytes after the leading zero byte, which would otherwise
    // end the literal.
    QTest::newRow("file that is no diary")
        << true << QByteArray("\x00\xff\x1a[\r\n=\"\\u{\n\xfe", 13);
}

void TestSmoke::opensAndClosesLeavingTheDiaryAsItWas()
{
    QFETCH(bool, hasDiary);
    QFETCH(QByteArray, diary);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Each row gets a fresh copy in its own folder, so a diary written beside the program lands
    // there and is removed with the folder.
    const QString program = folder.filePath(QStringLiteral("velnora"));
    QVERIFY(QFile::copy(programPath(), program));
    const QString diaryPath = folder.filePath(kDiaryName);
    if (hasDiary) {
        QFile file(diaryPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(diary), diary.size());
    }
    // Hidden files are listed too, so a stray dot-file left beside the diary would change the list
    // compared at the end.
    const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);

    // Connects to the private server to watch its top-level windows; a failed connection fails the
    // row before the program is started.
    TopLevels windows(m_display.toStdString());
    QVERIFY2(windows.connected(), qPrintable(m_display));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QDir::tempPath()); // the diary goes beside the program regardless
    // The program's own output goes straight to the test's output, so its messages appear in the
    // log of a failing row.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, {});
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    // A failed check below returns from the function; the guard then kills a program that is still
    // running, so it cannot outlive the row on the shared server.
    const auto stop = qScopeGuard([&process] {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kExitTimeoutMs);
        }
    });

    QElapsedTimer timer;
    timer.start();
    unsigned long window = 0;
    // Polls the server in steps of 20 until a window with the title appears; find returns zero
    // while there is none.
    while (!window && timer.elapsed() < kMapTimeoutMs) {
        windows.update(20);
        window = windows.find(kTitle.toStdString());
        // waitForFinished(0) is true only when the program has already ended, so an early exit
        // fails at once with its exit code instead of after twenty seconds.
        QVERIFY2(window || !process.waitForFinished(0),
                 qPrintable(QStringLiteral("the program ended before showing its window, code %1")
                                .arg(process.exitCode())));
    }
    QVERIFY2(window, qPrintable(QStringLiteral("no window titled %1 within %2 s; mapped: %3")
                                    .arg(kTitle)
                                    .arg(kMapTimeoutMs / 1000)
                                    .arg(titles(windows.mapped()))));

    // The window is asked to close rather than the process being killed, so the program's own
    // shutdown path runs.
    windows.requestClose(window);
    QVERIFY2(process.waitForFinished(kExitTimeoutMs), "the program did not end when its main "
                                                      "window was closed");
    // A crash during shutdown shows here as CrashExit even if the exit code happens to be zero.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    // Looking costs nothing: no diary appears, an existing one is not touched, nothing is left.
    QCOMPARE(QFileInfo::exists(diaryPath), hasDiary);
    if (hasDiary)
        QCOMPARE(readBytes(diaryPath), diary);
    // The same file names as before the run: nothing was created and nothing was removed.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before);
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // Without Xvfb there is no display to start the program on, so the test reports itself as
    // skipped rather than failed.
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::puts("SKIP: Xvfb is not installed");
        return kSkipped;
    }
    TestSmoke test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smoke.moc"
