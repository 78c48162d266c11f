// The menus open from the keyboard: F10, as in the desktop's other programs, and Alt.
#include "GuiTest.h"

#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

class TestMenuKeys : public QObject
{
    Q_OBJECT
private slots:
    void aKeyOpensTheMenuBar_data();
    void aKeyOpensTheMenuBar();
    void f10ReadiesTheFirstItem();
    void shiftF10OpensTheContextMenu();
};

void TestMenuKeys::aKeyOpensTheMenuBar_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<bool>("menuOpens"); // or the menu bar is only made ready to walk with arrows
    QTest::newRow("F10") << Qt::Key_F10 << true;
    QTest::newRow("Alt") << Qt::Key_Alt << false;
}

void TestMenuKeys::aKeyOpensTheMenuBar()
{
    QFETCH(Qt::Key, key);
    QFETCH(bool, menuOpens);
    FormFixture f;
    TForm1 *form = f.open();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    auto *bar = f.child<QMenuBar>("MainMenu1");
    auto *first = f.child<QMenu>("N1");
    QVERIFY(!bar->activeAction());

    if (key == Qt::Key_Alt) {
        QTest::keyPress(f.memo(1), key, Qt::AltModifier);
        QTest::keyRelease(f.memo(1), key, Qt::NoModifier);
    } else {
        QTest::keyClick(f.memo(1), key);
    }
    QTRY_COMPARE(bar->activeAction(), first->menuAction());
    QTRY_COMPARE(first->isVisible(), menuOpens);
    if (!menuOpens) {
        // Down then opens the menu the bar stands on.
        QTest::keyClick(bar, Qt::Key_Down);
        QTRY_VERIFY(first->isVisible());
    }
    // Its items are there to be chosen from the keyboard too.
    QTest::keyClick(first, Qt::Key_Escape);
    QTRY_VERIFY(!first->isVisible());
}

// F10 then Return runs "Сон"'s first item; the arrows on to the next menu choose nothing there.
void TestMenuKeys::f10ReadiesTheFirstItem()
{
    FormFixture f;
    TForm1 *form = f.open();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    auto *sleep = f.child<QMenu>("N1");
    auto *dictionary = f.child<QMenu>("N5");
    auto *first = f.child<QAction>("N2");
    QSignalSpy chosen(first, &QAction::triggered);

    QTest::keyClick(f.memo(1), Qt::Key_F10);
    QTRY_VERIFY(sleep->isVisible());
    QCOMPARE(sleep->activeAction(), first);
    QTest::qWait(20); // nothing that comes after takes the choice away
    QCOMPARE(sleep->activeAction(), first);
    QTest::keyClick(sleep, Qt::Key_Return);
    QTRY_COMPARE(chosen.count(), 1);
    QTRY_VERIFY(!sleep->isVisible());

    QTest::keyClick(f.memo(1), Qt::Key_F10);
    QTRY_VERIFY(sleep->isVisible());
    QTest::keyClick(sleep, Qt::Key_Right);
    QTRY_VERIFY(dictionary->isVisible());
    QTRY_COMPARE(dictionary->activeAction(), nullptr);
    QTest::qWait(20);
    QCOMPARE(dictionary->activeAction(), nullptr);
    QTest::keyClick(dictionary, Qt::Key_Return); // nothing chosen, nothing run
    QCOMPARE(f.form->Width(), 255);
    QTest::keyClick(dictionary, Qt::Key_Escape);
    QTest::keyClick(f.form->menuBar(), Qt::Key_Escape);
    QTRY_VERIFY(!dictionary->isVisible());
    QCOMPARE(chosen.count(), 1);
}

// Shift+F10 in a memo opens its context menu at the caret, the dream-book item included.
void TestMenuKeys::shiftF10OpensTheContextMenu()
{
    FormFixture f;
    TForm1 *form = f.open();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    TMemo *memo = f.memo(2);
    memo->SetText("Видел змею");
    memo->setFocus();
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(8);
    memo->setTextCursor(cursor);

    QTest::keyClick(memo, Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QVERIFY(menu->actions().size() > 1);
    QCOMPARE(menu->actions().constLast()->text(), "Найти «змею» в соннике");
    menu->close();
}

VELNORA_GUI_TEST_MAIN(TestMenuKeys)
#include "tst_menukeys.moc"
