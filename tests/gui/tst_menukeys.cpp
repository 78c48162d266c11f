// The menus open from the keyboard: F10, as in the desktop's other programs, and Alt.
#include "GuiTest.h"

#include <QMenu>
#include <QMenuBar>

class TestMenuKeys : public QObject
{
    Q_OBJECT
private slots:
    void aKeyOpensTheMenuBar_data();
    void aKeyOpensTheMenuBar();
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

VELNORA_GUI_TEST_MAIN(TestMenuKeys)
#include "tst_menukeys.moc"
