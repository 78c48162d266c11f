#pragma once

#include "store/Drafts.h"
#include "ui_DraftsWindow.h"

#include <QWidget>

// The text the editor held and lost before it was saved, newest first: when it was set aside,
// the date it was written under and its first words. Choosing one (Enter, a double-click or
// "Вернуть") hands it back for the editor and closes the window; Escape closes it.
class TDraftsWindow : public QWidget, private Ui::TDraftsWindow
{
    Q_OBJECT
public:
    explicit TDraftsWindow(QWidget *parent = nullptr);

    void SetDrafts(const QList<Draft> &drafts);

    // A draft's line in the list: its time in the user's formats, its date, its first words.
    static QString Line(const Draft &draft);

signals:
    void Chosen(const Draft &draft);

private:
    void choose();

    QList<Draft> m_drafts;
};
