#pragma once

#include "ui_Unit5.h"

#include <QWidget>

// What the dream book says about the things seen in a dream: each thing of the entry's
// "Виденное" that the book knows, with its entries from every part of the book. It only reads;
// the user's own interpretation is theirs to write. Closing the window only hides it.
class TForm5 : public QWidget, private Ui::TForm5
{
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);
    ~TForm5() override;

    // Fills the window for the dream of that night with those things seen.
    void Interpret(const QString &date, const QString &seen);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

extern TForm5 *Form5;
