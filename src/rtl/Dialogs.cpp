/*
 * Shows the program's two plain message boxes: a note with OK under the application's title, and a
 * Yes/No question that answers mrYes or mrNo.
 */
#include "Dialogs.h"

#include "Forms.h"

#include <QMessageBox>
#include <QPushButton>

void ShowMessage(const QString &message)
{
    QMessageBox box(QMessageBox::NoIcon, Application->Title(), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    // The button's text is the program's own, not Qt's translation of it.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

TModalResult MessageDlgConfirm(const QString &message)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), message,
                    QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // Escape presses No, so anything other than a click on Yes answers mrNo.
    return box.clickedButton() == yes ? mrYes : mrNo;
}
