#pragma once

#include "ui_SearchWindow.h"

#include <QWidget>

#include <functional>
#include <memory>

class QFileSystemWatcher;
class TFoundEntries;
class TIniFile;

namespace search
{
class DiaryIndex;
struct Snippet;
} // namespace search

// The search through the diary: words typed in the line edit, the entries that hold all of them
// listed below as the user types, each opened in the editor by Enter or a double-click. Made the
// first time it is asked for and shown again after that; closing it only hides it.
class TSearchWindow : public QWidget, private Ui::TSearchWindow
{
    Q_OBJECT
public:
    // Opens an entry the user chose: its date, and where the first word found stands in it
    // (the snippet's field and first span), so that the editor can show it.
    using OpenEntry = std::function<void(const QString &date, const search::Snippet &found)>;

    // Searches that diary, which must outlive the window, and hands an entry the user opens to
    // `openEntry`.
    TSearchWindow(const TIniFile &diary, OpenEntry openEntry, QWidget *parent = nullptr);
    ~TSearchWindow() override;

public slots:
    void FormShow();
    void Edit1Change();
    void ResultsViewDblClick();
    void DiaryChange();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(const QString &fileName);
    // Reads the diary again if it changed (or another diary is open) and searches anew; true
    // when the results may have changed.
    bool refresh();
    void find();
    void openCurrent();
    void fitDateColumn(); // wide enough for the longest date found

    const TIniFile &m_diary;
    OpenEntry m_openEntry;
    std::unique_ptr<search::DiaryIndex> m_index;
    bool m_unreadable = false; // the diary is there but could not be read at the last look
    TFoundEntries *m_found = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
};
