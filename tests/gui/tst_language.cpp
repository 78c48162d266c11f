/*
 * Checks that Qt's built-in texts show in Russian while the program's own message boxes keep their
 * exact wording. contextMenuItems opens a widget's context menu with a synthetic right click and
 * returns the item texts. standardContextMenus runs it on a memo and on the date box, and expects
 * Russian edit items with no English ones. describedBoxesKeepTheirTexts first proves the
 * translation is loaded, then compares what a BoxAnswerer saw for each box. cleanup fails any test
 * that leaves a top-level window visible.
 */
#include "GuiTest.h"

#include "rtl/Dialogs.h"

#include <QContextMenuEvent>
#include <QMenu>

// Qt's own texts (the standard context menus, dialogs and buttons it makes) speak Russian, as the
// rest of the program does; the boxes whose texts are the program's own keep them word for word
// whatever the translation says.
namespace
{

// The items of the context menu a right click on the widget opens, without their & marks.
QStringList contextMenuItems(QWidget *widget)
{
    const QPoint point(4, 4);
    // The global position is mapped from the same point, so the event carries matching local and
    // screen coordinates, as a real click would.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, widget->mapToGlobal(point));
    QApplication::sendEvent(widget, &event);
    QMenu *menu = nullptr;
    // The popup may appear only after the event loop runs, so this polls until it does. On timeout
    // the empty list makes every contains check fail, and the joined message is empty.
    if (!QTest::qWaitFor([&menu] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu != nullptr;
        })) {
        return {};
    }
    QStringList items;
    // Separators are skipped, and the shortcut after a tab is cut off: "&Копировать\tCtrl+C"
    // becomes "Копировать".
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            items.append(action->text().remove(u'&').section(u'\t', 0, 0));
    }
    // The menu is a top-level popup, so leaving it open would fail cleanup.
    menu->close();
    return items;
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void standardContextMenus_data();
    void standardContextMenus();
    void describedBoxesKeepTheirTexts_data();
    void describedBoxesKeepTheirTexts();
};

void TestLanguage::cleanup()
{
    // The failure message names the window left visible by its objectName.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

void TestLanguage::standardContextMenus_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("a memo") << "memo";
    QTest::newRow("the date box") << "date";
}

void TestLanguage::standardContextMenus()
{
    QFETCH(QString, control);
    FormFixture f;
    f.open();
    // The memo's menu is asked of its viewport and the date box's of its line edit; the cast gives
    // both branches of the conditional one type.
    QWidget *widget =
        control == "memo" ? f.memo(2)->viewport() : static_cast<QWidget *>(f.dateBox()->lineEdit());
    if (control == "memo")
        f.memo(2)->SetText("Шёл по мосту");
    const QStringList items = contextMenuItems(widget);
    for (const QString &russian : {QStringLiteral("Отменить действие"), QStringLiteral("Вырезать"),
                                   QStringLiteral("Копировать"), QStringLiteral("Вставить"),
                                   QStringLiteral("Удалить"), QStringLiteral("Выделить всё")}) {
        QVERIFY2(items.contains(russian), qPrintable(items.join(" | ")));
    }
    // Only these three English texts are ruled out.
    for (const QString &english :
         {QStringLiteral("Undo"), QStringLiteral("Copy"), QStringLiteral("Select All")})
        QVERIFY2(!items.contains(english), qPrintable(items.join(" | ")));
}

void TestLanguage::describedBoxesKeepTheirTexts_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("defaultButton"); // empty: the only button, nothing to choose

    // The button texts keep their & marks because the recorded texts are compared as they are.
    QTest::newRow("confirmation") << "confirm"
                                  << "Confirm" << int(QMessageBox::Question)
                                  << QStringList{"&Yes", "&No"} << "&Yes";
    QTest::newRow("notice") << "notice"
                            << "Velnora" << int(QMessageBox::NoIcon) << QStringList{"OK"} << "";
    QTest::newRow("error report") << "error"
                                  << "Velnora" << int(QMessageBox::Critical) << QStringList{"OK"}
                                  << "";
}

void TestLanguage::describedBoxesKeepTheirTexts()
{
    QFETCH(QString, box);
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(QString, defaultButton);
    // The translation is there and in use: a box Qt makes on its own speaks Russian.
    QCOMPARE(QMessageBox(QMessageBox::NoIcon, "", "", QMessageBox::Cancel)
                 .button(QMessageBox::Cancel)
                 ->text()
                 .remove(u'&'),
             "Отмена");

    // The answerer is in scope while each box is shown, and seen then holds the title, icon,
    // buttons and default button of the box.
    BoxAnswerer answer;
    if (box == "confirm")
        QCOMPARE(MessageDlgConfirm("Заменить?"), mrYes);
    else if (box == "notice")
        ShowMessage("Сохранено");
    else
        Application->ShowException("Unable to write to /x");
    QVERIFY(answer.seen);
    QCOMPARE(answer.seen->title, title);
    // The data table stores the icon as an int, so the enum is converted before comparing.
    QCOMPARE(int(answer.seen->icon), icon);
    QCOMPARE(answer.seen->buttons, buttons);
    QCOMPARE(answer.seen->defaultButton, defaultButton);
}

VELNORA_GUI_TEST_MAIN(TestLanguage)
#include "tst_language.moc"
