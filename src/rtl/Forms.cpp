#include "Forms.h"

#include "store/Exception.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <QWindow>

#include <new>

TApplication *Application = nullptr;

namespace
{

// Waits for a window's first expose: the moment it is on screen.
class OnScreen : public QObject
{
public:
    OnScreen(QWidget *window, std::function<void()> work)
        : QObject(window), m_window(window), m_work(std::move(work))
    {
        if (window->windowHandle() && window->windowHandle()->isExposed()) {
            fire();
            return;
        }
        window->installEventFilter(this);
        if (window->windowHandle())
            window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QWindow *handle = m_window->windowHandle();
        if (watched == m_window && event->type() == QEvent::Show && handle)
            handle->installEventFilter(this); // the native window exists from the first show on
        else if (watched == handle && event->type() == QEvent::Expose && handle->isExposed())
            fire();
        return false;
    }

private:
    void fire()
    {
        m_window->removeEventFilter(this);
        if (QWindow *handle = m_window->windowHandle())
            handle->removeEventFilter(this);
        // After the expose has been handled: the window paints first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Guarded(m_work);
                deleteLater();
            },
            Qt::QueuedConnection);
    }

    QWidget *m_window;
    std::function<void()> m_work;
};

// Closes its window on a plain Escape that reached the window: no control in it took the key.
class EscapeCloses : public QObject
{
public:
    explicit EscapeCloses(QWidget *window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        m_window->close();
        return true;
    }

private:
    QWidget *m_window;
};

} // namespace

void BringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

void CloseOnEscape(QWidget *window)
{
    new EscapeCloses(window);
}

QString FirstInstalledFace(const QStringList &faces)
{
    // Looked for among the installed families by name, without asking fontconfig what each name
    // stands for (which QFontDatabase::hasFamily does, at a cost to every start). A family that
    // more than one foundry makes is listed once for each, the foundry in brackets after it.
    const QStringList installed = QFontDatabase::families();
    for (const QString &face : faces) {
        for (const QString &family : installed) {
            if (family.startsWith(face, Qt::CaseInsensitive) &&
                (family.size() == face.size() ||
                 QStringView(family).sliced(face.size()).startsWith(u" [")))
                return face;
        }
    }
    return QString();
}

void CentreOnScreen(QWidget *window)
{
    if (const QScreen *screen = window->screen())
        window->move(screen->availableGeometry().center() -
                     QPoint(window->width() / 2, window->height() / 2));
}

void SetUpReadingWindow(QWidget *window)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window->setFixedSize(window->size());
    CentreOnScreen(window);
}

void WhenOnScreen(QWidget *window, std::function<void()> work)
{
    new OnScreen(window, std::move(work));
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    Application = this;
    // Closing the main window ends the program even while a reading window is open.
    setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication()
{
    qDeleteAll(m_forms);
    Application = nullptr;
}

void TApplication::Initialize()
{
    // The windows are laid out in pixels for a small sans face with Arial's metrics; these
    // faces all carry Cyrillic.
    QFont font;
    const QString face =
        FirstInstalledFace({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                            QStringLiteral("PT Sans"), QStringLiteral("DejaVu Sans")});
    if (!face.isEmpty())
        font.setFamily(face);
    font.setPixelSize(11);
    setFont(font);

    // Qt's own texts (the editing menus, standard dialogs and buttons) in Russian, like the rest
    // of the program, whatever language the desktop speaks. Without Debian's translation they
    // stay English; the program works the same.
    auto *qtTexts = new QTranslator(this);
    if (qtTexts->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
    else
        delete qtTexts;
}

void TApplication::SetTitle(const QString &title)
{
    m_title = title;
    setApplicationDisplayName(QString()); // window captions stay exactly as designed
    setApplicationName(title);
}

QString TApplication::ExeName() const
{
    return m_exeName.isEmpty() ? applicationFilePath() : m_exeName;
}

void TApplication::adopt(QWidget *form)
{
    m_forms.append(form);
    if (!m_mainForm) {
        m_mainForm = form;
        form->installEventFilter(this);
        // Decoding pictures is the slowest part of showing a window: the icon follows at once
        // after the window is up. The sizes are those a title bar and a task switcher ask for;
        // the desktop's menu takes larger ones from the installed icon theme.
        WhenOnScreen(form, [this] {
            QIcon icon;
            for (const int size : {16, 32, 48})
                icon.addFile(QStringLiteral(":/velnora/icons/velnora-%1.png").arg(size),
                             QSize(size, size));
            setWindowIcon(icon);
        });
        form->show(); // the main window shows once created; the others wait to be asked for
    }
}

bool TApplication::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainForm && event->type() == QEvent::Close)
        QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
    return QApplication::eventFilter(watched, event);
}

int TApplication::Run()
{
    return exec();
}

QString TApplication::ReportText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + u'.';
    return message;
}

void TApplication::ShowException(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, m_title, ReportText(message), QMessageBox::Ok,
                    activeWindow());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK")); // not Qt's translation of it
    box.exec();
}

void Guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const Exception &e) {
        Application->ShowException(e.Message());
    } catch (const std::bad_alloc &) {
        Application->ShowException(QStringLiteral("Out of memory"));
    } catch (const std::exception &e) {
        Application->ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        // Something thrown that carries no message; still the program must carry on.
        Application->ShowException(QStringLiteral("An unexpected error stopped the command"));
    }
}
