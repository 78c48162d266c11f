#pragma once

#include <QApplication>
#include <QPointer>

#include <exception>
#include <functional>

// The application object: its title, its windows and the one place where a failed handler is
// reported.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    // Font, style and icon shared by every window.
    void Initialize();

    QString Title() const { return m_title; }
    void SetTitle(const QString &title);

    // The running program's full path; the diary lives beside it.
    QString ExeName() const;
    void SetExeName(const QString &exeName) { m_exeName = exeName; }

    // Creates a window and keeps it until the program ends. The first one created is the main
    // window: closing it ends the program, whatever else is open.
    template <typename Form> void CreateForm(Form *&variable)
    {
        variable = new Form();
        adopt(variable);
    }
    QWidget *MainForm() const { return m_mainForm; }

    int Run();

    // The default error report: a box with the title as caption, an error icon and OK, whose text
    // is the message with a full stop added when it ends in a character that sorts after ".".
    void ShowException(const QString &message);
    static QString ReportText(const QString &message);

private:
    void adopt(QWidget *form);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QString m_title;
    QString m_exeName;
    QPointer<QWidget> m_mainForm;
    QList<QWidget *> m_forms;
};

extern TApplication *Application;

// Makes a window: a child window of its owner, gone with it, or with no owner one of the
// application's, kept until the program ends.
template <typename Form> Form *MakeForm(QWidget *owner = nullptr)
{
    if (owner)
        return new Form(owner);
    Form *form = nullptr;
    Application->CreateForm(form);
    return form;
}

// Shows a window, raised and active.
void BringToFront(QWidget *window);

// Escape, pressed anywhere in the window and not taken by the control that has the keyboard,
// closes the window as its close box does.
void CloseOnEscape(QWidget *window);

// The first of `faces` installed on this machine, or an empty string when none is. Text is given
// that one face rather than the whole list: for a list, Qt asks fontconfig at once for the
// fallbacks of every face it loads, which costs each start about a millisecond before its window,
// where for one face it asks only if a character turns out to be missing from it.
QString FirstInstalledFace(const QStringList &faces);

// Puts a window in the middle of its screen's free area.
void CentreOnScreen(QWidget *window);

// Makes a window one to read beside the main one: a title bar with the close box only, the size
// it was designed at, the middle of the screen.
void SetUpReadingWindow(QWidget *window);

// Runs `work` once, as soon as the window is first on screen, under Guarded. What the user does
// not need at the first glance is done there, so that it does not hold the window back.
void WhenOnScreen(QWidget *window, std::function<void()> work);

// Shows the window kept in `form`, making it with `make` the first time it is asked for; a
// window already open comes to the front, never a second one. `fill` puts in what it is to show
// each time before it shows. When filling fails the window is hidden, since what it showed no
// longer stands, and the failure goes on to the handler that asked.
template <typename Form, typename Make, typename Fill>
Form &ShowForm(Form *&form, Make &&make, Fill &&fill)
{
    if (!form)
        form = make();
    try {
        fill(*form);
    } catch (...) {
        form->hide();
        throw;
    }
    BringToFront(form);
    return *form;
}

// The same for a window that shows what it holds: made the first time with the application
// (kept until the program ends), or given its owner, with whom it lives and goes.
template <typename Form> Form &ShowForm(Form *&form, QWidget *owner = nullptr)
{
    return ShowForm(
        form, [owner] { return MakeForm<Form>(owner); }, [](Form &) {});
}

// Runs one event handler to its end. A failure that leaves it, of whatever kind, goes to the
// default error report; the handler's remaining steps are skipped and the program carries on.
void Guarded(const std::function<void()> &handler);

// Connects a signal to a handler of the form, run under Guarded.
template <typename Sender, typename Signal, typename Form>
void Bind(Sender *sender, Signal signal, Form *form, void (Form::*handler)())
{
    QObject::connect(sender, signal, form,
                     [form, handler] { Guarded([&] { (form->*handler)(); }); });
}
