#pragma once

#include "ui_Unit4.h"

#include <QWidget>

#include <memory>

class QFileSystemWatcher;
class TFoundEntries;

namespace search
{
class DiaryIndex;
}

// The search through the diary: words typed in the line edit, the entries that hold all of them
// listed below as the user types, each opened in the editor by Enter or a double-click. Made the
// first time it is asked for and shown again after that; closing it only hides it.
class TForm4 : public QWidget, private Ui::TForm4
{
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);
    ~TForm4() override;

public slots:
    void FormShow();
    void Edit1Change();
    void ListView1DblClick();
    void DiaryChange();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(const QString &fileName);
    // Reads the diary again if it changed (or another diary is open) and searches anew; true
    // when the results may have changed.
    bool refresh();
    void find();
    void openCurrent();

    std::unique_ptr<search::DiaryIndex> m_index;
    bool m_unreadable = false; // the diary is there but could not be read at the last look
    TFoundEntries *m_found = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
};

extern TForm4 *Form4;
