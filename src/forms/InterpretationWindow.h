#pragma once

#include "ui_InterpretationWindow.h"

#include <QWidget>

// What the dream book says about the things seen in a dream: each thing of the entry's
// "Виденное" that the book knows, with its entries from every part of the book. It only reads;
// the user's own interpretation is theirs to write. Closing the window only hides it.
class TInterpretationWindow : public QWidget, private Ui::TInterpretationWindow
{
    Q_OBJECT
public:
    explicit TInterpretationWindow(QWidget *parent = nullptr);
    ~TInterpretationWindow() override;

    // Fills the window for the dream of that night with those things seen.
    void Interpret(const QString &date, const QString &seen);
};

extern TInterpretationWindow *InterpretationWindow;
