// Nothing typed is lost: whatever takes unsaved text out of the editor sets it aside, and
// "Вернуть несохранённое" puts it back; a second dream of the night gets a name of its own.
#include "GuiTest.h"

#include "forms/DraftsWindow.h"
#include "forms/SearchWindow.h"
#include "store/Drafts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QTreeView>

#include <sys/stat.h>

namespace
{

const QString kToday = QStringLiteral("11.12.2026");
const QString kYesterday = QStringLiteral("10.12.2026");
const QString kNote = QStringLiteral("Несохранённый текст: Сон / Вернуть несохранённое");

// The note written out whole on screen, where the status panel is too narrow for it.
bool wholeNoteShown()
{
    const auto widgets = QApplication::topLevelWidgets();
    return std::any_of(widgets.begin(), widgets.end(), [](const QWidget *w) {
        const auto *label = qobject_cast<const QLabel *>(w);
        return label && label->isVisible() && label->text() == kNote;
    });
}
const QString kDream = QStringLiteral("Летал над морем,\r\nпотом проснулся");

QByteArray yesterdaysDiary()
{
    return cp1251(entryText(kYesterday, "Поздно ночью", "Вчерашний сон", "1"));
}

QString draftsPath(const FormFixture &f)
{
    return TDraftFile::FileNameFor(f.diaryPath());
}

QJsonObject draftsJson(const QString &path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

// Writes this morning's dream into the editor as the user does: the time of night, the text,
// the degree.
void writeDream(FormFixture &f)
{
    f.whenBox()->SetText("Перед пробуждением утром");
    f.memo(2)->setFocus();
    typeText(f.memo(2), "Летал над морем,");
    QTest::keyClick(f.memo(2), Qt::Key_Return);
    typeText(f.memo(2), "потом проснулся");
    f.slider()->setValue(6);
    QCOMPARE(f.memo(2)->Text(), kDream);
}

// The drafts window, opened from the menu.
TDraftsWindow *openDrafts(FormFixture &f)
{
    f.trigger("UnsavedAction");
    auto *window = f.form->findChild<TDraftsWindow *>();
    return window && window->isVisible() ? window : nullptr;
}

QStringList lines(TDraftsWindow *window)
{
    QStringList out;
    auto *list = window->findChild<QListWidget *>("DraftsView");
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Chooses the newest draft with Enter, as the user does.
void putBackNewest(TDraftsWindow *window)
{
    auto *list = window->findChild<QListWidget *>("DraftsView");
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!window->isVisible());
}

void verifyDreamInEditor(const FormFixture &f, const QString &date)
{
    QCOMPARE(f.dateBox()->currentText(), date);
    QCOMPARE(f.whenBox()->currentText(), "Перед пробуждением утром");
    QCOMPARE(f.memo(2)->Text(), kDream);
    QCOMPARE(f.memo(1)->Text(), QString());
    QCOMPARE(f.degree()->text(), "6");
    QCOMPARE(f.slider()->value(), 6);
}

// Takes the editor's text out by one of the ways the user has: "Новый", a pick from the date
// list, a completion in the date box, an entry opened from the search, "Удалить", another dream
// of the night, closing the window. Yesterday's entry is the one picked or opened.
void discard(FormFixture &f, const QString &how)
{
    if (how == "new" || how == "edit saved") {
        f.trigger("N2");
    } else if (how == "pick") {
        f.pickDate(0);
    } else if (how == "typed anew") {
        // The list looked at and left, another date typed, the box left; later, a pick.
        f.dateBox()->setFocus();
        f.dateBox()->showPopup();
        QTRY_VERIFY(f.dateBox()->view()->isVisible());
        QTest::keyClick(f.dateBox()->view(), Qt::Key_Escape);
        QTRY_VERIFY(!f.dateBox()->view()->isVisible());
        f.dateBox()->lineEdit()->selectAll();
        typeText(f.dateBox(), "20.12.2026");
        f.memo(2)->setFocus();
        f.pickDate(0);
    } else if (how == "complete" || how == "retype") {
        // Selecting the date to type another: the first "1" completes to yesterday's entry; or
        // first another date begun and thought better of.
        TComboBox *box = f.dateBox();
        box->setFocus();
        box->lineEdit()->selectAll();
        if (how == "retype") {
            typeText(box, "2");
            QTest::keyClick(box, Qt::Key_Backspace);
        }
        typeText(box, "1");
    } else if (how == "search") {
        f.trigger("FindAction");
        auto *search = f.form->findChild<TSearchWindow *>();
        QVERIFY(search);
        QTRY_VERIFY(search->isVisible());
        auto *edit = search->findChild<QLineEdit *>("Edit1");
        typeText(edit, "Вчерашний");
        QTRY_COMPARE(search->findChild<QTreeView *>("ResultsView")->model()->rowCount(), 1);
        QTest::keyClick(edit, Qt::Key_Return);
        search->close();
    } else if (how == "delete") {
        f.trigger("N4");
    } else if (how == "another") {
        f.trigger("AnotherDreamAction");
    } else if (how == "close") {
        f.form->close();
    }
}

} // namespace

class TestDrafts : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void eachWayOfDiscardingCanBeUndone_data();
    void eachWayOfDiscardingCanBeUndone();
    void unsavedTextThatCannotBeSetAsideStaysUnlessLetGo_data();
    void unsavedTextThatCannotBeSetAsideStaysUnlessLetGo();
    void nothingUnsavedNothingKept_data();
    void nothingUnsavedNothingKept();
    void typingIsKeptAfterAPauseAndEndedByASave();
    void steadyTypingIsKeptWithoutAPause();
    void leftByACrashIsOfferedNotRestored();
    void draftsFollowTheDiaryToTheDataFolder();
    void anotherDreamOfTheNight();
    void theDraftsWindow();
};

void TestDrafts::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

void TestDrafts::eachWayOfDiscardingCanBeUndone_data()
{
    QTest::addColumn<QString>("how");
    // The date the text was written under, as the draft keeps it.
    QTest::addColumn<QString>("keptUnder");

    QTest::newRow("Новый") << "new" << kToday;
    QTest::newRow("a pick from the date list") << "pick" << kToday;
    // Selecting the date to type another: the first "1" completes to yesterday's entry.
    QTest::newRow("a completion in the date box") << "complete" << kToday;
    QTest::newRow("a completion after other keys") << "retype" << kToday;
    QTest::newRow("a pick after a date typed anew") << "typed anew"
                                                    << "20.12.2026";
    QTest::newRow("an entry opened from the search") << "search" << kToday;
    QTest::newRow("deleting a date never saved") << "delete" << kToday;
    QTest::newRow("another dream of the night") << "another" << kToday;
    QTest::newRow("closing the window") << "close" << kToday;
    // Yesterday's entry rewritten and not saved, then "Новый".
    QTest::newRow("edits of a saved entry") << "edit saved" << kYesterday;
}

void TestDrafts::eachWayOfDiscardingCanBeUndone()
{
    QFETCH(QString, how);
    QFETCH(QString, keptUnder);
    FormFixture f(yesterdaysDiary()); // today's entry is not saved yet: the editor opens blank
    f.open();
    f.activate();
    const QByteArray diaryBefore = f.diaryBytes();

    if (how == "edit saved") {
        f.pickDate(0);
        QCOMPARE(f.memo(2)->Text(), "Вчерашний сон");
        f.memo(2)->clear();
    }
    writeDream(f);

    discard(f, how);
    if (how == "pick" || how == "typed anew" || how == "complete" || how == "retype" ||
        how == "search")
        QCOMPARE(f.memo(2)->Text(), "Вчерашний сон");
    if (how == "complete" || how == "retype")
        QCOMPARE(f.dateBox()->currentText(), kYesterday);
    if (how == "another")
        QCOMPARE(f.dateBox()->currentText(), kToday + " (2)");
    if (how == "close") {
        QVERIFY(!f.form->isVisible());
        f.form.reset();
        f.open();
    }
    QVERIFY(f.memo(2)->Text() != kDream);
    // Said at once where the way back is; a window that was closed says nothing.
    if (how != "close")
        QCOMPARE(f.statusBar()->PanelText(1), kNote);

    TDraftsWindow *window = openDrafts(f);
    QVERIFY(window);
    QVERIFY2(lines(window).value(0).contains("Летал над морем, потом проснулся"),
             qPrintable(lines(window).join('\n')));
    putBackNewest(window);
    verifyDreamInEditor(f, keptUnder);
    // Put back, not saved.
    QCOMPARE(f.diaryBytes(), diaryBefore);
}

void TestDrafts::unsavedTextThatCannotBeSetAsideStaysUnlessLetGo_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("letGo");
    for (const char *how :
         {"new", "pick", "complete", "retype", "search", "delete", "another", "close"})
        QTest::addRow("%s, kept", how) << QString::fromLatin1(how) << false;
    for (const char *how : {"new", "close"})
        QTest::addRow("%s, let go", how) << QString::fromLatin1(how) << true;
}

// A full disk or a folder gone read-only: the drafts file cannot be written. What the editor
// holds unsaved stays there, and the user is asked before it goes.
void TestDrafts::unsavedTextThatCannotBeSetAsideStaysUnlessLetGo()
{
    QFETCH(QString, how);
    QFETCH(bool, letGo);
    FormFixture f(yesterdaysDiary());
    // A folder where the drafts file should be: no draft can be written over it.
    QVERIFY(QDir().mkpath(draftsPath(f) + "/in the way"));
    f.open();
    f.activate();
    const QByteArray diaryBefore = f.diaryBytes();
    writeDream(f);

    BoxAnswerer answer(letGo ? QStringLiteral("Продолжить") : QString());
    discard(f, how);
    QVERIFY(answer.seen);
    QCOMPARE(answer.count, 1);
    QCOMPARE(answer.seen->icon, QMessageBox::Warning);
    QVERIFY2(answer.seen->text.contains("Несохранённый текст не удалось отложить"),
             qPrintable(answer.seen->text));
    QCOMPARE(answer.seen->defaultButton, "Оставить текст");
    if (letGo) {
        QVERIFY(how == "close" ? !f.form->isVisible() : f.memo(2)->Text().isEmpty());
    } else {
        QVERIFY(f.form->isVisible());
        verifyDreamInEditor(f, kToday);
        QCOMPARE(f.statusBar()->PanelText(1), "Сегодня " + kToday);
    }
    QCOMPARE(f.diaryBytes(), diaryBefore);
}

void TestDrafts::nothingUnsavedNothingKept_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("blank editor, a pick") << "blank";
    QTest::newRow("saved entry as loaded, a pick") << "loaded";
    QTest::newRow("saved entry deleted") << "delete";
    QTest::newRow("only the time of night set") << "when";
    QTest::newRow("saved, then Новый") << "saved";
}

void TestDrafts::nothingUnsavedNothingKept()
{
    QFETCH(QString, how);
    FormFixture f(yesterdaysDiary());
    f.open();
    f.activate();
    if (how == "loaded" || how == "delete") {
        f.pickDate(0);
        QCOMPARE(f.memo(2)->Text(), "Вчерашний сон");
    }
    if (how == "delete") {
        f.trigger("N4");
    } else if (how == "when") {
        f.whenBox()->SetText("Вскоре после засыпания");
        f.pickDate(0);
    } else if (how == "saved") {
        writeDream(f);
        f.trigger("N3");
        f.trigger("N2");
    } else {
        f.pickDate(0);
    }
    QCOMPARE(f.statusBar()->PanelText(1), "Сегодня " + kToday);
    TDraftsWindow *window = openDrafts(f);
    QVERIFY(window);
    QCOMPARE(lines(window), QStringList());
    QCOMPARE(window->findChild<QLabel *>("Label2")->text(), "Нет несохранённого текста");
    window->close();
}

void TestDrafts::typingIsKeptAfterAPauseAndEndedByASave()
{
    FormFixture f(yesterdaysDiary());
    f.open();
    f.activate();
    writeDream(f);
    const QString path = draftsPath(f);
    // After the pause the editor's state is on disk, private, and the diary is as it was.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 5000);
    QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    const QJsonArray pending = draftsJson(path).value("pending").toArray();
    QCOMPARE(pending.size(), 1);
    const QJsonObject kept = pending[0].toObject().value("draft").toObject();
    QCOMPARE(kept.value("description").toString(), kDream);
    QCOMPARE(kept.value("date").toString(), kToday);
    QCOMPARE(kept.value("degree").toString(), "6");
    QCOMPARE(f.diaryBytes(), yesterdaysDiary());

    // Saved: the draft ends, and the diary holds the entry and nothing of the drafts.
    f.trigger("N3");
    QVERIFY(draftsJson(path).value("pending").toArray().isEmpty());
    QCOMPARE(f.diaryBytes(),
             yesterdaysDiary() +
                 cp1251(entryText(kToday, "Перед пробуждением утром",
                                  "\u0098Летал над морем,\\r\\nпотом проснулся", "6")));
    const QByteArray drafts = readBytes(path);
    QVERIFY(!f.diaryBytes().contains("velnora-drafts"));
    QVERIFY(!f.diaryBytes().contains("\"pending\""));
    QVERIFY(!drafts.isEmpty());
    // The save did not touch the drafts beside it.
    QVERIFY(QFile::exists(path));
}

void TestDrafts::steadyTypingIsKeptWithoutAPause()
{
    FormFixture f(yesterdaysDiary());
    f.open();
    f.activate();
    f.memo(2)->setFocus();
    const QString path = draftsPath(f);
    // A key every quarter of a second, never the pause of a second: within a few seconds what was
    // typed is on disk all the same.
    QElapsedTimer typing;
    typing.start();
    QString typed;
    while (!QFile::exists(path) && typing.elapsed() < 10000) {
        typeText(f.memo(2), "ы");
        typed += u'ы';
        QTest::qWait(250);
    }
    QVERIFY(QFile::exists(path));
    const QJsonArray pending = draftsJson(path).value("pending").toArray();
    QCOMPARE(pending.size(), 1);
    const QString kept =
        pending[0].toObject().value("draft").toObject().value("description").toString();
    QVERIFY2(typed.startsWith(kept) && kept.size() >= 8, qPrintable(kept));
}

void TestDrafts::leftByACrashIsOfferedNotRestored()
{
    FormFixture f(yesterdaysDiary());
    {
        // A copy that was killed while its editor held a dream.
        TDraftFile killed(f.diaryPath());
        Draft d;
        d.Time = QDateTime(QDate(2026, 12, 11), QTime(2, 30));
        d.Date = kToday;
        d.When = "Перед пробуждением утром";
        d.Description = kDream;
        d.Degree = "6";
        QVERIFY(killed.Keep(d));
        QJsonObject root = draftsJson(draftsPath(f));
        QJsonArray pending = root.value("pending").toArray();
        QJsonObject p = pending[0].toObject();
        p["pid"] = double(0x7ffffff0); // no such program runs
        pending[0] = p;
        root["pending"] = pending;
        QVERIFY(writeBytes(draftsPath(f), QJsonDocument(root).toJson()));
    }
    f.open();
    f.activate();
    QCOMPARE(f.statusBar()->PanelText(1), kNote);
    // The window starts narrow, too narrow for the note: it is shown whole above the panel.
    QTRY_VERIFY(wholeNoteShown());
    QCOMPARE(f.memo(2)->Text(), QString()); // nothing comes back by itself
    // The note gives way after a few seconds, not at the first key.
    QTest::keyClick(f.memo(1), Qt::Key_Shift);
    QCOMPARE(f.statusBar()->PanelText(1), kNote);
    QTRY_COMPARE_WITH_TIMEOUT(f.statusBar()->PanelText(1), "Сегодня " + kToday, 10000);
    QVERIFY(!wholeNoteShown());

    TDraftsWindow *window = openDrafts(f);
    QVERIFY(window);
    QCOMPARE(lines(window).size(), 1);
    QCOMPARE(lines(window).value(0),
             "11.12.2026 2:30 · 11.12.2026 · Летал над морем, потом проснулся");
    putBackNewest(window);
    verifyDreamInEditor(f, kToday);

    // Taken over once: a second start says nothing.
    f.form.reset();
    f.open();
    QCOMPARE(f.statusBar()->PanelText(1), "Сегодня " + kToday);
}

void TestDrafts::draftsFollowTheDiaryToTheDataFolder()
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        if (!oldData.isNull())
            qputenv("XDG_DATA_HOME", oldData);
    });
    FormFixture f;
    // The program's folder is read-only, as an installed program's is.
    QVERIFY(QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const auto writable = qScopeGuard([&] {
        QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    f.open();
    QVERIFY(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    writeDream(f);
    const QString folder = home.filePath(".local/share/velnora");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/Save.vnx.drafts"), 5000);
    QCOMPARE(QFileInfo(folder).permissions() &
                 ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(QFileInfo(folder + "/Save.vnx.drafts").permissions() &
                 ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(!QFile::exists(folder + "/Save.vnx")); // the diary comes with the first save only
    QVERIFY(QDir(f.dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    f.form.reset();
}

void TestDrafts::anotherDreamOfTheNight()
{
    FormFixture f(yesterdaysDiary() + cp1251(entryText(kToday, "Поздно ночью", "Первый", "2")));
    f.open();
    QCOMPARE(f.memo(2)->Text(), "Первый");
    f.trigger("AnotherDreamAction");
    QCOMPARE(f.dateBox()->currentText(), kToday + " (2)");
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(f.memo(n)->Text(), QString());
    QCOMPARE(f.statusBar()->PanelText(1), "Сегодня " + kToday); // the first was saved: no note
    f.memo(2)->setPlainText("Второй");
    f.trigger("N3");
    QCOMPARE(f.dates(), (QStringList{kYesterday, kToday, kToday + " (2)"}));

    // From the second, the third; the second's text, saved, is not kept.
    f.trigger("AnotherDreamAction");
    QCOMPARE(f.dateBox()->currentText(), kToday + " (3)");
    QCOMPARE(f.statusBar()->PanelText(1), "Сегодня " + kToday);

    // With the box blank, today's night.
    f.dateBox()->SetText("  ");
    f.trigger("AnotherDreamAction");
    QCOMPARE(f.dateBox()->currentText(), kToday + " (3)");
}

void TestDrafts::theDraftsWindow()
{
    FormFixture f(yesterdaysDiary());
    f.open();
    f.activate();
    for (const char *text : {"первый", "второй", "третий"}) {
        f.memo(1)->setPlainText(text);
        f.trigger("N2");
    }
    TDraftsWindow *window = openDrafts(f);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), "Несохранённый текст");
    QCOMPARE(lines(window), (QStringList{"11.12.2026 3:04 · 11.12.2026 · третий",
                                         "11.12.2026 3:04 · 11.12.2026 · второй",
                                         "11.12.2026 3:04 · 11.12.2026 · первый"}));
    QCOMPARE(window->findChild<QLabel *>("Label2")->text(), "Отложено: 3");
    auto *list = window->findChild<QListWidget *>("DraftsView");
    QCOMPARE(list->accessibleName(), "Несохранённый текст");

    // Escape closes it and leaves the editor alone.
    f.memo(1)->setPlainText("в редакторе");
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(f.memo(1)->Text(), "в редакторе");

    // The same window again; a double-click on the second puts it back, and what the editor held
    // is set aside in its turn.
    QCOMPARE(openDrafts(f), window);
    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(f.memo(1)->Text(), "второй");
    QCOMPARE(openDrafts(f), window);
    QCOMPARE(lines(window).value(0), "11.12.2026 3:04 · 11.12.2026 · в редакторе");
    QCOMPARE(lines(window).size(), 4);
    // Its button does the same as Enter.
    list->setCurrentRow(0);
    QTest::mouseClick(window->findChild<QPushButton *>("Button1"), Qt::LeftButton);
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(f.memo(1)->Text(), "в редакторе");
}

VELNORA_GUI_TEST_MAIN(TestDrafts)
#include "tst_drafts.moc"
