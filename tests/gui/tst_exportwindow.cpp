/*
 * Tests the export, print and backup commands at the end of menu N1 by answering each modal window
 * they open in turn. ModalSteps polls every 10 ms for a new modal widget and hands it to its next
 * step. exportDialog, fileDialog and messageBox build those steps. kDiary seeds each test with
 * three entries: one dated, one undated, and one holding markup with an escaped emoji. A test
 * triggers the action, waits until every step has run, then checks the written file or the message
 * reported.
 */
#include "GuiTest.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRadioButton>

#include <functional>

namespace
{

// Answers the modal windows that a command opens one after another: each step waits for the
// next modal window, does what the user would in it, and closes it.
class ModalSteps : public QObject
{
public:
    using Step = std::function<void(QWidget *modal)>;
    // The timer starts at once, so the steps have to exist before the command that opens the first
    // window is triggered.
    explicit ModalSteps(QList<Step> steps) : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalSteps::poll);
        m_timer.start(10);
    }
    bool done() const { return m_next == m_steps.size(); }
    QStringList seen; // the class and title of each modal window met

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // The window a step already handled is skipped, so each step runs once even while its
        // window is still closing.
        if (!modal || !modal->isVisible() || modal == m_last || done())
            return;
        m_last = modal;
        seen << QString::fromLatin1(modal->metaObject()->className()) + u' ' + modal->windowTitle();
        m_steps[m_next++](modal);
    }

    QList<Step> m_steps;
    qsizetype m_next = 0;
    // A QPointer turns null when its window is destroyed, so a new window at the same address is
    // not taken for the old one.
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

// The export dialog answered: a format and an order chosen, then its button pressed.
ModalSteps::Step exportDialog(int format, int order)
{
    // Captured by value, so the step still holds the indices when it runs later from the timer.
    return [=](QWidget *modal) {
        modal->findChild<QComboBox *>("FormatBox")->setCurrentIndex(format);
        modal->findChild<QComboBox *>("OrderBox")->setCurrentIndex(order);
        QTest::mouseClick(
            modal->findChild<QDialogButtonBox *>("Buttons")->button(QDialogButtonBox::Ok),
            Qt::LeftButton);
    };
}

// Qt's file dialog given a path, as typed into its name box.
ModalSteps::Step fileDialog(const QString &path)
{
    return [=](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // The dialog is answered by typing into its file name box and pressing Return, as a user
        // would.
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    };
}

ModalSteps::Step messageBox(SeenBox &box)
{
    // Captures the SeenBox by reference, so the box must outlive the steps; the tests declare it
    // before their ModalSteps.
    return [&box](QWidget *modal) {
        auto *b = qobject_cast<QMessageBox *>(modal);
        QVERIFY(b);
        box.title = b->windowTitle();
        box.text = b->text();
        box.icon = b->icon();
        b->accept();
    };
}

const QByteArray kDiary =
    cp1251(entryText("07.02.2025", "Поздно ночью", "Первый сон", "5") +
           entryText("сон без даты", "Поздно ночью", "Безымянный", "1") +
           entryText("01.01.2025", "Поздно ночью", "Новогодний <b>сон</b> & 🌙", "3")
               .replace("🌙", "\\u{1F319}"));

} // namespace

// Printing linked in, where the program loads it as a module.
Q_IMPORT_PLUGIN(TPrintingPlugin)

class TestExportWindow : public QObject
{
    Q_OBJECT
private slots:
    void menuHasTheCommandsAtTheEnd();
    void exportThroughTheDialogs();
    void failedExportIsReported();
    void backupThroughTheMenu();
    void printPreviewOfTheEntryInTheEditor();
};

void TestExportWindow::menuHasTheCommandsAtTheEnd()
{
    FormFixture f(kDiary);
    f.open();
    QStringList captions;
    for (QAction *a : f.child<QMenu>("N1")->actions())
        captions << a->text();
    // The last three items of the menu must be these commands, while the first item is still
    // "Новый".
    QCOMPARE(captions.mid(captions.size() - 3),
             (QStringList{"Экспорт...", "Печать...", "Резервная копия..."}));
    QCOMPARE(captions.first(), QStringLiteral("Новый"));
}

void TestExportWindow::exportThroughTheDialogs()
{
    FormFixture f(kDiary);
    f.open();
    const QString path = f.dir.filePath("сны"); // the format's ending is added
    // Format index 2 writes a .txt file, and order index 1 lists the oldest entry first and the
    // undated one last, as the checks below require.
    ModalSteps steps({exportDialog(2, 1), fileDialog(path)});
    f.trigger("ExportAction");
    QTRY_VERIFY(steps.done());
    QTRY_VERIFY(QFile::exists(path + ".txt"));
    const QString text = QString::fromUtf8(readBytes(path + ".txt"));
    // Oldest first, the undated entry last, the texts as typed.
    QVERIFY2(text.indexOf("Новогодний <b>сон</b> & \U0001F319") < text.indexOf("Первый сон") &&
                 text.indexOf("Первый сон") < text.indexOf("Безымянный"),
             qPrintable(text));
    // Exporting only reads the diary; its bytes are unchanged.
    QCOMPARE(f.diaryBytes(), kDiary);
}

void TestExportWindow::failedExportIsReported()
{
    FormFixture f(kDiary);
    f.open();
    // The folder does not exist, so the export cannot write its file.
    const QString path = f.dir.filePath("нет такой папки/сны.html");
    SeenBox box;
    ModalSteps steps({exportDialog(0, 0), fileDialog(path), messageBox(box)});
    f.trigger("ExportAction");
    QTRY_VERIFY(steps.done());
    QCOMPARE(box.title, QStringLiteral("Velnora"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text, QStringLiteral("Unable to write to %1.").arg(path));
    // The failed export leaves neither a file nor a folder behind.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"Save.vnx"});
}

void TestExportWindow::backupThroughTheMenu()
{
    FormFixture f(kDiary);
    f.open();
    QTemporaryDir elsewhere;
    // The copy goes to another temporary folder, so it cannot be confused with the diary itself.
    const QString copy = elsewhere.filePath("Save-2026-12-11.vnx");
    SeenBox box;
    ModalSteps steps({fileDialog(copy), messageBox(box)});
    f.trigger("BackupAction");
    QTRY_VERIFY(steps.done());
    QVERIFY2(box.text.contains(copy), qPrintable(box.text));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    // The backup is a byte-for-byte copy of the diary.
    QCOMPARE(readBytes(copy), kDiary);
}

void TestExportWindow::printPreviewOfTheEntryInTheEditor()
{
    FormFixture f(kDiary);
    f.open();
    f.memo(2)->setPlainText("Несохранённый сон"); // printed as shown, saved or not
    int pages = 0;
    ModalSteps steps(
        {[](QWidget *modal) {
             // The print dialog offers the entry in the editor by default.
             QVERIFY(modal->findChild<QRadioButton *>("EditorEntryButton")->isChecked());
             QTest::mouseClick(
                 modal->findChild<QDialogButtonBox *>("Buttons")->button(QDialogButtonBox::Ok),
                 Qt::LeftButton);
         },
         [&pages](QWidget *modal) {
             auto *preview = qobject_cast<QPrintPreviewDialog *>(modal);
             QVERIFY(preview);
             auto *widget = preview->findChild<QPrintPreviewWidget *>();
             // The preview lays out its pages after it shows, so their count is polled.
             QTRY_VERIFY(widget->pageCount() > 0);
             pages = widget->pageCount();
             preview->reject();
         }});
    f.trigger("PrintAction");
    QTRY_VERIFY(steps.done());
    QTRY_COMPARE(pages, 1);
    // Closing the preview leaves no modal window behind.
    QVERIFY(!QApplication::activeModalWidget());
}

VELNORA_GUI_TEST_MAIN(TestExportWindow)
#include "tst_exportwindow.moc"
