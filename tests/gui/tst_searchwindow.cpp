#include "DiskFaults.h"
#include "GuiTest.h"

#include "forms/SearchWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeView>

namespace
{

const QString kFirst = QStringLiteral("01.12.2026");
const QString kSecond = QStringLiteral("02.12.2026");
const QString kThird = QStringLiteral("05.12.2026");

// Three nights: a boat in two forms, a river, and a forest.
QByteArray diary()
{
    return cp1251(entryText(kFirst, "Поздно ночью", "Плыл на лодке по реке.", "3") +
                  entryText(kSecond, "Перед пробуждением утром",
                            "Ёлка у причала, лодкой правил старик.", "8") +
                  entryText(kThird, "Вскоре после засыпания", "Шёл по ЛЕСУ.", "0"));
}

// The search window of a main window, opened from the menu.
struct SearchWindow {
    explicit SearchWindow(FormFixture &f) : f(f)
    {
        f.trigger("FindAction");
        window = f.form->findChild<TSearchWindow *>();
        QVERIFY2(window, "no search window");
        QTRY_VERIFY(window->isVisible());
        edit = window->findChild<QLineEdit *>("Edit1");
        list = window->findChild<QTreeView *>("ResultsView");
        count = window->findChild<QLabel *>("Label2");
    }

    QStringList dates() const
    {
        QStringList out;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            out << list->model()->index(row, 0).data().toString();
        return out;
    }
    QString cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return list->model()->index(row, column).data(role).toString();
    }

    FormFixture &f;
    TSearchWindow *window = nullptr;
    QLineEdit *edit = nullptr;
    QTreeView *list = nullptr;
    QLabel *count = nullptr;
};

} // namespace

class TestSearchWindow : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void opensOnceFromTheMenu();
    void findsAsTheUserTypes_data();
    void findsAsTheUserTypes();
    void showsEachEntryFound();
    void textShowsAsTyped();
    void opensTheEntryFound_data();
    void opensTheEntryFound();
    void sortsByTheColumnClicked();
    void opensAtTheWordFound();
    void followsSavesAndDeletes();
    void escapeClosesAndTheWordsStay();
    void anUnreadableDiaryIsSaidSo();
};

void TestSearchWindow::cleanup()
{
    verifyNoStrayWindows();
}

void TestSearchWindow::opensOnceFromTheMenu()
{
    FormFixture f(diary());
    f.open();
    QVERIFY(!f.form->findChild<TSearchWindow *>()); // made the first time it is asked for
    SearchWindow s(f);
    QCOMPARE(s.window->windowTitle(), "Поиск по дневнику");
    QCOMPARE(s.count->text(), "Введите слова, которые были в записи");
    QTRY_VERIFY(s.edit->hasFocus());

    const int windows = int(QApplication::topLevelWidgets().size());
    s.window->hide();
    f.trigger("FindAction");
    QCOMPARE(f.form->findChild<TSearchWindow *>(), s.window);
    QVERIFY(s.window->isVisible());
    QCOMPARE(int(QApplication::topLevelWidgets().size()), windows);
    s.window->hide();
    f.form->close();
}

void TestSearchWindow::findsAsTheUserTypes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<QString>("count");

    QTest::newRow("another form") << "лодку " << QStringList{kSecond, kFirst}
                                  << "Найдено записей: 2";
    QTest::newRow("capitals") << "ЛОДКОЙ " << QStringList{kSecond, kFirst} << "Найдено записей: 2";
    QTest::newRow("field in capitals") << "лес " << QStringList{kThird} << "Найдено записей: 1";
    QTest::newRow("е for ё") << "елка " << QStringList{kSecond} << "Найдено записей: 1";
    QTest::newRow("ё for е") << "шёл " << QStringList{kThird} << "Найдено записей: 1";
    QTest::newRow("several words") << "лодка река " << QStringList{kFirst} << "Найдено записей: 1";
    QTest::newRow("first letters") << "прич" << QStringList{kSecond} << "Найдено записей: 1";
    QTest::newRow("date") << "02.12" << QStringList{kSecond} << "Найдено записей: 1";
    QTest::newRow("time of night") << "утром " << QStringList{kSecond} << "Найдено записей: 1";
    QTest::newRow("nothing found") << "самолёт" << QStringList() << "Найдено записей: 0";
}

void TestSearchWindow::findsAsTheUserTypes()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, dates);
    QFETCH(QString, count);
    FormFixture f(diary());
    f.open();
    SearchWindow s(f);
    typeText(s.edit, typed);
    QCOMPARE(s.dates(), dates);
    QCOMPARE(s.count->text(), count);

    // Every letter taken away searches again, down to nothing typed at all.
    for (qsizetype i = 0; i < typed.size(); ++i)
        QTest::keyClick(s.edit, Qt::Key_Backspace);
    QCOMPARE(s.dates(), QStringList());
    QCOMPARE(s.count->text(), "Введите слова, которые были в записи");
    s.window->hide();
    f.form->close();
}

void TestSearchWindow::showsEachEntryFound()
{
    FormFixture f(diary());
    f.open();
    SearchWindow s(f);
    typeText(s.edit, "лодка");
    QCOMPARE(s.list->model()->headerData(0, Qt::Horizontal).toString(), "Дата");
    // Newest first.
    QCOMPARE(s.cell(0, 0), kSecond);
    QCOMPARE(s.cell(0, 1), "Перед пробуждением утром");
    QCOMPARE(s.cell(0, 2), "8");
    QCOMPARE(s.cell(0, 3), "Ёлка у причала, лодкой правил старик.");
    QCOMPARE(s.cell(0, 3, Qt::UserRole + 1), "Ёлка у причала, <b>лодкой</b> правил старик.");
    QCOMPARE(s.cell(1, 3, Qt::UserRole + 1), "Плыл на <b>лодке</b> по реке.");
    s.window->hide();
    f.form->close();
}

// Text that looks like markup is the user's text: it shows as typed, never as formatting.
void TestSearchWindow::textShowsAsTyped()
{
    FormFixture f(cp1251(entryText(kFirst, "Поздно ночью", "<i>лодка</i> & <img src=x>", "1")));
    f.open();
    SearchWindow s(f);
    typeText(s.edit, "лодка ");
    QCOMPARE(s.cell(0, 3), "<i>лодка</i> & <img src=x>");
    QCOMPARE(s.cell(0, 3, Qt::UserRole + 1),
             "&lt;i&gt;<b>лодка</b>&lt;/i&gt; &amp; &lt;img src=x&gt;");
    s.window->hide();
    f.form->close();
}

void TestSearchWindow::opensTheEntryFound_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Enter in the words: the first result") << "enter";
    QTest::newRow("Down, Down, Enter") << "down";
    QTest::newRow("double-click") << "double-click";
}

void TestSearchWindow::opensTheEntryFound()
{
    QFETCH(QString, how);
    FormFixture f(diary());
    f.open();
    f.memo(1)->setPlainText("не сохранено"); // picking a date drops it, as the date list does
    SearchWindow s(f);
    typeText(s.edit, "лодка");
    QString expected = kSecond; // newest first
    if (how == "enter") {
        QTest::keyClick(s.edit, Qt::Key_Return);
    } else if (how == "down") {
        QTest::keyClick(s.edit, Qt::Key_Down);
        QTRY_VERIFY(s.list->hasFocus());
        // Up from the first result goes back to the words, and Down again into the results.
        QTest::keyClick(s.list, Qt::Key_Up);
        QTRY_VERIFY(s.edit->hasFocus());
        QTest::keyClick(s.edit, Qt::Key_Down);
        QTest::keyClick(s.list, Qt::Key_Down);
        QTest::keyClick(s.list, Qt::Key_Return);
        expected = kFirst;
    } else {
        const QRect item = s.list->visualRect(s.list->model()->index(1, 3));
        // A double-click as the system sends it: a click, then the second press as a double-click.
        QTest::mouseClick(s.list->viewport(), Qt::LeftButton, {}, item.center());
        QTest::mouseDClick(s.list->viewport(), Qt::LeftButton, {}, item.center());
        expected = kFirst;
    }
    QCOMPARE(f.dateBox()->currentText(), expected);
    QCOMPARE(f.dateBox()->ItemIndex(), expected == kFirst ? 0 : 1);
    QCOMPARE(f.memo(1)->Text(), "");
    // The caret on the word found, selected, in the editor's focus.
    QCOMPARE(f.memo(2)->textCursor().selectedText(), expected == kFirst ? "лодке" : "лодкой");
    QTRY_VERIFY(f.memo(2)->hasFocus());
    QCOMPARE(f.memo(2)->Text(), expected == kFirst ? "Плыл на лодке по реке."
                                                   : "Ёлка у причала, лодкой правил старик.");
    QCOMPARE(f.degree()->text(), expected == kFirst ? "3" : "8");
    QCOMPARE(f.slider()->value(), expected == kFirst ? 3 : 8);
    QVERIFY(s.window->isVisible()); // to open the next one
    s.window->hide();
    f.form->close();
}

// A click on a column's title sorts by it; the dates are shown whole, however long.
void TestSearchWindow::sortsByTheColumnClicked()
{
    const QString second = kFirst + " (2)";
    FormFixture f(cp1251(entryText(kFirst, "Поздно ночью", "Лодка", "3") +
                         entryText(kThird, "Поздно ночью", "Лодка", "9") +
                         entryText(second, "Поздно ночью", "Лодка", "1")));
    f.open();
    SearchWindow s(f);
    typeText(s.edit, "лодка ");
    QCOMPARE(s.dates(), QStringList({kThird, second, kFirst}));
    QHeaderView *header = s.list->header();
    QVERIFY(header->sectionSize(0) >
            s.list->fontMetrics().horizontalAdvance(second)); // "01.12.2026 (2)" is not cut
    const auto clickTitle = [&](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
    };
    clickTitle(0);
    QCOMPARE(s.dates(), QStringList({kFirst, second, kThird}));
    clickTitle(2);
    QCOMPARE(s.dates(), QStringList({second, kFirst, kThird}));
    s.window->hide();
    f.form->close();
}

// The word found far down a long description is selected and scrolled into view.
void TestSearchWindow::opensAtTheWordFound()
{
    const QString lines = QString("Шёл по дороге.\r\n").repeated(40);
    FormFixture f;
    f.open();
    f.memo(2)->setPlainText(QString(lines + "У причала ждала лодка.").replace("\r\n", "\n"));
    f.trigger("N3");
    SearchWindow s(f);
    typeText(s.edit, "лодка ");
    QCOMPARE(s.dates(), QStringList{"11.12.2026"});
    f.trigger("N2");
    QTest::keyClick(s.edit, Qt::Key_Return);
    QCOMPARE(f.memo(2)->textCursor().selectedText(), "лодка");
    QCOMPARE(f.memo(2)->textCursor().selectionStart(), 40 * 15 + 16);
    QVERIFY(f.memo(2)->viewport()->rect().contains(f.memo(2)->cursorRect()));
    s.window->hide();
    f.form->close();
}

// The editor saves and deletes while the window is open: the results follow the diary.
void TestSearchWindow::followsSavesAndDeletes()
{
    FormFixture f(diary());
    f.open();
    SearchWindow s(f);
    typeText(s.edit, "лодка ");
    QCOMPARE(s.dates(), QStringList({kSecond, kFirst}));

    f.memo(3)->setPlainText("Лодки у берега");
    f.trigger("N3"); // today's entry, 11.12.2026
    QTRY_COMPARE(s.dates(), QStringList({"11.12.2026", kSecond, kFirst}));
    QCOMPARE(s.count->text(), "Найдено записей: 3");

    f.dateBox()->SetText(kFirst);
    f.trigger("N4");
    QTRY_COMPARE(s.dates(), QStringList({"11.12.2026", kSecond}));
    QCOMPARE(s.count->text(), "Найдено записей: 2");

    // Another program rewrites the diary while the window is hidden: shown again, it searches
    // the diary as it is now.
    s.window->hide();
    writeBytes(f.diaryPath(), cp1251(entryText(kThird, "Поздно ночью", "Лодка", "1")));
    f.trigger("FindAction");
    QTRY_COMPARE(s.dates(), QStringList{kThird});
    s.window->hide();
    f.form->close();
}

void TestSearchWindow::escapeClosesAndTheWordsStay()
{
    FormFixture f(diary());
    f.open();
    SearchWindow s(f);
    typeText(s.edit, "лес");
    QTest::keyClick(s.edit, Qt::Key_Escape);
    QVERIFY(!s.window->isVisible());
    f.trigger("FindAction");
    QVERIFY(s.window->isVisible());
    QCOMPARE(s.edit->text(), "лес");
    QCOMPARE(s.dates(), QStringList{kThird});
    QTest::keyClick(s.list, Qt::Key_Escape);
    QVERIFY(!s.window->isVisible());
    f.form->close();
}

// A diary on a failing disk: the window says so where the count goes, once, not in a box at each
// key, finds nothing in it, opens nothing, and searches it again once it reads.
void TestSearchWindow::anUnreadableDiaryIsSaidSo()
{
    FormFixture f(diary());
    f.open();
    QVERIFY(DiskFaults::failReadsOf(f.diaryPath(), 40));
    BoxAnswerer answer;
    SearchWindow s(f);
    typeText(s.edit, "лодка");
    QCOMPARE(s.count->text(), "Не удалось прочитать дневник");
    QCOMPARE(s.dates(), QStringList());
    QTest::keyClick(s.edit, Qt::Key_Return);
    QCOMPARE(f.dateBox()->currentText(), "11.12.2026"); // today's, as it was
    QCOMPARE(answer.count, 0);

    DiskFaults::stop();
    QTest::keyClick(s.edit, Qt::Key_Space);
    QCOMPARE(s.dates(), QStringList({kSecond, kFirst}));
    QCOMPARE(s.count->text(), "Найдено записей: 2");
    QCOMPARE(f.diaryBytes(), diary());
    s.window->hide();
    f.form->close();
}

VELNORA_GUI_TEST_MAIN(TestSearchWindow)
#include "tst_searchwindow.moc"
