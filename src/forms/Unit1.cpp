#include "Unit1.h"

#include "AppDreamBook.h"

#include "DictionaryFinder.h"
#include "DraftsWindow.h"
#include "DreamBookLookUp.h"
#include "ExportDialog.h"
#include "InterpretationWindow.h"
#include "SearchWindow.h"
#include "StatisticsModule.h"
#include "Unit2.h"
#include "Unit3.h"
#include "rtl/Dialogs.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"
#include "search/DiaryIndex.h"
#include "store/DiaryHome.h"
#include "store/EntryKeys.h"
#include "store/EntryNames.h"
#include "store/IniFile.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <utility>

TForm1 *Form1 = nullptr;
TIniFile *DiaryFile = nullptr;

namespace
{

// The sizes the window is designed at count a 4-pixel frame on each side.
constexpr int kFrame = 8;
constexpr int kNarrow = 255;
constexpr int kWide = 521;
constexpr int kClientHeight = 415;

const QString kLateAtNight = QStringLiteral("Поздно ночью");

// Typing is kept as a draft after this pause, and while it goes on without one, this long after
// the first change not yet kept: a crash loses at most what was typed within that time.
constexpr int kDraftPause = 1000;
constexpr qint64 kDraftLongest = 3000;
constexpr int kNoteShown = 5000;
const QString kUnsavedNote = QStringLiteral("Несохранённый текст: Сон / Вернуть несохранённое");

QDateTime now()
{
    return QDateTime(Date(), Time());
}

// Unsaved text that could not be set aside (a full disk, a folder gone read-only) leaves the
// editor only when the user says so; keeping it is the default, Enter and Escape alike.
bool MayLoseUnsaved(const QString &draftsFile)
{
    QMessageBox box(QMessageBox::Warning, Application->Title(),
                    QStringLiteral("Несохранённый текст не удалось отложить: файл «%1» не "
                                   "записан.\n\nЕсли продолжить, этот текст пропадёт из "
                                   "редактора.")
                        .arg(QDir::toNativeSeparators(draftsFile)),
                    QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton *goOn = box.addButton(QStringLiteral("Продолжить"), QMessageBox::DestructiveRole);
    QPushButton *keep = box.addButton(QStringLiteral("Оставить текст"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == goOn;
}

// A memo gives its lines back joined by CR LF, whatever breaks the saved text had.
QString asLines(QString text)
{
    return text.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
}

} // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    Form1 = this;
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Labels take the size of their captions.
    for (QLabel *label : GroupBox1->findChildren<QLabel *>())
        label->resize(CaptionSize(label));
    Label8->resize(CaptionSize(Label8));
    // The keyboard lands on a drop-down box's typing line: a screen reader names it as the box.
    for (TComboBox *box : {ComboBox1, ComboBox2}) {
        box->lineEdit()->setAccessibleName(box->accessibleName());
        box->lineEdit()->setAccessibleDescription(box->toolTip());
    }
    // The dictionary is a quarter of a million characters: it is put in place just after the
    // window is up, so that the window does not wait for it. It stays out of sight until asked
    // for; "Идет загрузка сонника..." under it says what is going on meanwhile.
    DictionaryFinder = new TDictionaryFinder(Memo5);
    DictionaryFinder->SetNote(
        [this](const QString &note) { ShowNoteUntilNextAction(StatusBar1, 1, note); });
    WhenOnScreen(this, [this] { DictionaryFinder->Fill(); });
    for (TMemo *memo : {Memo1, Memo2, Memo3, Memo4})
        AddDreamBookLookUp(
            memo, [this](const QString &words) { Guarded([&] { LookUpInDreamBook(words); }); });

    // The count of entries grows past the width designed for it; the date beside it has room
    // to spare.
    StatusBar1->SetPanelGivingWay(1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    Bind(ComboBox1, &TComboBox::Click, this, &TForm1::ComboBox1Click);
    Bind(ComboBox1, &TComboBox::DropDown, this, &TForm1::ComboBox1DropDown);
    Bind(TrackBar1, &QSlider::valueChanged, this, &TForm1::TrackBar1Change);
    Bind(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Bind(N2, &QAction::triggered, this, &TForm1::N2Click);
    Bind(N3, &QAction::triggered, this, &TForm1::N3Click);
    Bind(N4, &QAction::triggered, this, &TForm1::N4Click);
    Bind(N6, &QAction::triggered, this, &TForm1::N6Click);
    Bind(N8, &QAction::triggered, this, &TForm1::N8Click);
    Bind(N9, &QAction::triggered, this, &TForm1::N9Click);
    Bind(N10, &QAction::triggered, this, &TForm1::N10Click);
    Bind(FindAction, &QAction::triggered, this, &TForm1::FindClick);
    Bind(StatisticsAction, &QAction::triggered, this, &TForm1::StatisticsClick);
    Bind(InterpretAction, &QAction::triggered, this, &TForm1::InterpretClick);
    Bind(UnsavedAction, &QAction::triggered, this, &TForm1::UnsavedClick);
    Bind(AnotherDreamAction, &QAction::triggered, this, &TForm1::AnotherDreamClick);

    // Whatever changes in the editor is kept as a draft once typing pauses.
    DraftTimer = new QTimer(this);
    DraftTimer->setObjectName(QStringLiteral("DraftTimer"));
    DraftTimer->setSingleShot(true);
    Bind(DraftTimer, &QTimer::timeout, this, &TForm1::KeepDraft);
    const auto typed = [this] {
        if (!DraftUnkeptSince.isValid())
            DraftUnkeptSince.start();
        const qint64 left = kDraftLongest - DraftUnkeptSince.elapsed();
        DraftTimer->start(int(std::clamp<qint64>(left, 0, kDraftPause)));
    };
    for (TMemo *memo : {Memo1, Memo2, Memo3, Memo4})
        connect(memo, &QPlainTextEdit::textChanged, this, typed);
    for (TComboBox *box : {ComboBox1, ComboBox2})
        connect(box, &QComboBox::editTextChanged, this, typed);
    connect(Edit2, &QLineEdit::textChanged, this, typed);
    Bind(ExportAction, &QAction::triggered, this, &TForm1::ExportClick);
    Bind(PrintAction, &QAction::triggered, this, &TForm1::PrintClick);
    Bind(BackupAction, &QAction::triggered, this, &TForm1::BackupClick);
    // F10 opens "Сон" with its first item ready for Return, as menu bars do in the desktop's other
    // programs; Alt opens the bar as well. Moving on to another menu with the arrows opens it
    // with nothing chosen: Return there does nothing until the user picks an item.
    for (QAction *top : MainMenu1->actions()) {
        if (QMenu *menu = top->menu()) {
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                if (std::exchange(m_openingByF10, false))
                    return;
                QMetaObject::invokeMethod(
                    menu, [menu] { menu->setActiveAction(nullptr); }, Qt::QueuedConnection);
            });
        }
    }
    connect(new QShortcut(Qt::Key_F10, this), &QShortcut::activated, this, [this] {
        m_openingByF10 = true;
        MainMenu1->setActiveAction(N1->menuAction());
        m_openingByF10 = false;
        for (QAction *item : N1->actions()) {
            if (!item->isSeparator() && item->isEnabled() && item->isVisible()) {
                N1->setActiveAction(item);
                break;
            }
        }
    });
    // Shift+F10 opens the context menu of the control with the keyboard, as the Menu key does.
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this), &QShortcut::activated, this,
            [] {
                QWidget *control = QApplication::focusWidget();
                if (!control)
                    return;
                const QPoint at =
                    control->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
                QContextMenuEvent event(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at));
                QCoreApplication::sendEvent(control, &event);
            });

    setFixedSize(width(), MainMenu1->sizeHint().height() + kClientHeight);
    Guarded([this] { FormCreate(); });
    Timer1->start();

    CentreOnScreen(this);
}

TForm1::~TForm1()
{
    // A window that goes without being closed still leaves nothing pending.
    if (Drafts && DiaryFile) {
        try {
            SetAsideUnsaved(ComboBox1->currentText(), false, false);
        } catch (...) { // nothing is reported from a window on its way out
        }
    }
    if (Form1 == this)
        Form1 = nullptr;
}

int TForm1::Width() const
{
    return width() + kFrame;
}

void TForm1::SetWidth(int width)
{
    setFixedSize(width - kFrame, height());
    // A hidden window hears of its new size only when shown; the status bar follows at once.
    if (!isVisible())
        Guarded([this] { FormResize(); });
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    StatusBar1->setGeometry(0, centralWidget()->height() - StatusBar1->height(),
                            centralWidget()->width(), StatusBar1->height());
    Guarded([this] { FormResize(); });
}

void TForm1::FormCreate()
{
    delete DiaryFile;
    // Beside the program when that is the user's own folder, else in the user's data folder, which
    // the first save makes (the program's own folder is always there already).
    DiaryFile = new TIniFile(DiaryFileName(ExtractFilePath(Application->ExeName())),
                             TIniFile::Folder::CreatePrivate);
    // Unsaved text is kept beside the diary, wherever that is.
    Drafts = std::make_unique<TDraftFile>(DiaryFile->FileName(), TIniFile::Folder::CreatePrivate);
    ComboBox1->SetText(DateToStr(Date()));
    SetWidth(kNarrow);
    LoadEntry();
    // A diary that is there and cannot be read (a failing disk, no permission) shows as no
    // entries: the user hears why, once the window is up, rather than take the diary for lost.
    if (!DiaryFile->ReadsInFull())
        WhenOnScreen(this, [path = DiaryFile->FileName()] {
            Application->ShowException(QStringLiteral("Unable to read %1").arg(path));
        });
    StatusBar1->SetPanelText(1, QStringLiteral("Сегодня ") + DateToStr(Date()));
    // Text left unsaved by a copy that crashed or was killed waits in the list; nothing is put
    // into the editor by itself.
    if (Drafts->TakeOverLeftBehind(now()) > 0)
        ShowNoteFor(StatusBar1, 1, kUnsavedNote, kNoteShown);
    // The date list is out of sight until opened, and the count of entries waits for the clock's
    // first tick: the list is made just after the window's first paint, or as soon as the user
    // reaches for it, whichever comes first.
    ComboBox1->SetItemsSoon([] {
        QStringList dates;
        Guarded([&dates] { DiaryFile->ReadSections(dates); });
        return dates;
    });
}

void TForm1::FormResize()
{
    StatusBar1->SetPanelWidth(1, Width() - 135);
}

void ClearEntry()
{
    TForm1 *f = Form1;
    f->ComboBox1->SetText(DateToStr(Date()));
    f->ComboBox2->SetText(kLateAtNight);
    f->Memo1->SetText(QString());
    f->Memo2->SetText(QString());
    f->Memo3->SetText(QString());
    f->Memo4->SetText(QString());
    f->Edit2->setText(QStringLiteral("0"));
    f->TrackBar1->setValue(0);
}

void LoadEntry()
{
    TForm1 *f = Form1;
    if (!DiaryFile->SectionExists(f->ComboBox1->currentText())) {
        ClearEntry();
        return;
    }
    const auto read = [f](const QString &key) {
        return DiaryFile->ReadString(f->ComboBox1->currentText(), key, QStringLiteral(" "));
    };
    f->ComboBox2->SetText(read(entry::kWhen));
    f->Memo1->SetText(read(entry::kFeelings));
    f->Memo2->SetText(read(entry::kDescription));
    f->Memo3->SetText(read(entry::kSeen));
    f->Memo4->SetText(read(entry::kInterpretation));
    f->Edit2->setText(read(entry::kLucidity));
    f->TrackBar1->setValue(StrToInt(f->Edit2->text()));
}

void ReadDates()
{
    QStringList dates;
    DiaryFile->ReadSections(dates);
    Form1->ComboBox1->SetItems(dates);
}

void TForm1::ComboBox1Click()
{
    if (!SetAsideUnsaved(ComboBox1->TextBeforePick())) {
        ComboBox1->SetText(ComboBox1->TextBeforePick());
        return;
    }
    LoadEntry();
}

void TForm1::ComboBox1DropDown()
{
    ReadDates();
}

void TForm1::TrackBar1Change()
{
    Edit2->setText(IntToStr(TrackBar1->value()));
}

void TForm1::Timer1Timer()
{
    ComboBox1->TakeItemsNow();
    StatusBar1->SetPanelText(0, QStringLiteral("Записей - ") + IntToStr(ComboBox1->count()));
    StatusBar1->SetPanelText(2, TimeToStr(Time()));
}

void TForm1::N2Click()
{
    if (!SetAsideUnsaved(ComboBox1->currentText()))
        return;
    ClearEntry();
}

void TForm1::N3Click()
{
    if (Memo1->Text().isEmpty() && Memo2->Text().isEmpty() && Memo3->Text().isEmpty() &&
        Memo4->Text().isEmpty()) {
        ShowMessage(QStringLiteral("Может заполните сначала поля? :)"));
        return;
    }
    if (DiaryFile->SectionExists(ComboBox1->currentText()) &&
        MessageDlgConfirm(QStringLiteral("Запись с такой датой уже существует. Заменить?")) == mrNo)
        return;
    // The entry reaches the disk whole or not at all: a save that fails leaves the entry in the
    // file as it was, and the editor still holds what was typed.
    TIniFile::Batch entry(*DiaryFile);
    DiaryFile->WriteString(ComboBox1->currentText(), entry::kWhen, ComboBox2->currentText());
    DiaryFile->WriteString(ComboBox1->currentText(), entry::kFeelings, Memo1->Text());
    DiaryFile->WriteString(ComboBox1->currentText(), entry::kDescription, Memo2->Text());
    DiaryFile->WriteString(ComboBox1->currentText(), entry::kSeen, Memo3->Text());
    DiaryFile->WriteString(ComboBox1->currentText(), entry::kInterpretation, Memo4->Text());
    DiaryFile->WriteString(ComboBox1->currentText(), entry::kLucidity, Edit2->text());
    entry.Commit();
    if (Drafts)
        Drafts->EndPending();
    ReadDates();
}

void TForm1::N4Click()
{
    // The entry as saved is what the user asked to be rid of; only edits made to it and not saved
    // (or the text of a date never saved) are kept.
    if (!SetAsideUnsaved(ComboBox1->currentText()))
        return;
    DiaryFile->EraseSection(ComboBox1->currentText());
    ClearEntry();
    ReadDates();
}

void TForm1::N6Click()
{
    SetWidth(kWide);
    Memo5->setVisible(true);
}

void TForm1::N8Click()
{
    SetWidth(kNarrow);
}

void TForm1::N9Click()
{
    ShowForm(Form2);
}

void TForm1::N10Click()
{
    ShowForm(Form3);
}

void TForm1::FindClick()
{
    // It searches this window's diary and lives as long as this window.
    ShowForm(
        SearchWindow,
        [this] {
            return new TSearchWindow(
                *DiaryFile,
                [this](const QString &date, const search::Snippet &found) {
                    PickDate(date);
                    ShowFound(date, found);
                },
                this);
        },
        [](TSearchWindow &) {});
}

void TForm1::PickDate(const QString &date)
{
    ComboBox1DropDown();
    const int row = ComboBox1->findText(date, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0)
        return;
    ComboBox1->Pick(row); // the entry loads, what was unsaved set aside first
    raise();
    activateWindow();
}

void TForm1::ShowFound(const QString &date, const search::Snippet &found)
{
    // Only where the entry did open: one deleted meanwhile leaves the editor as it was.
    if (ComboBox1->currentText() != date || found.field < 0)
        return;
    if (found.field == 0) {
        ComboBox2->setFocus();
        ComboBox2->lineEdit()->setSelection(int(found.first.begin), int(found.first.length));
        return;
    }
    TMemo *const memos[] = {Memo1, Memo2, Memo3, Memo4};
    if (found.field > int(std::size(memos)))
        return;
    TMemo *memo = memos[found.field - 1];
    memo->setFocus();
    memo->SelectText(found.first.begin, found.first.length);
}

void TForm1::InterpretClick()
{
    // The reading window is made the first time it is asked for, not at start-up: few open it,
    // and the main window should not wait for it.
    ShowForm(
        InterpretationWindow, [] { return MakeForm<TInterpretationWindow>(); },
        [this](TInterpretationWindow &window) {
            window.Interpret(ComboBox1->currentText(), Memo3->Text());
        });
}

void TForm1::LookUpInDreamBook(const QString &words)
{
    N6Click();
    if (!DictionaryFinder->LookUp(words))
        ShowNoteUntilNextAction(StatusBar1, 1,
                                QStringLiteral("В соннике нет «%1»").arg(Shown(words)));
}

void TForm1::StatisticsClick()
{
    // The diary is read afresh each time, here; the module only draws what it is given.
    const TIniFile &diary = *DiaryFile;
    LoadStatistics().ShowStatistics([&diary] {
        // Each thing seen most often by the dream book's word for it: "лодка", not "лодку".
        return stats::Compute(diary, stats::DateReader(ShortDateFormat(), QLocale()),
                              stats::kTopSeen, DictionaryForm);
    });
}

Draft TForm1::EditorState(const QString &date) const
{
    Draft d;
    d.Time = now();
    d.Date = date;
    d.When = ComboBox2->currentText();
    d.Feelings = Memo1->Text();
    d.Description = Memo2->Text();
    d.Seen = Memo3->Text();
    d.Interpretation = Memo4->Text();
    d.Degree = Edit2->text();
    return d;
}

bool TForm1::Unsaved(const Draft &d) const
{
    // Without a word in any of the four texts there is nothing a save would keep.
    if (d.Feelings.isEmpty() && d.Description.isEmpty() && d.Seen.isEmpty() &&
        d.Interpretation.isEmpty())
        return false;
    if (!DiaryFile->SectionExists(d.Date))
        return true;
    const auto saved = [&d](const QString &key) {
        return DiaryFile->ReadString(d.Date, key, QStringLiteral(" "));
    };
    return d.When != saved(entry::kWhen) ||
           asLines(d.Feelings) != asLines(saved(entry::kFeelings)) ||
           asLines(d.Description) != asLines(saved(entry::kDescription)) ||
           asLines(d.Seen) != asLines(saved(entry::kSeen)) ||
           asLines(d.Interpretation) != asLines(saved(entry::kInterpretation)) ||
           d.Degree != saved(entry::kLucidity);
}

void TForm1::KeepDraft()
{
    DraftUnkeptSince.invalidate();
    if (!Drafts)
        return;
    const Draft state = EditorState(ComboBox1->currentText());
    if (Unsaved(state))
        Drafts->Keep(state);
    else
        Drafts->EndPending();
}

bool TForm1::SetAsideUnsaved(const QString &date, bool say, bool ask)
{
    DraftTimer->stop();
    DraftUnkeptSince.invalidate();
    if (!Drafts)
        return true;
    const Draft state = EditorState(date);
    if (!Unsaved(state)) {
        Drafts->EndPending();
        return true;
    }
    if (!Drafts->SetAside(state))
        return !ask || MayLoseUnsaved(Drafts->FileName());
    if (say)
        ShowNoteFor(StatusBar1, 1, kUnsavedNote, kNoteShown);
    return true;
}

void TForm1::closeEvent(QCloseEvent *event)
{
    bool close = true;
    Guarded([&] { close = SetAsideUnsaved(ComboBox1->currentText(), false); });
    if (!close) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TForm1::UnsavedClick()
{
    // Made the first time it is asked for; what it lists is read afresh each time.
    ShowForm(
        DraftsWindow,
        [this] {
            auto *window = new TDraftsWindow(this);
            connect(window, &TDraftsWindow::Chosen, this,
                    [this](const Draft &d) { Guarded([&] { PutBack(d); }); });
            return window;
        },
        [this](TDraftsWindow &window) {
            window.SetDrafts(Drafts ? Drafts->Recent(now()) : QList<Draft>());
        });
}

void TForm1::PutBack(const Draft &d)
{
    if (!EditorState(ComboBox1->currentText()).SameText(d) &&
        !SetAsideUnsaved(ComboBox1->currentText(), false))
        return;
    ComboBox1->SetText(d.Date);
    ComboBox2->SetText(d.When);
    Memo1->SetText(d.Feelings);
    Memo2->SetText(d.Description);
    Memo3->SetText(d.Seen);
    Memo4->SetText(d.Interpretation);
    {
        // The slider shows a degree it can; the number's box keeps the degree as it was typed.
        const QSignalBlocker quiet(TrackBar1);
        bool number = false;
        const int degree = d.Degree.toInt(&number);
        TrackBar1->setValue(number ? degree : 0);
    }
    Edit2->setText(d.Degree);
    raise();
    activateWindow();
}

void TForm1::AnotherDreamClick()
{
    QStringList names;
    DiaryFile->ReadSections(names);
    const QString typed = ComboBox1->currentText();
    const QString next =
        NextDreamOfTheNight(typed.trimmed().isEmpty() ? DateToStr(Date()) : typed, names);
    if (!SetAsideUnsaved(typed))
        return;
    ClearEntry();
    ComboBox1->SetText(next);
}

void TForm1::ExportClick()
{
    ExportDiary(this, *DiaryFile);
}

void TForm1::PrintClick()
{
    // The entry as the editor shows it, saved or not: what is printed is what is seen.
    exporting::Entry shown{ComboBox1->currentText().trimmed(),
                           {},
                           ComboBox2->currentText(),
                           Memo1->Text(),
                           Memo2->Text(),
                           Memo3->Text(),
                           Memo4->Text(),
                           Edit2->text()};
    PrintDiary(this, *DiaryFile, shown);
}

void TForm1::BackupClick()
{
    BackUpDiary(this, DiaryFile->FileName());
}
