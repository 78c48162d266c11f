/*
 * Drives the diary window's editor as a user would, and checks both what the window shows and the
 * exact bytes left in the diary file. Each test builds a FormFixture, optionally seeded with
 * cp1251 entries, opens the form, and works the date box, the four memos, the slider and the menu
 * actions N2, N3 and N4. It then compares widget state with the file's contents. Message boxes are
 * caught and answered by a BoxAnswerer. Disk faults come from DiskFaults or a lowered file-size
 * limit, and the tests that use them restore both before checking the file.
 */
#include "DiskFaults.h"
#include "GuiTest.h"

#include <sys/resource.h>

#include <csignal>

namespace
{
// The text the date box holds at start and the status bar's today panel shows; an entry seeded
// under it loads when the form opens, so the form must take it as the current day.
const QString kToday = QStringLiteral("11.12.2026");
}

// Each private slot is a QtTest function; a slot ending in _data supplies rows to the slot of the
// same name, which then runs once per row.
class TestEditor : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void firstRunShowsABlankEntryAndWritesNothing();
    void todaysEntryShowsAtStart();
    void badDegreeAtStartIsReportedAndTheWindowStillOpens();
    void anUnreadableDiaryIsSaidSoAtStart();

    void saveNeedsSomethingInTheMemos_data();
    void saveNeedsSomethingInTheMemos();
    void savingANewDateAppendsItToTheList();
    void replacingAsksFirst_data();
    void replacingAsksFirst();
    void aFailedSaveLeavesTheEntryAsItWas_data();
    void aFailedSaveLeavesTheEntryAsItWas();
    void aDateThatCannotBeStoredIsRefused();

    void deletingRemovesTheEntryAndBlanksTheEditor_data();
    void deletingRemovesTheEntryAndBlanksTheEditor();
    void newBlanksTheEditorAndWritesNothing();

    void pickingADateLoadsItsEntry();
    void pickingADateWithoutKeysBlanksTheEditor();
    void badStoredDegreeIsReportedOtherFieldsLoad();
    void typingCompletesFromTheList();
    void theListIsWholeForTheFirstKey_data();
    void theListIsWholeForTheFirstKey();
    void theWindowPaintsBeforeTheListIsMade();
    void onlyAPickedDateLoads_data();
    void onlyAPickedDateLoads();
    void memoTextKeepsEveryCharacter();
};

// Runs after every test function and every data row, so a box or window one test leaves open fails
// that test instead of disturbing the next.
void TestEditor::cleanup()
{
    verifyNoStrayWindows();
}

// With no diary file present, the form opens on default fields, and the file is not created until
// something is saved.
void TestEditor::firstRunShowsABlankEntryAndWritesNothing()
{
    FormFixture f;
    TForm1 *form = f.open();
    QCOMPARE(form->windowTitle(), "Дневник сна");
    QCOMPARE(form->Width(), 255);
    // GroupBox2 starts at or past the right edge of the central widget, so it lies outside the
    // part of the form that is shown.
    QVERIFY(f.child<QWidget>("GroupBox2")->x() >= form->centralWidget()->width());
    QCOMPARE(f.dateBox()->currentText(), kToday);
    QCOMPARE(f.whenBox()->currentText(), "Поздно ночью");
    QStringList times;
    for (int i = 0; i < f.whenBox()->count(); ++i)
        times.append(f.whenBox()->itemText(i));
    QCOMPARE(times,
             (QStringList{"Вскоре после засыпания", "Поздно ночью", "Перед пробуждением утром"}));
    // All four memos start empty.
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(f.memo(n)->Text(), QString());
    QCOMPARE(f.slider()->value(), 0);
    QCOMPARE(f.degree()->text(), "0");
    QCOMPARE(f.dates(), QStringList());
    QVERIFY(!QFile::exists(f.diaryPath()));
}

// An entry stored under today's date fills the editor at start, and the other entry only shows up
// in the date list.
void TestEditor::todaysEntryShowsAtStart()
{
    FormFixture f(
        cp1251(entryText("10.12.2026", "Поздно ночью", "Вчерашний", "1") +
               "[11.12.2026]\r\nСон был=Перед пробуждением утром\r\nОщущения=Лёгкость\r\n"
               "Описание=\u0098Летал\\r\\nнад городом\r\nВиденное=Крыши\r\nТрактовка=Свобода\r\n"
               "Степень ОС=7\r\n"));
    f.open();
    QCOMPARE(f.dateBox()->currentText(), kToday);
    QCOMPARE(f.whenBox()->currentText(), "Перед пробуждением утром");
    QCOMPARE(f.memo(1)->Text(), "Лёгкость");
    QCOMPARE(f.memo(2)->toPlainText(), "Летал\nнад городом");
    QCOMPARE(f.memo(3)->Text(), "Крыши");
    QCOMPARE(f.memo(4)->Text(), "Свобода");
    QCOMPARE(f.slider()->value(), 7);
    QCOMPARE(f.degree()->text(), "7");
    // The date list is filled after start-up, so it is polled rather than read at once; it keeps
    // the file's order.
    QTRY_COMPARE(f.dates(), (QStringList{"10.12.2026", kToday}));
}

// A diary on a failing disk shows no entries, and says why once the window is up; nothing is
// written over it.
void TestEditor::anUnreadableDiaryIsSaidSoAtStart()
{
    const QByteArray diary = cp1251(entryText(kToday, "Поздно ночью", "Сон", "3"));
    FormFixture f(diary);
    QVERIFY(DiskFaults::failReadsOf(f.diaryPath(), 20));
    // Stops the read faults even when a QVERIFY below returns early, so a later test never meets a
    // failing disk.
    const auto mended = qScopeGuard([] { DiskFaults::stop(); });
    BoxAnswerer answer;
    f.open();
    // The error box comes only once the window is up, so it is waited for rather than expected
    // straight after open.
    QTRY_VERIFY(answer.seen);
    QCOMPARE(answer.seen->icon, QMessageBox::Critical);
    QCOMPARE(answer.seen->text, "Unable to read " + f.diaryPath() + ".");
    QVERIFY(f.form->isVisible());
    QCOMPARE(f.memo(2)->Text(), QString());
    // Start-up carries on past the failed read: the today panel is still filled, unlike after a
    // bad degree value.
    QCOMPARE(f.statusBar()->PanelText(1), "Сегодня " + kToday);
    QCOMPARE(answer.count, 1);
    // Reads are mended before diaryBytes reads the file back, so the comparison sees the real
    // bytes on disk.
    DiskFaults::stop();
    QCOMPARE(f.diaryBytes(), diary);

    // A diary that is not there yet is no fault.
    FormFixture empty;
    BoxAnswerer none;
    empty.open();
    // Waiting for the window to show and then 50 ms more gives a deferred error box the time it
    // would need to appear.
    QVERIFY(QTest::qWaitForWindowExposed(empty.form.get()));
    QTest::qWait(50);
    QCOMPARE(none.count, 0);
}

void TestEditor::badDegreeAtStartIsReportedAndTheWindowStillOpens()
{
    // "много" is not an integer, so reading the stored degree fails while the form opens.
    FormFixture f(cp1251(entryText(kToday, "Поздно ночью", "Сон", "много")));
    BoxAnswerer answer;
    f.open();
    // Checked without waiting: this box is shown during open itself, unlike the deferred read
    // error above.
    QVERIFY(answer.seen);
    QCOMPARE(answer.seen->title, "Velnora");
    QCOMPARE(answer.seen->icon, QMessageBox::Critical);
    QCOMPARE(answer.seen->text, "'много' is not a valid integer value.");
    QCOMPARE(answer.seen->buttons, QStringList{"OK"});
    QVERIFY(f.form->isVisible());
    QCOMPARE(f.memo(2)->Text(), "Сон");
    QCOMPARE(f.degree()->text(), "много");
    QCOMPARE(f.statusBar()->PanelText(1), QString()); // the rest of the start-up was skipped
    // Start-up stopped before the date list was made, so the list is still empty.
    QCOMPARE(f.dates(), QStringList());

    // The first opening of the list fills it and opens it; the error is not shown again.
    f.activate();
    f.openDateList();
    TComboBox *box = f.dateBox();
    // Still one box: filling the list on the first opening does not report the bad degree a second
    // time.
    QCOMPARE(answer.count, 1);
    QCOMPARE(f.dates(), QStringList{kToday});
    QCOMPARE(box->currentText(), kToday);
    QTest::keyClick(box->view(), Qt::Key_Escape);
    QTRY_VERIFY(!box->view()->isVisible());
}

// Row "all empty" uses memo 0, which the test body skips, so no memo is touched; a lone space or
// an empty line counts as content and lets the save go ahead.
void TestEditor::saveNeedsSomethingInTheMemos_data()
{
    QTest::addColumn<int>("memo");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("saved");
    QTest::newRow("all empty") << 0 << QString() << false;
    QTest::newRow("a space") << 3 << QString(" ") << true;
    QTest::newRow("an empty line") << 4 << QString("\n") << true;
    QTest::newRow("sensations") << 1 << QString("Тревога") << true;
}

void TestEditor::saveNeedsSomethingInTheMemos()
{
    QFETCH(int, memo);
    QFETCH(QString, text);
    QFETCH(bool, saved);
    FormFixture f;
    f.open();
    f.whenBox()->SetText("Вскоре после засыпания");
    f.slider()->setValue(5);
    if (memo)
        f.memo(memo)->setPlainText(text);

    BoxAnswerer answer;
    f.trigger("N3");
    if (saved) {
        QVERIFY(!answer.seen);
        // The value 5 set on the slider is read back as the degree; the " " default would show up
        // if the key were missing.
        QCOMPARE(TIniFile(f.diaryPath()).ReadString(kToday, "Степень ОС", " "), "5");
    } else {
        QVERIFY(answer.seen);
        QCOMPARE(answer.seen->title, "Velnora");
        QCOMPARE(answer.seen->text, "Может заполните сначала поля? :)");
        QCOMPARE(answer.seen->icon, QMessageBox::NoIcon);
        QCOMPARE(answer.seen->buttons, QStringList{"OK"});
        QVERIFY(!QFile::exists(f.diaryPath()));
    }
}

// A date the user types need not look like a date: "вчера" is stored as a section name of its own
// and added at the end of the list, not sorted in.
void TestEditor::savingANewDateAppendsItToTheList()
{
    const QByteArray before = cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2") +
                                     entryText("02.12.2026", "Поздно ночью", "Море", "3"));
    FormFixture f(before);
    f.open();
    f.dateBox()->lineEdit()->selectAll();
    typeText(f.dateBox(), "вчера");
    f.memo(1)->setPlainText("Страх");
    f.memo(2)->setPlainText("Шёл\nпо мосту");
    f.slider()->setValue(4);
    f.trigger("N3");

    QCOMPARE(f.dates(), (QStringList{"01.12.2026", "02.12.2026", "вчера"}));
    QCOMPARE(f.dateBox()->currentText(), "вчера");
    QCOMPARE(f.memo(2)->Text(), "Шёл\r\nпо мосту"); // the editor keeps what it shows
    // The new section is appended after the old bytes untouched; empty memos are still written as
    // empty keys, and the description gets the same leading character and escaped line breaks as
    // stored entries.
    QCOMPARE(f.diaryBytes(),
             before + cp1251("[вчера]\r\nСон был=Поздно ночью\r\nОщущения=Страх\r\n"
                             "Описание=\u0098Шёл\\r\\nпо мосту\r\nВиденное=\r\nТрактовка=\r\n"
                             "Степень ОС=4\r\n"));
}

void TestEditor::replacingAsksFirst_data()
{
    // The key BoxAnswerer presses in the confirmation: Return takes the default Yes, Escape takes
    // No.
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("Enter takes Yes") << Qt::Key_Return << true;
    QTest::newRow("Escape takes No") << Qt::Key_Escape << false;
}

void TestEditor::replacingAsksFirst()
{
    QFETCH(Qt::Key, key);
    QFETCH(bool, replaced);
    const QByteArray before = cp1251(entryText(kToday, "Поздно ночью", "Лес", "2") +
                                     entryText("12.12.2026", "Поздно ночью", "Море", "3"));
    FormFixture f(before);
    f.open();
    f.memo(2)->setPlainText("Горы");

    BoxAnswerer answer(key);
    f.trigger("N3");
    QVERIFY(answer.seen);
    QCOMPARE(answer.seen->title, "Confirm");
    QCOMPARE(answer.seen->text, "Запись с такой датой уже существует. Заменить?");
    QCOMPARE(answer.seen->icon, QMessageBox::Question);
    QCOMPARE(answer.seen->buttons, (QStringList{"&Yes", "&No"}));
    QCOMPARE(answer.seen->defaultButton, "&Yes");

    // On Yes, today's section is rewritten where it stood, ahead of the later entry, and keeps its
    // other fields; on No, the file is byte for byte as before.
    const QByteArray expected = replaced
                                    ? cp1251(entryText(kToday, "Поздно ночью", "Горы", "2") +
                                             entryText("12.12.2026", "Поздно ночью", "Море", "3"))
                                    : before;
    QCOMPARE(f.diaryBytes(), expected);
    // The list is the same either way: replacing a date never adds it a second time.
    QCOMPARE(f.dates(), (QStringList{kToday, "12.12.2026"}));
}

void TestEditor::aFailedSaveLeavesTheEntryAsItWas_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("boxes"); // the confirmation, when there is one, and the error
    // A new date shows only the write error; replacing an existing date first asks to confirm, so
    // two boxes are seen.
    QTest::newRow("new entry") << "05.12.2026" << 1;
    QTest::newRow("replacing an entry") << "01.12.2026" << 2;
}

void TestEditor::aFailedSaveLeavesTheEntryAsItWas()
{
    QFETCH(QString, date);
    QFETCH(int, boxes);
    const QByteArray before = cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2"));
    FormFixture f(before);
    f.open();
    f.dateBox()->SetText(date);
    f.memo(1)->setPlainText("Покой");
    // 19 characters repeated 20 000 times give 380 000 characters, one byte each in cp1251, far
    // beyond the 64 KiB limit set below.
    const QString longText = QString("Очень длинный сон. ").repeated(20'000);
    f.memo(2)->setPlainText(longText);

    // The disk fills up: the entry with its long description no longer fits.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered; the hard limit stays as it was, so the old limit can be set
    // back.
    const rlimit small{64 * 1024, old.rlim_max};
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    BoxAnswerer answer;
    f.trigger("N3");
    // The limit is restored straight after the save, before any check reads or writes files.
    setrlimit(RLIMIT_FSIZE, &old);

    QVERIFY(answer.seen);
    QCOMPARE(answer.count, boxes);
    QCOMPARE(answer.seen->title, "Velnora");
    QCOMPARE(answer.seen->icon, QMessageBox::Critical);
    QCOMPARE(answer.seen->text, "Unable to write to " + f.diaryPath() + ".");
    // Nothing of the new entry reached the file, not even the fields before the description:
    // an entry is never left half old and half new.
    QCOMPARE(f.diaryBytes(), before);
    QCOMPARE(f.dates(), QStringList{"01.12.2026"}); // not refilled
    // No temporary or partial file is left next to the diary.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{"Save.vnx"});
    // What was typed is still there to be saved again once there is room.
    QCOMPARE(f.dateBox()->currentText(), date);
    QCOMPARE(f.memo(1)->Text(), "Покой");
    QCOMPARE(f.memo(2)->Text(), longText);

    // The same save, retried once there is room, succeeds and stores the whole description.
    f.trigger("N3");
    const TIniFile ini(f.diaryPath());
    QCOMPARE(ini.ReadString(date, "Описание", " "), longText);
}

void TestEditor::aDateThatCannotBeStoredIsRefused()
{
    FormFixture f;
    f.open();
    // An empty date is the one tried here; the save is refused before the file is created.
    f.dateBox()->SetText(QString());
    f.memo(2)->setPlainText("Сон без даты");
    BoxAnswerer answer;
    f.trigger("N3");
    QVERIFY(answer.seen);
    QCOMPARE(answer.seen->icon, QMessageBox::Critical);
    QCOMPARE(answer.seen->text, "Дата записи не может быть пустой.");
    QVERIFY(!QFile::exists(f.diaryPath()));
    QCOMPARE(f.memo(2)->Text(), "Сон без даты"); // nothing the user typed is lost
}

void TestEditor::deletingRemovesTheEntryAndBlanksTheEditor_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QByteArray>("after");
    // Both rows start from the same two entries; deleting a date that is not in the diary leaves
    // the file byte for byte unchanged.
    const QString first = entryText("01.12.2026", "Поздно ночью", "Лес", "2");
    const QString second = entryText("02.12.2026", "Поздно ночью", "Море", "3");
    QTest::newRow("listed") << "01.12.2026" << cp1251(second);
    QTest::newRow("not in the diary") << "03.12.2026" << cp1251(first + second);
}

void TestEditor::deletingRemovesTheEntryAndBlanksTheEditor()
{
    QFETCH(QString, date);
    QFETCH(QByteArray, after);
    FormFixture f(cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2") +
                         entryText("02.12.2026", "Поздно ночью", "Море", "3")));
    f.open();
    f.dateBox()->SetText(date);
    f.memo(2)->setPlainText("что-то");
    f.slider()->setValue(9);
    BoxAnswerer answer;
    f.trigger("N4");
    // Whatever the date, the editor goes back to today with an empty description and a zero
    // degree.
    QVERIFY(!answer.seen); // deleting does not ask
    QCOMPARE(f.diaryBytes(), after);
    QCOMPARE(f.dateBox()->currentText(), kToday);
    QCOMPARE(f.memo(2)->Text(), QString());
    QCOMPARE(f.slider()->value(), 0);
    QCOMPARE(f.degree()->text(), "0");
    // The list shrinks only when the deleted date was stored.
    QCOMPARE(f.dates().size(), date == "01.12.2026" ? 1 : 2);
}

// N2 resets the editor, including the time box to its default, even though today's stored entry
// said otherwise.
void TestEditor::newBlanksTheEditorAndWritesNothing()
{
    FormFixture f(cp1251(entryText(kToday, "Перед пробуждением утром", "Лес", "6")));
    f.open();
    const QByteArray before = f.diaryBytes();
    f.trigger("N2");
    QCOMPARE(f.dateBox()->currentText(), kToday);
    QCOMPARE(f.whenBox()->currentText(), "Поздно ночью");
    QCOMPARE(f.memo(2)->Text(), QString());
    QCOMPARE(f.slider()->value(), 0);
    QCOMPARE(f.degree()->text(), "0");
    // The diary is compared with the bytes read after open, so the check covers only what N2
    // itself might write.
    QCOMPARE(f.diaryBytes(), before);
}

void TestEditor::pickingADateLoadsItsEntry()
{
    FormFixture f(cp1251(entryText("01.12.2026", "Вскоре после засыпания", "Лес", "2") +
                         entryText("02.12.2026", "Поздно ночью", "Море", "8")));
    f.open();
    f.dateBox()->setFocus();
    // Today's date is not in the list, so the first Down lands on the first stored date and loads
    // its entry.
    QTest::keyClick(f.dateBox(), Qt::Key_Down); // the first date
    QCOMPARE(f.dateBox()->currentText(), "01.12.2026");
    QCOMPARE(f.whenBox()->currentText(), "Вскоре после засыпания");
    QCOMPARE(f.memo(2)->Text(), "Лес");
    QCOMPARE(f.slider()->value(), 2);
    QTest::keyClick(f.dateBox(), Qt::Key_Down);
    QCOMPARE(f.memo(2)->Text(), "Море");
    QCOMPARE(f.degree()->text(), "8");

    // Picking with the mouse reloads the first entry just as the arrow key did.
    f.pickDate(0);
    QCOMPARE(f.memo(2)->Text(), "Лес");
}

void TestEditor::pickingADateWithoutKeysBlanksTheEditor()
{
    FormFixture f(
        cp1251("[01.12.2026]\r\n" + entryText("02.12.2026", "Поздно ночью", "Море", "8")));
    f.open();
    // Both dates are listed even though the first has no keys.
    QTRY_COMPARE(f.dates(), (QStringList{"01.12.2026", "02.12.2026"}));
    f.memo(2)->setPlainText("набранное");
    // Picking the keyless date does not load it: the date box returns to today and the typed
    // description is cleared.
    f.pickDate(0);
    QCOMPARE(f.dateBox()->currentText(), kToday);
    QCOMPARE(f.memo(2)->Text(), QString());
}

void TestEditor::badStoredDegreeIsReportedOtherFieldsLoad()
{
    FormFixture f(cp1251(entryText("01.12.2026", "Вскоре после засыпания", "Лес", "2,5")));
    f.open();
    // Set to 3 rather than left at 0, so a slider the failed load did not touch can be told from
    // one that was reset.
    f.slider()->setValue(3);
    BoxAnswerer answer;
    f.pickDate(0);
    QVERIFY(answer.seen);
    QCOMPARE(answer.seen->text, "'2,5' is not a valid integer value.");
    QCOMPARE(f.memo(2)->Text(), "Лес");
    QCOMPARE(f.whenBox()->currentText(), "Вскоре после засыпания");
    // The degree label shows the stored text as it is, while the slider keeps its value of 3.
    QCOMPARE(f.degree()->text(), "2,5");
    QCOMPARE(f.slider()->value(), 3);
}

void TestEditor::typingCompletesFromTheList()
{
    FormFixture f(cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2") +
                         entryText("02.12.2026", "Поздно ночью", "Море", "3") +
                         entryText("Новый год", "Поздно ночью", "Ёлка", "5")));
    f.open();
    QLineEdit *edit = f.dateBox()->lineEdit();
    f.dateBox()->setFocus();
    edit->selectAll();

    // "0" completes to the first stored date that starts with it, and the completed rest is
    // selected, so the next character typed replaces it.
    typeText(f.dateBox(), "0");
    QCOMPARE(edit->text(), "01.12.2026");
    QCOMPARE(edit->selectedText(), "1.12.2026");
    QCOMPARE(f.memo(2)->Text(), "Лес");

    // "02" now matches only the second date, which completes and loads.
    typeText(f.dateBox(), "2");
    QCOMPARE(edit->text(), "02.12.2026");
    QCOMPARE(f.memo(2)->Text(), "Море");

    QTest::keyClick(f.dateBox(), Qt::Key_Backspace); // drops the completed rest
    QCOMPARE(edit->text(), "02");
    QTest::keyClick(f.dateBox(), Qt::Key_Backspace);
    QCOMPARE(edit->text(), "0");

    edit->selectAll();
    typeText(f.dateBox(), "нОВ"); // letter case does not matter
    QCOMPARE(edit->text(), "Новый год");
    QCOMPARE(f.memo(2)->Text(), "Ёлка");

    edit->selectAll();
    f.memo(2)->setPlainText("не трогать");
    // Text that matches no date stays as typed, and the editor keeps what it held.
    typeText(f.dateBox(), "9 мая");
    QCOMPARE(edit->text(), "9 мая");
    QCOMPARE(f.memo(2)->Text(), "не трогать");
}

// The date list comes in just after the window shows; a key or the wheel in the date box before
// then still moves along the whole list, and the entry moved to loads.
void TestEditor::theListIsWholeForTheFirstKey_data()
{
    // How the date box is moved before the list has come in: by the Down key or by the mouse
    // wheel.
    QTest::addColumn<QString>("reach");
    QTest::newRow("arrow down") << "down";
    QTest::newRow("wheel turned towards the user") << "wheel";
}

void TestEditor::theListIsWholeForTheFirstKey()
{
    QFETCH(QString, reach);
    FormFixture f(cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2") +
                         entryText("02.12.2026", "Поздно ночью", "Море", "3")));
    f.open(); // no turn of the event loop after it
    TComboBox *box = f.dateBox();
    if (reach == "down") {
        QTest::keyClick(box, Qt::Key_Down);
    } else {
        const QPointF at(box->width() / 2.0, box->height() / 2.0);
        // An angle delta of -120 is one wheel notch turned towards the user, which moves the box
        // down the list.
        QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box, &wheel);
    }
    QCOMPARE(box->currentText(), "01.12.2026");
    QCOMPARE(f.memo(2)->Text(), "Лес");
    // The list is whole, with no extra entry for the text the box started with.
    QCOMPARE(f.dates(), (QStringList{"01.12.2026", "02.12.2026"}));
}

// Ten years of dates take a while to list: the window's first look does not wait for them.
void TestEditor::theWindowPaintsBeforeTheListIsMade()
{
    FormFixture f(cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2") +
                         entryText("02.12.2026", "Поздно ночью", "Море", "3")));
    f.open();
    TComboBox *box = f.dateBox();
    // Records whether any paint event reached the date box; it returns false so every event still
    // goes on to the box.
    struct PaintSeen : QObject {
        bool painted = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            painted = painted || event->type() == QEvent::Paint;
            return false;
        }
    } paint;
    box->installEventFilter(&paint);
    std::optional<bool> paintedWhenListed;
    // Takes the paint flag at the moment the model is reset with the dates; if the list were
    // filled without a reset, the optional stays empty and the check below fails.
    QObject::connect(box->model(), &QAbstractItemModel::modelReset, &paint,
                     [&] { paintedWhenListed = paint.painted; });
    QTRY_COMPARE(box->count(), 2);
    QCOMPARE(paintedWhenListed, std::optional<bool>(true));
}

void TestEditor::onlyAPickedDateLoads_data()
{
    // What the user does in the date box, step by step: "pick N" clicks the Nth date of the
    // list, "type X" types X into the box, "edit" changes the description, "open" clicks the
    // box's arrow and closes the list again, "enter" presses Enter in the box, "click" clicks
    // into the box's text, "leave" clicks into the description, "backspace" presses Backspace,
    // "save" saves the entry.
    QTest::addColumn<QStringList>("steps");
    // Each row's steps are run in order against the same two stored entries.
    QTest::addColumn<QString>("text");        // in the date box afterwards
    QTest::addColumn<QString>("description"); // in the editor afterwards
    QTest::newRow("opening the list after a pick")
        << QStringList{"pick 1", "edit", "open"} << "02.12.2026"
        << "изменено";
    QTest::newRow("opening the list after a completion")
        << QStringList{"type 02", "edit", "open"} << "02.12.2026"
        << "изменено";
    QTest::newRow("leaving the box after a save refilled the list")
        << QStringList{"pick 1", "save", "edit", "click", "leave"} << "02.12.2026"
        << "изменено";
    QTest::newRow("Enter on a listed date")
        << QStringList{"type 02", "edit", "enter"} << "02.12.2026"
        << "изменено";
    // Enter on a date that is not stored loads nothing and keeps the edit; the later check shows
    // it is not listed either.
    QTest::newRow("Enter on a new date") << QStringList{"type 9 мая", "edit", "enter"} << "9 мая"
                                         << "изменено";
    // Typing "1" over the selected rest gives "01" and completes to the same date as before, and
    // the edit is kept.
    QTest::newRow("letters typed on after a completion")
        << QStringList{"type 0", "edit", "type 1"} << "01.12.2026"
        << "изменено";
    // After Backspace leaves "02", typing "." completes to the full date again, and the stored
    // description replaces the edit.
    QTest::newRow("Backspace, then the date typed again")
        << QStringList{"type 02", "edit", "backspace", "type ."} << "02.12.2026"
        << "Море";
}

void TestEditor::onlyAPickedDateLoads()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, text);
    QFETCH(QString, description);
    FormFixture f(cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2") +
                         entryText("02.12.2026", "Поздно ночью", "Море", "3")));
    f.open();
    f.activate();
    TComboBox *box = f.dateBox();
    // The click gives the line edit focus, and selecting everything lets the first typed text
    // replace today's date.
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    box->lineEdit()->selectAll();
    for (const QString &step : steps) {
        if (step.startsWith("pick ")) {
            f.pickDate(step.mid(5).toInt());
        } else if (step.startsWith("type ")) {
            typeText(box, step.mid(5));
        } else if (step == "edit") {
            f.memo(2)->setPlainText("изменено");
        } else if (step == "save") {
            // Saving a stored date asks to replace it; the answerer takes the default Yes, and the
            // form is activated again once the box has closed.
            BoxAnswerer yes;
            f.trigger("N3");
            f.activate();
        } else if (step == "open") {
            f.openDateList();
            // Escape closes the popup without picking an item, so opening the list by itself is
            // what the row tests.
            QTest::keyClick(box->view(), Qt::Key_Escape);
            QTRY_VERIFY(!box->view()->isVisible());
        } else if (step == "enter") {
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        } else if (step == "click") {
            QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
            QVERIFY(box->lineEdit()->hasFocus());
        } else if (step == "leave") {
            QTest::mouseClick(f.memo(2)->viewport(), Qt::LeftButton);
            QVERIFY(f.memo(2)->hasFocus());
        } else if (step == "backspace") {
            QTest::keyClick(box, Qt::Key_Backspace);
        } else {
            // A misspelt step in the data fails the row instead of being skipped.
            QFAIL(qPrintable("unknown step " + step));
        }
    }
    QCOMPARE(box->currentText(), text);
    QCOMPARE(f.memo(2)->Text(), description);
    // Nothing typed into the box joins the list or the count.
    QCOMPARE(f.dates(), (QStringList{"01.12.2026", "02.12.2026"}));
    // Calling the timer slot directly refreshes the status bar now; the count of 2 comes from the
    // stored entries, not from typed text.
    f.form->Timer1Timer();
    QCOMPARE(f.statusBar()->PanelText(0), "Записей - 2");
}

void TestEditor::memoTextKeepsEveryCharacter()
{
    FormFixture f;
    f.open();
    // A non-breaking space, an emoji and a tab have to survive the save as they are.
    const QString typed = QStringLiteral("неразрывный\u00A0пробел\nвторая строка 🌙\tтаб");
    f.memo(3)->setPlainText(typed);
    f.trigger("N3");
    // Only the line break changes on the way to the file: each \n is stored as \r\n.
    QCOMPARE(TIniFile(f.diaryPath()).ReadString(kToday, "Виденное", " "),
             QString(typed).replace("\n", "\r\n"));

    // A line broken with Shift+Enter is a line break like any other.
    f.memo(3)->clear();
    f.memo(3)->setFocus();
    typeText(f.memo(3), "лес");
    // Shift+Return inserts a line break into the memo just like Return does.
    QTest::keyClick(f.memo(3), Qt::Key_Return, Qt::ShiftModifier);
    typeText(f.memo(3), "река");
    // Today's entry was saved above, so this save asks to replace it and the answerer accepts.
    BoxAnswerer yes;
    f.trigger("N3");
    QCOMPARE(TIniFile(f.diaryPath()).ReadString(kToday, "Виденное", " "), "лес\r\nрека");
}

VELNORA_GUI_TEST_MAIN(TestEditor)
#include "tst_editor.moc"
