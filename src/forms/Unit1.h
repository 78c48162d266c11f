#pragma once

#include "store/Drafts.h"
#include "ui_Unit1.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <memory>

class QTimer;
namespace search
{
struct Snippet;
}
class TDictionaryFinder;
class TDraftsWindow;
class TIniFile;
class TSearchWindow;

// The main window: the entry editor on the left, the dream dictionary on the right (out of
// sight until asked for), the status bar along the bottom.
class TForm1 : public QMainWindow, private Ui::TForm1
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The window's outer width, frame included, as the window's sizes are given: 255 narrow
    // (editor only), 521 wide (editor and dictionary).
    int Width() const;
    void SetWidth(int width);

    // Opens the entry of this date in the editor as picking it from the date list does: the list
    // is refilled as when it opens, the date is picked and the entry loads. A date no longer in
    // the diary opens nothing.
    void PickDate(const QString &date);

public slots:
    void FormCreate();
    void FormResize();
    void ComboBox1Click();
    void ComboBox1DropDown();
    void TrackBar1Change();
    void Timer1Timer();
    void N2Click();
    void N3Click();
    void N4Click();
    void N6Click();
    void N8Click();
    void N9Click();
    void N10Click();
    void FindClick();
    void StatisticsClick();
    void InterpretClick();
    void UnsavedClick();
    void AnotherDreamClick();
    void ExportClick();
    void PrintClick();
    void BackupClick();

    // Unfolds the dictionary and goes to the entry about the words, or says in the status bar
    // that the book does not know them.
    void LookUpInDreamBook(const QString &words);

    // Puts a draft back into the editor exactly as it was, its date text included, unsaved; what
    // the editor held unsaved is set aside first.
    void PutBack(const Draft &draft);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // What the editor holds, as if typed under this date text.
    Draft EditorState(const QString &date) const;
    // Whether the state holds text that differs from what is saved under its date (from a blank
    // entry, for a date not in the diary).
    bool Unsaved(const Draft &state) const;
    // After a pause in typing: keeps what is unsaved as the pending draft, or ends it.
    void KeepDraft();
    // Before the editor's text is replaced: sets aside what is unsaved, as written under this date
    // text, and says so in the status bar. When it cannot be set aside, asks the user whether to
    // go on all the same (unless told not to ask); returns false when the text is to stay.
    bool SetAsideUnsaved(const QString &date, bool say = true, bool ask = true);
    // Puts the caret on the word a search found in the entry just opened, selected and in view.
    void ShowFound(const QString &date, const search::Snippet &found);

    friend void ClearEntry();
    friend void LoadEntry();
    friend void ReadDates();

    QTimer *Timer1 = nullptr;
    TDictionaryFinder *DictionaryFinder = nullptr;
    bool m_openingByF10 = false;
    TSearchWindow *SearchWindow = nullptr; // made the first time it is asked for
    std::unique_ptr<TDraftFile> Drafts;
    QTimer *DraftTimer = nullptr;
    QElapsedTimer DraftUnkeptSince;        // since the first change not yet kept as a draft
    TDraftsWindow *DraftsWindow = nullptr; // made the first time it is asked for
};

extern TForm1 *Form1;
extern TIniFile *DiaryFile;

// Blanks the editor for a new entry dated today; writes nothing.
void ClearEntry();
// Shows the entry named in the date box, or a blank one dated today when there is none.
void LoadEntry();
// Refills the date list from the diary file, keeping the text in the box.
void ReadDates();
