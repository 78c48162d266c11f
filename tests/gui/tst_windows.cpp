/*
 * Tests the diary's main form and the windows it opens, driving each through a FormFixture that
 * loads a diary text and opens the form. Commands are fired by action object name with trigger(),
 * and clock ticks are made by calling Timer1Timer directly, so the status bar changes only when a
 * test asks for it. The expected texts assume a clock that reads 11.12.2026 03:04:05 until
 * SetClock replaces it. Reading windows (TForm2, TForm3 and the others) are built on each test's
 * stack, and the form's commands are expected to show those very instances. The last tests run the
 * application loop itself and the error reporting of Guarded, whose message box BoxAnswerer
 * records and answers.
 */
#include "GuiTest.h"

#include "forms/InterpretationWindow.h"
#include "forms/SearchWindow.h"
#include "forms/StatisticsWindow.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"

#include <QScrollBar>

#include <functional>
#include <new>
#include <stdexcept>

// The statistics window linked in, where the program loads it as a module.
Q_IMPORT_PLUGIN(TStatisticsPlugin)

class TestWindows : public QObject
{
    Q_OBJECT
private slots:
    void statusBarShowsItsDesignUntilTheFirstTick();
    void eachTickRefreshesCountAndClock();
    void countFollowsTheDateListAtTheNextTick();
    // Each _data slot adds rows for the slot of the same name, and QtTest runs that slot once per
    // row.
    void statusPanelsStandSideBySideShowingTheirTextsWhole_data();
    void statusPanelsStandSideBySideShowingTheirTextsWhole();
    void labelsTakeTheSizeOfTheirCaptions();
    void captionSizeIsTheLabelsOwnSizeHint_data();
    void captionSizeIsTheLabelsOwnSizeHint();
    void dictionaryWidensAndNarrowsTheWindow_data();
    void dictionaryWidensAndNarrowsTheWindow();
    void readingPlaceIsKeptAcrossCloseAndOpen_data();
    void readingPlaceIsKeptAcrossCloseAndOpen();
    void readingWindowsOpenOnceAndHide();
    void aboutWindowAnswersTheKeyboard_data();
    void aboutWindowAnswersTheKeyboard();
    void windowsBesideTheDiaryCloseOnEscape_data();
    void windowsBesideTheDiaryCloseOnEscape();
    void closingTheMainWindowEndsTheProgram();
    void everyFailureLeavingAHandlerIsReported_data();
    void everyFailureLeavingAHandlerIsReported();
};

// Before any tick the bar shows the texts and widths set at design time. The count reads 0 and the
// time reads 12:00:00, not the fixture's clock, even though the diary already holds an entry.
void TestWindows::statusBarShowsItsDesignUntilTheFirstTick()
{
    // cp1251 turns the entry text into the bytes the fixture loads as the diary file.
    FormFixture f(cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2")));
    f.open();
    TStatusBar *bar = f.statusBar();
    QCOMPARE(bar->PanelText(0), "Записей - 0");
    QCOMPARE(bar->PanelText(1), "Сегодня 11.12.2026");
    QCOMPARE(bar->PanelText(2), "12:00:00");
    QCOMPARE(bar->PanelWidth(0), 75);
    QCOMPARE(bar->PanelWidth(1), 120);
    QCOMPARE(bar->PanelWidth(2), 80);
    // The bar spans the full width of the central widget.
    QCOMPARE(bar->width(), f.form->centralWidget()->width());
    // The clock ticks once a second from the start, for good.
    const auto *clock = f.child<QTimer>("Timer1");
    // A repeating 1000 ms timer, started at once and never single-shot, drives every refresh
    // checked below.
    QVERIFY(clock->isActive());
    QVERIFY(!clock->isSingleShot());
    QCOMPARE(clock->interval(), 1000);
}

// One tick recounts the diary's sections and rereads the clock. Here the dated entry plus the
// keyless section make 2.
void TestWindows::eachTickRefreshesCountAndClock()
{
    FormFixture f(cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2") +
                         "[без ключей]\r\n")); // a section without keys is still listed
    f.open();
    f.form->Timer1Timer();
    QCOMPARE(f.statusBar()->PanelText(0), "Записей - 2");
    QCOMPARE(f.statusBar()->PanelText(2), TimeToStr(QTime(3, 4, 5)));

    // Past midnight the clock moves on and the day shown stays the day the program started.
    SetClock([] { return QDateTime(QDate(2026, 12, 12), QTime(0, 0, 7)); });
    f.form->Timer1Timer();
    QCOMPARE(f.statusBar()->PanelText(2), TimeToStr(QTime(0, 0, 7)));
    // The date panel is not refreshed by a tick, so it keeps the starting day.
    QCOMPARE(f.statusBar()->PanelText(1), "Сегодня 11.12.2026");
}

void TestWindows::countFollowsTheDateListAtTheNextTick()
{
    FormFixture f(cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2")));
    f.open();
    f.form->Timer1Timer();
    QCOMPARE(f.statusBar()->PanelText(0), "Записей - 1");

    // Typing into memo 2 and firing N3 adds a second entry, but the count panel changes only when
    // Timer1Timer runs.
    f.memo(2)->setPlainText("Море");
    f.trigger("N3");
    QCOMPARE(f.statusBar()->PanelText(0), "Записей - 1"); // until the clock ticks
    f.form->Timer1Timer();
    QCOMPARE(f.statusBar()->PanelText(0), "Записей - 2");

    // Choosing the existing date and firing N4 removes that entry, so the next tick brings the
    // count from 2 back to 1.
    f.dateBox()->SetText("01.12.2026");
    f.trigger("N4");
    f.form->Timer1Timer();
    QCOMPARE(f.statusBar()->PanelText(0), "Записей - 1");
}

// Rows range from counts whose text fits the designed 75 px up to four- and five-digit counts,
// each with the narrow window or the one widened by N6.
void TestWindows::statusPanelsStandSideBySideShowingTheirTextsWhole_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("wide");
    QTest::newRow("no entries") << 0 << false;
    QTest::newRow("999 entries") << 999 << false;
    QTest::newRow("ten years") << 3650 << false;
    QTest::newRow("ten years, dictionary shown") << 3650 << true;
    QTest::newRow("a hundred years") << 36500 << false;
    QTest::newRow("a hundred years, dictionary shown") << 36500 << true;
}

void TestWindows::statusPanelsStandSideBySideShowingTheirTextsWhole()
{
    QFETCH(int, entries);
    QFETCH(bool, wide);
    QByteArray diary;
    // Each "[i]" header is a section without keys, and it still counts as an entry, so 36500 rows
    // give a count of 36500.
    for (int i = 0; i < entries; ++i)
        diary += "[" + QByteArray::number(i) + "]\r\n"; // listed, and so counted, without keys
    FormFixture f(diary);
    f.open();
    if (wide)
        f.trigger("N6");
    f.form->Timer1Timer();

    QList<QLabel *> panels;
    for (const char *name : {"Panel0", "Panel1", "Panel2"})
        panels.append(f.child<QLabel>(name));
    QCOMPARE(panels[0]->text(), "Записей - " + QString::number(entries));
    for (QLabel *panel : panels) {
        // The pixels a panel's text needs are its font advance plus the label's indent, and the
        // contents rectangle must hold that whole.
        const int needed = panel->fontMetrics().horizontalAdvance(panel->text()) + panel->indent();
        QVERIFY2(needed <= panel->contentsRect().width(), qPrintable(panel->text()));
        // and not beyond the window's edge
        QVERIFY2(panel->x() + panel->contentsRect().x() + needed <= f.statusBar()->width(),
                 qPrintable(panel->text()));
        QCOMPARE(panel->y(), 0);
        QCOMPARE(panel->height(), f.statusBar()->height());
    }
    // Left to right, edge to edge: the count at least as wide as designed, the middle panel
    // giving way to it, the clock as designed.
    QCOMPARE(panels[0]->x(), 0);
    QCOMPARE(panels[1]->x(), panels[0]->geometry().right() + 1);
    QCOMPARE(panels[2]->x(), panels[1]->geometry().right() + 1);
    QVERIFY(panels[0]->width() >= 75);
    // Below 1000 entries the count text fits, so the first panel keeps exactly the designed 75 px.
    if (entries < 1000)
        QCOMPARE(panels[0]->width(), 75);
    // The first two panels share 75 + Width − 135 pixels, so a widened count panel takes only from
    // the middle panel. Worked example: at Width 255 the pair sums to 195 (75 + 120), and at 521
    // it sums to 461.
    QCOMPARE(panels[0]->width() + panels[1]->width(), 75 + f.form->Width() - 135);
    QCOMPARE(panels[2]->width(), 80);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(f.statusBar()->PanelWidth(i), panels[i]->width());
    // The bar's bottom edge sits on the last pixel row of the central widget.
    QCOMPARE(f.statusBar()->geometry().bottom(), f.form->centralWidget()->height() - 1);
}

// GroupBox1's labels plus Label8 must make exactly eight, each sized to its own sizeHint.
void TestWindows::labelsTakeTheSizeOfTheirCaptions()
{
    FormFixture f;
    f.open();
    QList<QLabel *> labels = f.child<QWidget>("GroupBox1")->findChildren<QLabel *>();
    labels.append(f.child<QLabel>("Label8"));
    QCOMPARE(labels.size(), 8);
    for (const QLabel *label : labels)
        QCOMPARE(label->size(), label->sizeHint());
}

// Each row pairs a caption with a setter that changes something QLabel's sizeHint depends on. The
// cases cover margins, indent, alignment, frames, contents margins, minimum size, a buddy
// mnemonic, fonts, a style sheet, several lines, rich text, word wrap and interaction flags.
void TestWindows::captionSizeIsTheLabelsOwnSizeHint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::function<void(QLabel *)>>("set");
    const auto none = [](QLabel *) {};
    QTest::newRow("a caption") << "Степень осознанности :" << std::function<void(QLabel *)>(none);
    QTest::newRow("empty") << "" << std::function<void(QLabel *)>(none);
    QTest::newRow("a margin") << "Сон был"
                              << std::function<void(QLabel *)>([](QLabel *l) { l->setMargin(3); });
    QTest::newRow("an indent") << "Сон был"
                               << std::function<void(QLabel *)>([](QLabel *l) { l->setIndent(7); });
    QTest::newRow("an indent, centred")
        << "Сон был" << std::function<void(QLabel *)>([](QLabel *l) {
               l->setIndent(7);
               l->setAlignment(Qt::AlignCenter);
           });
    QTest::newRow("an indent, at the top right")
        << "Сон был" << std::function<void(QLabel *)>([](QLabel *l) {
               l->setIndent(7);
               l->setAlignment(Qt::AlignTop | Qt::AlignRight);
           });
    QTest::newRow("a frame, no indent of its own")
        << "Записей - 3650" << std::function<void(QLabel *)>([](QLabel *l) {
               l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
           });
    QTest::newRow("a frame, an indent and a margin")
        << "Записей - 3650" << std::function<void(QLabel *)>([](QLabel *l) {
               l->setFrameStyle(QFrame::Box | QFrame::Plain);
               l->setLineWidth(3);
               l->setIndent(2);
               l->setMargin(1);
           });
    QTest::newRow("contents margins")
        << "Трактовка сна :"
        << std::function<void(QLabel *)>([](QLabel *l) { l->setContentsMargins(1, 2, 5, 9); });
    QTest::newRow("a minimum size")
        << "Сон" << std::function<void(QLabel *)>([](QLabel *l) { l->setMinimumSize(150, 40); });
    QTest::newRow("a letter for its control")
        << "&Трактовка сна :"
        << std::function<void(QLabel *)>([](QLabel *l) { l->setBuddy(l->parentWidget()); });
    QTest::newRow("an ampersand, no control")
        << "Сон && явь" << std::function<void(QLabel *)>(none);
    QTest::newRow("right to left")
        << "חלום בלילה" << std::function<void(QLabel *)>([](QLabel *l) { l->setIndent(4); });
    QTest::newRow("another face") << "Идет загрузка сонника..."
                                  << std::function<void(QLabel *)>([](QLabel *l) {
                                         QFont bold = l->font();
                                         bold.setBold(true);
                                         bold.setPointSize(15);
                                         l->setFont(bold);
                                     });
    QTest::newRow("a face from a style sheet")
        << "Сон в ночь на"
        << std::function<void(QLabel *)>([](QLabel *l) { l->setStyleSheet("font-size: 21px"); });
    QTest::newRow("two lines") << "Сон\nв ночь на" << std::function<void(QLabel *)>(none);
    QTest::newRow("rich text") << "<b>Сон</b> в ночь на" << std::function<void(QLabel *)>(none);
    QTest::newRow("wrapped") << "Виденные во сне предметы, лица, цвета :"
                             << std::function<void(QLabel *)>(
                                    [](QLabel *l) { l->setWordWrap(true); });
    QTest::newRow("selectable") << "Сон был" << std::function<void(QLabel *)>([](QLabel *l) {
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    });
}

// CaptionSize must match QLabel::sizeHint in every row and give a positive size even for empty
// text. The parent window gives the buddy row a widget to point at.
void TestWindows::captionSizeIsTheLabelsOwnSizeHint()
{
    QFETCH(QString, text);
    QFETCH(std::function<void(QLabel *)>, set);
    QWidget window;
    auto *label = new QLabel(&window);
    set(label);
    label->setText(text);
    const QSize size = CaptionSize(label);
    QCOMPARE(size, label->sizeHint());
    QVERIFY(size.width() > 0 && size.height() > 0);
}

// Each row lists commands fired in order, then the expected form Width and whether Memo5 is
// visible to the form. N6 widens the form to 521 and N8 brings it back to 255.
void TestWindows::dictionaryWidensAndNarrowsTheWindow_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dictionaryShown");
    QTest::newRow("at start") << QStringList() << 255 << false;
    QTest::newRow("show") << QStringList{"N6"} << 521 << true;
    QTest::newRow("show twice") << QStringList{"N6", "N6"} << 521 << true;
    QTest::newRow("hide when narrow") << QStringList{"N8"} << 255 << false;
    // After N6 then N8, Memo5 still counts as visible to the form; only the width returns to 255.
    QTest::newRow("show, hide") << QStringList{"N6", "N8"} << 255 << true;
    QTest::newRow("show, hide, show") << QStringList{"N6", "N8", "N6"} << 521 << true;
}

void TestWindows::dictionaryWidensAndNarrowsTheWindow()
{
    QFETCH(QStringList, commands);
    QFETCH(int, width);
    QFETCH(bool, dictionaryShown);
    FormFixture f;
    f.open();
    for (const QString &command : commands)
        f.trigger(command.toLatin1().constData());
    QCOMPARE(f.form->Width(), width);
    // The middle panel takes Width − 135: 120 px at 255 and 386 px at 521.
    QCOMPARE(f.statusBar()->PanelWidth(1), width - 135);
    QCOMPARE(f.statusBar()->width(), f.form->centralWidget()->width());
    QCOMPARE(f.child<QWidget>("Memo5")->isVisibleTo(f.form.get()), dictionaryShown);
    const auto *group = f.child<QWidget>("GroupBox2");
    // GroupBox2 fits inside the central widget only at the wide width.
    QCOMPARE(group->geometry().right() < f.form->centralWidget()->width(), width == 521);
    // Label8's text is the same after every command sequence.
    QCOMPARE(f.child<QLabel>("Label8")->text(), "Идет загрузка сонника...");
}

void TestWindows::readingPlaceIsKeptAcrossCloseAndOpen_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("dictionary") << "dictionary";
    QTest::newRow("article") << "article";
}

// Scrolls a reading box to two thirds and then closes and reopens its window. The scroll position
// must survive, so the same text widget is reused rather than refilled.
void TestWindows::readingPlaceIsKeptAcrossCloseAndOpen()
{
    QFETCH(QString, window);
    FormFixture f;
    f.open();
    // N9 is expected to show this stack instance, so its Memo1 is the box the command fills.
    TForm2 article;
    TMemo *text = nullptr;
    std::function<void()> close, open;
    if (window == "dictionary") {
        open = [&] { f.trigger("N6"); };
        close = [&] { f.trigger("N8"); };
        text = f.child<TMemo>("Memo5");
        open();
        // QTRY_VERIFY keeps polling the event loop until the text appears, so it need not be
        // present when N6 returns.
        QTRY_VERIFY(text->toPlainText().startsWith("     Абажур (бумажный):"));
    } else {
        open = [&] { f.trigger("N9"); };
        close = [&] { QVERIFY(article.close()); };
        text = article.findChild<TMemo *>("Memo1");
        open();
        QVERIFY(text->toPlainText().startsWith("Как записывать сны"));
    }
    QVERIFY(text->isReadOnly());
    QScrollBar *bar = text->verticalScrollBar();
    // A maximum above 10 makes two thirds of it a nonzero place. For example, a maximum of 30
    // gives 20.
    QVERIFY(bar->maximum() > 10);
    bar->setValue(bar->maximum() * 2 / 3);
    const int place = bar->value();
    QVERIFY(place > 0);
    close();
    open();
    QCOMPARE(bar->value(), place);
    // Leaves the article hidden before the stack object is destroyed.
    article.hide();
}

void TestWindows::readingWindowsOpenOnceAndHide()
{
    FormFixture f;
    f.open();
    TForm2 article;
    TForm3 about;
    QVERIFY(!article.isVisible());
    QVERIFY(!about.isVisible());
    QCOMPARE(article.windowTitle(), "Статья");
    QCOMPARE(about.windowTitle(), "О программе");
    // The about window is built without a close button and always starts at (230, 146).
    QVERIFY(!(about.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(about.pos(), QPoint(230, 146));

    // Counting top-level widgets before and after the commands shows they show existing windows
    // and never create new ones, even when N9 is fired twice.
    const int windowsBefore = int(QApplication::topLevelWidgets().size());
    f.trigger("N9");
    f.trigger("N10");
    QVERIFY(article.isVisible());
    QVERIFY(about.isVisible());
    QVERIFY(article.findChild<TMemo *>("Memo1")->Text().startsWith("Как записывать сны"));
    QCOMPARE(about.findChild<QLabel *>("Image1")->pixmap().size(), QSize(60, 80)); // the JPEG
    f.trigger("N9");
    QVERIFY(article.isVisible());
    QCOMPARE(int(QApplication::topLevelWidgets().size()), windowsBefore);
    // The main form stays enabled while both windows are open, so neither blocks it.
    QVERIFY(f.form->isEnabled()); // neither window is modal

    QVERIFY(article.close());
    QVERIFY(!article.isVisible());
    // Clicking Button1 hides the about window.
    QTest::mouseClick(about.findChild<QPushButton *>("Button1"), Qt::LeftButton);
    QVERIFY(!about.isVisible());

    f.trigger("N9");
    f.trigger("N10");
    QVERIFY(article.isVisible() && about.isVisible()); // the same windows, shown again
    article.hide();
    about.hide();
}

void TestWindows::aboutWindowAnswersTheKeyboard_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Enter presses Ok") << Qt::Key_Return << true;
    QTest::newRow("Enter on the keypad") << Qt::Key_Enter << true;
    QTest::newRow("Space presses Ok") << Qt::Key_Space << true;
    QTest::newRow("Escape closes") << Qt::Key_Escape << true;
    QTest::newRow("a letter does nothing") << Qt::Key_A << false;
}

// Runs two openings of the about window. The first pass also closes it once with Escape while
// Edit1 holds focus, so the second pass checks that focus returns to Button1.
void TestWindows::aboutWindowAnswersTheKeyboard()
{
    QFETCH(Qt::Key, key);
    QFETCH(bool, closes);
    FormFixture f;
    f.open();
    TForm3 about;
    auto *ok = about.findChild<QPushButton *>("Button1");
    // Twice: the second time the e-mail box had the focus when the window was closed.
    for (int opening = 0; opening < 2; ++opening) {
        f.trigger("N10");
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QCOMPARE(about.focusWidget(), ok); // what has the focus while the window is active
        QTest::keyClick(about.focusWidget(), key);
        QCOMPARE(about.isVisible(), !closes);
        // A key that leaves the window open ends the test there, after hiding the window.
        if (!closes)
            return about.hide();
        if (opening == 0) {
            f.trigger("N10");
            QVERIFY(QTest::qWaitForWindowActive(&about));
            about.findChild<QLineEdit *>("Edit1")->setFocus(Qt::MouseFocusReason);
            QCOMPARE(about.focusWidget()->objectName(), "Edit1");
            QTest::keyClick(about.focusWidget(), Qt::Key_Escape);
            QVERIFY(!about.isVisible());
        }
    }
}

// Each row names the command that opens a window and the child that receives the Escape key.
void TestWindows::windowsBesideTheDiaryCloseOnEscape_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("keyTakenBy"); // the part of the window Escape is pressed in
    QTest::newRow("search, in the words")
        << QStringLiteral("FindAction") << QStringLiteral("Edit1");
    QTest::newRow("dream book's readings, in the text")
        << QStringLiteral("InterpretAction") << QStringLiteral("Memo1");
    QTest::newRow("statistics, in a chart")
        << QStringLiteral("StatisticsAction") << QStringLiteral("ChartView1");
    QTest::newRow("article, in the text") << QStringLiteral("N9") << QStringLiteral("Memo1");
}

// Escape closes each of them, wherever in it the keyboard is, and the command shows the same one
// again.
void TestWindows::windowsBesideTheDiaryCloseOnEscape()
{
    QFETCH(QString, command);
    QFETCH(QString, keyTakenBy);
    FormFixture f(cp1251(entryText("01.12.2026", "Поздно ночью", "Лес", "2")));
    f.open();
    TInterpretationWindow readings;
    TStatisticsWindow statistics;
    TForm2 article;
    f.trigger(command.toLatin1().constData());
    // The search window is found as a child of the form; the other windows are the stack instances
    // above.
    QWidget *window = command == "FindAction"
                          ? static_cast<QWidget *>(f.form->findChild<TSearchWindow *>())
                      : command == "InterpretAction" ? static_cast<QWidget *>(&readings)
                      : command == "N9"              ? static_cast<QWidget *>(&article)
                                                     : &statistics;
    QVERIFY(window && window->isVisible());
    auto *part = window->findChild<QWidget *>(keyTakenBy);
    QVERIFY(part);
    QTest::keyClick(part, Qt::Key_Escape);
    QVERIFY(!window->isVisible());

    f.trigger(command.toLatin1().constData());
    QVERIFY(window->isVisible());
    window->hide();
    // Closes the main form so no window outlives the test.
    f.form->close();
}

// CreateForm builds the three global forms. Once Run starts the loop, the zero-delay timer shows
// Form2 and Form3 and then closes Form1. Run returning 0 shows that closing the main form alone
// ends the program.
void TestWindows::closingTheMainWindowEndsTheProgram()
{
    FormFixture f;
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->CreateForm(Form3);
    QTimer::singleShot(0, [] {
        Form2->show();
        Form3->show();
        Form1->close();
    });
    // If the loop is still running after 5000 ms it exits with 1, so the comparison below fails
    // instead of waiting forever.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); }); // not ended: fail, don't hang
    QVERIFY(QApplication::windowIcon().isNull());
    QCOMPARE(Application->Run(), 0);
    // The icon came once the main window was up.
    QCOMPARE(QApplication::windowIcon().availableSizes(),
             (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48)}));
    Form2->hide();
    Form3->hide();
}

// Each row throws one kind of exception and gives the box text expected for it. Exception messages
// gain a final period, std::bad_alloc gets its own text, and a thrown non-exception value gets a
// generic one.
void TestWindows::everyFailureLeavingAHandlerIsReported_data()
{
    QTest::addColumn<std::function<void()>>("fail");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the program's own")
        << std::function<void()>([] { throw EConvertError("'x' is not a valid integer value"); })
        << "'x' is not a valid integer value.";
    QTest::newRow("a standard one")
        << std::function<void()>([] { throw std::runtime_error("Нет места на диске"); })
        << "Нет места на диске.";
    QTest::newRow("out of memory")
        << std::function<void()>([] { throw std::bad_alloc(); }) << "Out of memory.";
    QTest::newRow("a number") << std::function<void()>([] { throw 42; })
                              << "An unexpected error stopped the command.";
    QTest::newRow("a bare text") << std::function<void()>([] { throw "oops"; })
                                 << "An unexpected error stopped the command.";
}

// Guarded must catch whatever leaves the lambda and show exactly one critical box titled "Velnora"
// with a single OK button. rest staying false proves the throw skipped the lambda's later steps.
void TestWindows::everyFailureLeavingAHandlerIsReported()
{
    QFETCH(std::function<void()>, fail);
    QFETCH(QString, shown);
    bool rest = false;
    BoxAnswerer answer;
    Guarded([&] {
        fail();
        rest = true;
    });
    QVERIFY(!rest); // the handler's remaining steps are skipped
    QVERIFY(answer.seen);
    QCOMPARE(answer.count, 1);
    QCOMPARE(answer.seen->title, "Velnora");
    QCOMPARE(answer.seen->icon, QMessageBox::Critical);
    QCOMPARE(answer.seen->text, shown);
    QCOMPARE(answer.seen->buttons, QStringList{"OK"});
}

VELNORA_GUI_TEST_MAIN(TestWindows)
#include "tst_windows.moc"
