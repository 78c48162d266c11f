/*
 * Shows what the dream book says about the things seen in a dream. Interpret builds one HTML page:
 * a bold plain-text heading with the date, then the things seen. Next come each reading from
 * InterpretAll with its thing and entries, and last the things the book does not know. All of it
 * is escaped before it goes into markup.
 */
#include "InterpretationWindow.h"

#include "AppDreamBook.h"
#include "rtl/Forms.h"

// Set by the constructor and cleared by the destructor only while it still points at that window,
// so an older window's destruction never clears a newer one.
TInterpretationWindow *InterpretationWindow = nullptr;

TInterpretationWindow::TInterpretationWindow(QWidget *parent) : QWidget(parent)
{
    InterpretationWindow = this;
    setupUi(this);
    SetUpReadingWindow(this);
    // A reading of many things is long: the window opens at its designed size and may then be
    // made larger, or smaller down to a few lines, like any window of the desktop.
    setMinimumSize(240, 160);
    // Lifts any maximum the designed form sets, so the window can grow.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    CloseOnEscape(this);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
}

TInterpretationWindow::~TInterpretationWindow()
{
    if (InterpretationWindow == this)
        InterpretationWindow = nullptr;
}

void TInterpretationWindow::Interpret(const QString &date, const QString &seen)
{
    Label1->setTextFormat(Qt::PlainText); // a date is whatever was typed, markup included
    Label1->setText(QStringLiteral("Сон в ночь на ") + date);
    const dreambook::Book &book = DreamBook();
    // Every paragraph gets the 4 px bottom margin first; a style given after it, such as
    // "margin-bottom: 8px;", wins.
    const auto paragraph = [](const QString &html, const char *style = "") {
        return QStringLiteral("<p style=\"margin: 0 0 4px 0; %1\">%2</p>")
            .arg(QLatin1StringView(style), html);
    };

    QString html;
    // Simplified only for the empty test and the echo; InterpretAll gets the text as typed.
    const QString things = seen.simplified();
    if (things.isEmpty()) {
        html = paragraph(QStringLiteral("Виденное во сне не записано: толковать нечего."));
    } else {
        html = paragraph(QStringLiteral("<i>Виденное: %1</i>").arg(things.toHtmlEscaped()),
                         "margin-bottom: 8px;");
        const dreambook::Interpretation all = book.InterpretAll(seen);
        const QList<dreambook::Reading> &readings = all.readings;
        if (readings.isEmpty())
            html += paragraph(QStringLiteral("Ничего из виденного в соннике нет."));
        for (const dreambook::Reading &reading : readings) {
            html += paragraph(QStringLiteral("<b>%1</b>").arg(reading.thing.toHtmlEscaped()),
                              "margin-top: 6px;");
            for (const int i : reading.entries) {
                const QString text = book.EntryText(i);
                // The first headword-length characters of the entry's text are set in italics, the
                // rest plain.
                const qsizetype head = book.Entries().at(i).headword.size();
                html += paragraph(
                    QStringLiteral("<i>%1</i>%2")
                        .arg(text.left(head).toHtmlEscaped(), text.mid(head).toHtmlEscaped()),
                    "margin-left: 10px;");
            }
        }
        // Unknown things are listed only beside some readings; with none, the line above already
        // says nothing was found.
        if (!readings.isEmpty() && !all.unknown.isEmpty()) {
            html += paragraph(QStringLiteral("<b>Нет в соннике:</b> %1")
                                  .arg(all.unknown.join(QStringLiteral(", ")).toHtmlEscaped()),
                              "margin-top: 10px;");
        }
    }
    Memo1->setHtml(html);
}
