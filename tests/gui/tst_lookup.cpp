#include "GuiTest.h"

#include "forms/DictionaryFinder.h"
#include "forms/InterpretationWindow.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextBrowser>

// Looking things up in the dream book: typing ahead in the dictionary box, a word from the
// editor's context menu, and the reading of what was seen. The dictionary's wording changes;
// the tests rely on its form and on a few staples (вода, змея, дом) only.
namespace
{

const QString kUnknown = QStringLiteral("абырвалг");

QString fold(const QString &text)
{
    return text.toLower().replace(u'ё', u'е');
}

// The dictionary box of a window, once its text is in.
TMemo *dictionary(const FormFixture &f)
{
    auto *memo = f.child<TMemo>("Memo5");
    if (!QTest::qWaitFor([memo] { return !memo->document()->isEmpty(); }))
        qFatal("the dictionary never filled");
    return memo;
}

// Where the box stands: the selected text, its line, and the line at the top of the box.
struct Place {
    QString selected;
    int line = -1;
    int top = -1;
    QString lineText() const
    {
        return line < 0 ? QString() : m_memo->document()->findBlockByNumber(line).text();
    }
    const TMemo *m_memo = nullptr;
};

Place placeOf(const TMemo *memo)
{
    Place p;
    p.m_memo = memo;
    p.selected = memo->textCursor().selectedText();
    p.line = memo->textCursor().block().blockNumber();
    p.top = memo->cursorForPosition(QPoint(4, 4)).block().blockNumber();
    return p;
}

// Which part of the book a headword line belongs to, told by its form.
QString formOf(const QString &line)
{
    if (line.startsWith(QLatin1StringView("     ")))
        return QStringLiteral("alphabetical");
    const QString head = line.section(QStringLiteral(" - "), 0, 0);
    return head == head.toUpper() ? QStringLiteral("capitals") : QStringLiteral("short");
}

// Opens a memo's context menu on the word at `at` in its text, as a right click does.
QMenu *contextMenuAt(TMemo *memo, qsizetype at)
{
    QTextCursor cursor(memo->document());
    cursor.setPosition(int(at));
    const QPoint point = memo->cursorRect(cursor).center() + QPoint(1, 0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, memo->viewport()->mapToGlobal(point));
    QApplication::sendEvent(memo->viewport(), &event);
    // Null when no menu opened: the callers check.
    QMenu *menu = nullptr;
    const bool opened = QTest::qWaitFor([&menu] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu != nullptr;
    });
    return opened ? menu : nullptr;
}

QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text());
    return texts;
}

// Chooses the last item of a menu with the mouse.
void chooseLast(QMenu *menu)
{
    QAction *last = menu->actions().constLast();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(last).center());
    QTRY_VERIFY(!menu->isVisible());
}

} // namespace

class TestLookup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void typingGoesToTheFirstHeadword_data();
    void typingGoesToTheFirstHeadword();
    void aPauseStartsANewWord();
    void f3GoesThroughAllFourParts();

    void lookingUpAWordInAnyForm_data();
    void lookingUpAWordInAnyForm();
    void aLookUpBeforeTheDictionaryIsIn();
    void theItemOffered_data();
    void theItemOffered();
    void typingIsShownInTheStatusBar();
    void typingAfterALookUpLeadsF3();
    void aWordTheBookDoesNotKnow_data();
    void aWordTheBookDoesNotKnow();
    void aLongSelectionIsShownByItsBeginning_data();
    void aLongSelectionIsShownByItsBeginning();

    void readingWhatWasSeen();
    void readingHeadingShowsTheDateAsTyped_data();
    void readingHeadingShowsTheDateAsTyped();
    void readingWithNothingToRead_data();
    void readingWithNothingToRead();
    void readingWindowMadeWhenFirstAskedFor();
};

void TestLookup::cleanup()
{
    verifyNoStrayWindows();
}

void TestLookup::typingGoesToTheFirstHeadword_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("headword"); // folded: the selected headword begins so

    QTest::newRow("small letters") << "вод"
                                   << "вод";
    QTest::newRow("capitals") << "ЗМЕ"
                              << "зме";
    QTest::newRow("ё typed for е") << "змё"
                                   << "зме";
    QTest::newRow("a whole word") << "дом"
                                  << "дом";
    QTest::newRow("backspace takes a letter back") << "домx\b"
                                                   << "дом";
    // "змея" is at the snake; "зме" again goes to the kite, the first headword that begins so.
    QTest::newRow("backspace goes back to the shorter word") << "змея\b"
                                                             << "змей";
    QTest::newRow("a leading space is ignored") << " дом"
                                                << "дом";
}

void TestLookup::typingGoesToTheFirstHeadword()
{
    QFETCH(QString, typed);
    QFETCH(QString, headword);
    FormFixture f;
    f.open();
    f.trigger("N6");
    TMemo *memo = dictionary(f);
    const QString before = memo->toPlainText();
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {},
                      QPoint(30, 30)); // read-only, yet focused
    QTRY_COMPARE(QApplication::focusWidget(), memo);
    for (const QChar ch : typed) {
        if (ch == u'\b')
            QTest::keyClick(memo, Qt::Key_Backspace);
        else
            typeText(memo, QString(ch));
    }

    const Place place = placeOf(memo);
    QVERIFY2(fold(place.selected).startsWith(headword), qPrintable(place.selected));
    // The first such headword of the book: an alphabetical one, and none before it.
    QCOMPARE(formOf(place.lineText()), "alphabetical");
    QCOMPARE(place.lineText().mid(5, place.selected.size()), place.selected);
    const QStringList lines = memo->toPlainText().split(u'\n');
    for (int i = 0; i < place.line; ++i) {
        if (lines.at(i).startsWith(QLatin1StringView("     ")))
            QVERIFY2(!fold(lines.at(i).trimmed()).startsWith(headword), qPrintable(lines.at(i)));
    }
    QCOMPARE(place.top, place.line); // at the top of the box
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->toPlainText(), before);
}

void TestLookup::aPauseStartsANewWord()
{
    FormFixture f;
    f.open();
    f.trigger("N6");
    TMemo *memo = dictionary(f);
    qint64 now = 50'000;
    f.form->findChild<TDictionaryFinder *>()->SetClock([&now] { return now; });
    memo->setFocus();

    typeText(memo, "д");
    now += 900; // within the second: the same word goes on
    typeText(memo, "о");
    QVERIFY(fold(placeOf(memo).selected).startsWith("до"));
    now += 999;
    typeText(memo, "м");
    QVERIFY(fold(placeOf(memo).selected).startsWith("дом"));

    now += 1000; // a pause: "з" begins a word of its own
    typeText(memo, "з");
    QVERIFY2(fold(placeOf(memo).selected).startsWith("з"), qPrintable(placeOf(memo).selected));
    now += 10;
    typeText(memo, "м");
    QVERIFY(fold(placeOf(memo).selected).startsWith("зм"));
}

void TestLookup::f3GoesThroughAllFourParts()
{
    FormFixture f;
    f.open();
    f.trigger("N6");
    TMemo *memo = dictionary(f);
    qint64 now = 0;
    f.form->findChild<TDictionaryFinder *>()->SetClock([&now] { return now; });
    memo->setFocus();
    typeText(memo, "вода");
    const Place first = placeOf(memo);

    QStringList forms{formOf(first.lineText())};
    int line = first.line;
    for (int step = 0; step < 200; ++step) {
        QTest::keyClick(memo, Qt::Key_F3);
        const Place next = placeOf(memo);
        QVERIFY2(fold(next.selected).startsWith("вода"), qPrintable(next.selected));
        if (next.line <= line) { // from the last match back to the first
            QCOMPARE(next.line, first.line);
            break;
        }
        QVERIFY(next.top == next.line || next.top > memo->document()->blockCount() - 60);
        line = next.line;
        if (!forms.contains(formOf(next.lineText())))
            forms.append(formOf(next.lineText()));
    }
    QCOMPARE(forms, (QStringList{"alphabetical", "short", "capitals"}));

    // Numbers go to the days from the new moon.
    now += 5000;
    typeText(memo, "1");
    QCOMPARE(placeOf(memo).selected, "1.");
    QTest::keyClick(memo, Qt::Key_F3);
    QCOMPARE(placeOf(memo).selected, "10.");
}

void TestLookup::lookingUpAWordInAnyForm_data()
{
    QTest::addColumn<int>("memo");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word"); // the word clicked, or selected when it is "[...]"
    QTest::addColumn<QString>("headword");

    const QString account = QStringLiteral("Пил воду, потом змеи ползли к домам.");
    QTest::newRow("воду") << 2 << account << "воду"
                          << "вода";
    QTest::newRow("змеи") << 2 << account << "змеи"
                          << "змея";
    QTest::newRow("домам") << 2 << account << "домам"
                           << "дом";
    QTest::newRow("Водой, capital") << 1 << "Водой обдало"
                                    << "Водой"
                                    << "вода";
    QTest::newRow("things seen") << 3 << "дом, змею"
                                 << "змею"
                                 << "змея";
    QTest::newRow("interpretation") << 4 << "К дому"
                                    << "дому"
                                    << "дом";
    QTest::newRow("selection") << 2 << account << "[змеи]"
                               << "змея";
}

void TestLookup::lookingUpAWordInAnyForm()
{
    QFETCH(int, memo);
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(QString, headword);
    FormFixture f;
    f.open();
    TMemo *box = f.memo(memo);
    box->SetText(text);
    TMemo *dict = dictionary(f);
    QCOMPARE(f.form->Width(), 255);

    const bool selecting = word.startsWith(u'[');
    if (selecting) {
        word = word.mid(1, word.size() - 2);
        QTextCursor cursor(box->document());
        cursor.setPosition(int(text.indexOf(word)));
        cursor.setPosition(int(text.indexOf(word) + word.size()), QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
    }
    // With a selection, a click elsewhere still looks up the selection.
    QMenu *menu = contextMenuAt(box, selecting ? 1 : text.indexOf(word) + 1);
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu).constLast(), QStringLiteral("Найти «%1» в соннике").arg(word));
    QVERIFY(menu->actions().size() > 1); // the memo's own items stay
    chooseLast(menu);

    QCOMPARE(f.form->Width(), 521); // unfolded as "Показать" does
    QVERIFY(dict->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), dict);
    const Place first = placeOf(dict);
    QCOMPARE(fold(first.selected), headword);
    QCOMPARE(first.top, first.line);

    // F3 goes on to the book's other entries about the thing, through its parts, and round.
    const QString stem = headword.left(3);
    QStringList forms{formOf(first.lineText())};
    for (int step = 0; step < 50; ++step) {
        QTest::keyClick(dict, Qt::Key_F3);
        const Place next = placeOf(dict);
        if (next.line == first.line)
            break;
        QVERIFY2(fold(next.selected).contains(stem), qPrintable(next.selected));
        if (!forms.contains(formOf(next.lineText())))
            forms.append(formOf(next.lineText()));
    }
    QCOMPARE(placeOf(dict).line, first.line);
    forms.sort();
    QCOMPARE(forms, (QStringList{"alphabetical", "capitals", "short"}));
    QCOMPARE(box->Text(), text);
    // F3 named the part it reached, back at the first entry; the next click brings the day back.
    QCOMPARE(f.statusBar()->PanelText(1),
             QStringLiteral("«%1» — часть 1 из 4, сонник по алфавиту").arg(first.selected));
    QTest::mouseClick(f.slider(), Qt::LeftButton);
    QCOMPARE(f.statusBar()->PanelText(1), "Сегодня 11.12.2026");
}

// The dictionary's text goes in just after the window is first on screen; a word looked up
// sooner puts it in itself, and the text arriving later does not take the box back to the top.
void TestLookup::aLookUpBeforeTheDictionaryIsIn()
{
    FormFixture f;
    f.form = std::make_unique<TForm1>();
    auto *dict = f.child<TMemo>("Memo5");
    QVERIFY(dict->document()->isEmpty());
    f.form->LookUpInDreamBook("змею");
    QCOMPARE(fold(dict->textCursor().selectedText()), "змея");
    const int line = dict->textCursor().block().blockNumber();

    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QTest::qWait(50);
    QCOMPARE(dict->textCursor().block().blockNumber(), line);
    QCOMPARE(fold(dict->textCursor().selectedText()), "змея");
    QCOMPARE(dict->cursorForPosition(QPoint(4, 4)).block().blockNumber(), line);
}

void TestLookup::theItemOffered_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at");       // where the right click falls
    QTest::addColumn<QString>("word"); // the word offered; empty: no dream-book item

    QTest::newRow("no word") << "лес  —  , !" << 5 << "";
    QTest::newRow("a preposition") << "шёл через лес" << 5 << "";
    QTest::newRow("a conjunction") << "лес или река" << 5 << "";
    QTest::newRow("a particle") << "не спал" << 1 << "";
    QTest::newRow("one letter") << "я шёл" << 0 << "";
    QTest::newRow("just after a word") << "Видел змею." << 10 << "змею";
    QTest::newRow("a two-letter thing") << "в иле" << 3 << "иле";
}

void TestLookup::theItemOffered()
{
    QFETCH(QString, text);
    QFETCH(int, at);
    QFETCH(QString, word);
    FormFixture f;
    f.open();
    TMemo *box = f.memo(2);
    box->SetText(text);
    QMenu *menu = contextMenuAt(box, at);
    QVERIFY(menu);
    QVERIFY(!menu->actions().isEmpty()); // the memo's own items are always there
    const QStringList items = actionTexts(menu);
    if (word.isEmpty()) {
        for (const QString &item : items)
            QVERIFY2(!item.contains("соннике"), qPrintable(item));
    } else {
        QCOMPARE(items.constLast(), QStringLiteral("Найти «%1» в соннике").arg(word));
    }
    menu->close();
}

// The status bar's middle panel shows the letters typed so far, says when no headword begins
// with them, and names the part of the book F3 has reached.
void TestLookup::typingIsShownInTheStatusBar()
{
    FormFixture f;
    f.open();
    f.trigger("N6");
    TMemo *memo = dictionary(f);
    qint64 now = 10'000;
    f.form->findChild<TDictionaryFinder *>()->SetClock([&now] { return now; });
    memo->setFocus();

    typeText(memo, "змё");
    QCOMPARE(f.statusBar()->PanelText(1), "Поиск в соннике: змё");
    const Place found = placeOf(memo);
    typeText(memo, "х");
    QCOMPARE(f.statusBar()->PanelText(1), "В соннике нет слов на «змёх»");
    QCOMPARE(placeOf(memo).line, found.line); // the box stays where it was

    now += 5000;
    typeText(memo, "вода");
    QCOMPARE(f.statusBar()->PanelText(1), "Поиск в соннике: вода");
    const QMap<QString, QString> parts{{"alphabetical", "часть 1 из 4, сонник по алфавиту"},
                                       {"short", "часть 3 из 4, народные приметы"},
                                       {"capitals", "часть 4 из 4, образы и состояния души"}};
    QSet<QString> told;
    for (int step = 0; step < 12; ++step) {
        QTest::keyClick(memo, Qt::Key_F3);
        const Place next = placeOf(memo);
        const QString part = parts.value(formOf(next.lineText()));
        QCOMPARE(f.statusBar()->PanelText(1), QStringLiteral("«%1» — %2").arg(next.selected, part));
        told.insert(part);
    }
    QCOMPARE(told.size(), 3);

    QTest::mouseClick(f.slider(), Qt::LeftButton);
    QCOMPARE(f.statusBar()->PanelText(1), "Сегодня 11.12.2026");
}

// After a word looked up from the editor, letters typed in the dictionary take F3 with them.
void TestLookup::typingAfterALookUpLeadsF3()
{
    FormFixture f;
    f.open();
    TMemo *dict = dictionary(f);
    qint64 now = 10'000;
    f.form->findChild<TDictionaryFinder *>()->SetClock([&now] { return now; });
    f.form->LookUpInDreamBook("змею");
    QCOMPARE(fold(placeOf(dict).selected), "змея");
    QTRY_COMPARE(QApplication::focusWidget(), dict);

    typeText(dict, "вод");
    QVERIFY(fold(placeOf(dict).selected).startsWith("вод"));
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(dict, Qt::Key_F3);
        QVERIFY2(fold(placeOf(dict).selected).startsWith("вод"),
                 qPrintable(placeOf(dict).selected));
    }
}

void TestLookup::aWordTheBookDoesNotKnow_data()
{
    QTest::addColumn<QString>("nextAction");
    QTest::newRow("a key") << "key";
    QTest::newRow("a mouse button") << "mouse";
    QTest::newRow("a menu command") << "menu";
}

void TestLookup::aWordTheBookDoesNotKnow()
{
    QFETCH(QString, nextAction);
    FormFixture f;
    f.open();
    TMemo *box = f.memo(2);
    box->SetText(QStringLiteral("видел %1 и кота").arg(kUnknown));
    TMemo *dict = dictionary(f);
    BoxAnswerer noBox;

    QMenu *menu = contextMenuAt(box, 8);
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu).constLast(), QStringLiteral("Найти «%1» в соннике").arg(kUnknown));
    chooseLast(menu);
    QCOMPARE(f.statusBar()->PanelText(1), QStringLiteral("В соннике нет «%1»").arg(kUnknown));
    QCOMPARE(f.form->Width(), 521); // the panel is wide enough to say so
    QVERIFY(dict->textCursor().selectedText().isEmpty());

    // A second unknown word in a row: the note is replaced, the day still comes back after.
    menu = contextMenuAt(box, 8);
    QVERIFY(menu);
    chooseLast(menu);
    f.form->Timer1Timer(); // the clock's tick is no action of the user's
    QCOMPARE(f.statusBar()->PanelText(1), QStringLiteral("В соннике нет «%1»").arg(kUnknown));

    if (nextAction == "key") {
        QTest::keyClick(box, Qt::Key_End);
    } else if (nextAction == "mouse") {
        QTest::mouseClick(f.slider(), Qt::LeftButton);
    } else {
        QMenu *sleep = f.child<QMenu>("N1");
        f.form->menuBar()->setActiveAction(sleep->menuAction());
        QTRY_VERIFY(sleep->isVisible());
        QTest::keyClick(sleep, Qt::Key_Escape);
    }
    QCOMPARE(f.statusBar()->PanelText(1), "Сегодня 11.12.2026");
    QCOMPARE(noBox.count, 0);
    // A word the book knows leaves the day in place.
    box->SetText("вода");
    menu = contextMenuAt(box, 1);
    QVERIFY(menu);
    chooseLast(menu);
    QCOMPARE(f.statusBar()->PanelText(1), "Сегодня 11.12.2026");
}

void TestLookup::aLongSelectionIsShownByItsBeginning_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("shown");
    const QString words = QStringList(4, kUnknown).join(u' '); // 35 characters
    QTest::newRow("words") << words << words.left(29) + QChar(0x2026);
    // An emoji is two code units; the cut falls before it rather than through it.
    const QString moon = words.left(28) + QStringLiteral("🌙 ") + kUnknown;
    QTest::newRow("an emoji at the cut") << moon << words.left(28) + QChar(0x2026);
    QTest::newRow("thirty characters, whole") << words.left(30) << words.left(30);
}

void TestLookup::aLongSelectionIsShownByItsBeginning()
{
    QFETCH(QString, selection);
    QFETCH(QString, shown);
    FormFixture f;
    f.open();
    TMemo *box = f.memo(2);
    box->SetText(selection);
    box->selectAll();
    QMenu *menu = contextMenuAt(box, 2);
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu).constLast(), QStringLiteral("Найти «%1» в соннике").arg(shown));
    chooseLast(menu);
    QCOMPARE(f.statusBar()->PanelText(1), QStringLiteral("В соннике нет «%1»").arg(shown));
    QTest::keyClick(box, Qt::Key_Home);
}

void TestLookup::readingWhatWasSeen()
{
    const QByteArray diary =
        cp1251(QStringLiteral("[11.12.2026]\r\nСон был=Поздно ночью\r\nОщущения=Страх\r\n"
                              "Описание=Шёл по воде\r\nВиденное=Змея, %1, вода и дом\r\n"
                              "Трактовка=Моё\r\nСтепень ОС=3\r\n")
                   .arg(kUnknown));
    FormFixture f(diary);
    f.open();
    TInterpretationWindow reading;
    QVERIFY(!reading.isVisible());
    const int windowsBefore = int(QApplication::topLevelWidgets().size());

    f.trigger("InterpretAction");
    QVERIFY(reading.isVisible());
    QCOMPARE(reading.windowTitle(), "Толкование виденного");
    QCOMPARE(reading.findChild<QLabel *>("Label1")->text(), "Сон в ночь на 11.12.2026");
    const QString text = reading.findChild<QTextBrowser *>("Memo1")->toPlainText();
    const QStringList lines = text.split(u'\n');
    QCOMPARE(lines.first(), QStringLiteral("Виденное: Змея, %1, вода и дом").arg(kUnknown));
    // Each known thing in the order written, with its entries from the three parts of images.
    const qsizetype snake = lines.indexOf("Змея");
    const qsizetype water = lines.indexOf("вода");
    const qsizetype house = lines.indexOf("дом");
    QVERIFY(0 < snake && snake < water && water < house);
    const QList<qsizetype> things{snake, water, house, lines.size()};
    for (int t = 0; t < 3; ++t) {
        const QString stem = fold(lines.at(things[t])).left(3);
        QStringList forms;
        for (qsizetype i = things[t] + 1; i < things[t + 1]; ++i) {
            const QString &line = lines.at(i);
            if (!fold(line).startsWith(stem))
                continue; // a phrase seen, "вода и дом", between the things
            const QString head = line.section(QStringLiteral(" - "), 0, 0);
            const QString form = head == head.toUpper() ? QStringLiteral("capitals")
                                 : head.contains(u':')  ? QStringLiteral("alphabetical")
                                                        : QStringLiteral("short");
            if (!forms.contains(form))
                forms.append(form);
        }
        forms.sort();
        QCOMPARE(forms, (QStringList{"alphabetical", "capitals", "short"}));
    }
    QVERIFY(!text.contains(kUnknown + "\n"));
    // What the book does not know is named at the end.
    QCOMPARE(lines.constLast(), QStringLiteral("Нет в соннике: %1").arg(kUnknown));
    // It only reads: the interpretation and the diary stay as they were.
    QCOMPARE(f.memo(4)->Text(), "Моё");
    QCOMPARE(f.diaryBytes(), diary);

    // Chosen again, the same window shows the entry as it is in the editor now.
    f.memo(3)->SetText("дом");
    f.trigger("InterpretAction");
    QCOMPARE(int(QApplication::topLevelWidgets().size()), windowsBefore);
    const QString again = reading.findChild<QTextBrowser *>("Memo1")->toPlainText();
    QVERIFY(again.startsWith("Виденное: дом\n"));
    QVERIFY(!again.contains("Змея"));
    // The window may be made larger, and the reading takes the room.
    const QSize designed = reading.size();
    reading.resize(designed + QSize(300, 200));
    QCOMPARE(reading.size(), designed + QSize(300, 200));
    QVERIFY(reading.findChild<QTextBrowser *>("Memo1")->width() > designed.width());
    QVERIFY(reading.close());
    QVERIFY(!reading.isVisible());
}

void TestLookup::readingWithNothingToRead_data()
{
    QTest::addColumn<QString>("seen");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing written") << ""
                                     << "Виденное во сне не записано: толковать нечего.";
    QTest::newRow("only blanks") << " \r\n "
                                 << "Виденное во сне не записано: толковать нечего.";
    QTest::newRow("nothing the book knows")
        << kUnknown
        << QStringLiteral("Виденное: %1\nНичего из виденного в соннике нет.").arg(kUnknown);
}

void TestLookup::readingWithNothingToRead()
{
    QFETCH(QString, seen);
    QFETCH(QString, shown);
    FormFixture f;
    f.open();
    TInterpretationWindow reading;
    f.memo(3)->SetText(seen);
    f.trigger("InterpretAction");
    QCOMPARE(reading.findChild<QTextBrowser *>("Memo1")->toPlainText(), shown);
    reading.hide();
}

// The program does not make the reading window at start-up: the first "Толковать виденное" makes
// it, and later ones show that same window again.
void TestLookup::readingWindowMadeWhenFirstAskedFor()
{
    FormFixture f;
    f.open();
    QVERIFY(!InterpretationWindow);
    f.memo(3)->SetText("дом");
    f.trigger("InterpretAction");
    QVERIFY(InterpretationWindow);
    TInterpretationWindow *const made = InterpretationWindow;
    QVERIFY(made->isVisible());
    QCOMPARE(made->windowTitle(), "Толкование виденного");
    QVERIFY(made->findChild<QTextBrowser *>("Memo1")->toPlainText().startsWith("Виденное: дом\n"));
    QVERIFY(made->close());
    f.trigger("InterpretAction");
    QCOMPARE(InterpretationWindow, made);
    QVERIFY(made->isVisible());
    made->hide(); // the application keeps it to the end, as the program does
}

void TestLookup::readingHeadingShowsTheDateAsTyped_data()
{
    QTest::addColumn<QString>("date");
    QTest::newRow("struck through") << "<s>11.12.2026</s>";
    QTest::newRow("a picture") << "<img src=\"/etc/hostname\">11.12";
    QTest::newRow("an entity") << "11.12 &amp; 12.12";
}

// A date is whatever was typed into the date box: markup in it is text to show, never markup.
void TestLookup::readingHeadingShowsTheDateAsTyped()
{
    QFETCH(QString, date);
    TInterpretationWindow reading;
    reading.Interpret(date, "Змея");
    auto *heading = reading.findChild<QLabel *>("Label1");
    QVERIFY(heading);
    // What is shown, as a screen reader is told it.
    QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(heading);
    QVERIFY(shown);
    QCOMPARE(shown->text(QAccessible::Name), "Сон в ночь на " + date);
}

VELNORA_GUI_TEST_MAIN(TestLookup)
#include "tst_lookup.moc"
