/*
 * Runs export, printing and backup from the "Сон" menu. TExportDialog gathers the format,
 * selection and order. ExportDiary then asks for a file and streams the chosen entries through a
 * PDF or text writer into WriteFile, under a progress dialog that can be cancelled. PrintDiary
 * collects the entries and hands a painting callback to the printing module's preview, and
 * BackUpDiary copies the diary file.
 */
#include "ExportDialog.h"

#include "PrintingModule.h"
#include "export/Backup.h"
#include "export/DiaryPages.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include "stats/DiaryStats.h"
#include "store/IniFile.h"

#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>
#include <QPushButton>

namespace
{

// In the order of FormatBox's items; Format() indexes this by the box's current index.
constexpr exporting::Format kFormats[] = {exporting::Format::Html, exporting::Format::Pdf,
                                          exporting::Format::Text, exporting::Format::Markdown};

QString filterOf(exporting::Format format)
{
    switch (format) {
    case exporting::Format::Html:
        return QStringLiteral("Веб-страница (*.html *.htm)");
    case exporting::Format::Pdf:
        return QStringLiteral("PDF (*.pdf)");
    case exporting::Format::Text:
        return QStringLiteral("Простой текст (*.txt)");
    case exporting::Format::Markdown:
        return QStringLiteral("Markdown (*.md)");
    }
    return {};
}

// Qt's own file dialog, so that it looks and speaks as the program's other windows do; empty
// when the user cancels.
QString chooseFile(QWidget *parent, const QString &caption, const QString &suggested,
                   const QString &filter, const QString &suffix)
{
    QFileDialog dialog(parent, caption, suggested, filter);
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets this suffix.
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

stats::DateReader editorDates()
{
    // Diary dates are read in the same short format the date edits display, with the user's
    // locale.
    return stats::DateReader(ShortDateFormat(), QLocale());
}

} // namespace

TExportDialog::TExportDialog(Purpose purpose, QDate today, QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const QString format = ShortDateFormat();
    for (QDateEdit *edit : {FromEdit, ToEdit})
        edit->setDisplayFormat(format);
    // The range starts as the month up to today.
    FromEdit->setDate(today.addMonths(-1));
    ToEdit->setDate(today);
    const auto rangeChosen = [this] {
        FromEdit->setEnabled(RangeButton->isChecked());
        ToEdit->setEnabled(RangeButton->isChecked());
    };
    connect(RangeButton, &QRadioButton::toggled, this, rangeChosen);
    // Called once so the edits start enabled or disabled to match the radio buttons.
    rangeChosen();
    // Choosing a date is choosing a range.
    for (QDateEdit *edit : {FromEdit, ToEdit})
        connect(edit, &QDateEdit::dateChanged, this, [this] { RangeButton->setChecked(true); });
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (purpose == Purpose::Print) {
        setWindowTitle(QStringLiteral("Печать"));
        FormatLabel->hide();
        FormatBox->hide();
        // Printing starts with the editor's entry chosen; the format box is hidden, as a print
        // preview has no format to choose.
        EditorEntryButton->setChecked(true);
        Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Просмотр и печать..."));
    } else {
        // Exports always come from the diary, so the editor-entry choice is hidden.
        EditorEntryButton->hide();
        Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Выбрать файл..."));
    }
    Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    adjustSize();
    // Fixed at the size the shown and hidden rows leave.
    setFixedSize(sizeHint());
}

exporting::Format TExportDialog::Format() const
{
    // An index outside 0..3, such as -1 with nothing chosen, is clamped: -1 gives Html.
    return kFormats[std::clamp(FormatBox->currentIndex(), 0, 3)];
}

exporting::Selection TExportDialog::Selection() const
{
    exporting::Selection selection;
    // Item 1 is oldest first; any other index gives newest first.
    selection.order = OrderBox->currentIndex() == 1 ? exporting::Order::OldestFirst
                                                    : exporting::Order::NewestFirst;
    if (RangeButton->isChecked()) {
        // The dates are put in order, so From 10 May and To 1 May give 1 to 10 May; with the range
        // unchecked, from and to stay as Selection leaves them.
        selection.from = std::min(FromEdit->date(), ToEdit->date());
        selection.to = std::max(FromEdit->date(), ToEdit->date());
    }
    return selection;
}

bool TExportDialog::EditorEntry() const
{
    return EditorEntryButton->isVisible() && EditorEntryButton->isChecked();
}

void ExportDiary(QWidget *parent, const TIniFile &diary)
{
    TExportDialog dialog(TExportDialog::Purpose::Export, Date(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const exporting::Format format = dialog.Format();
    const exporting::Selection selection = dialog.Selection();
    const QString suffix = exporting::FormatName(format);
    const QString path = chooseFile(parent, QStringLiteral("Экспорт дневника"),
                                    QDir::home().filePath(QStringLiteral("Дневник сна.") + suffix),
                                    filterOf(format), suffix);
    if (path.isEmpty())
        return;

    // The heading is made from a count Export supplies, so it is passed as a function.
    const auto heading = [&](qsizetype entries) {
        return exporting::MakeHeading(entries, selection, ShortDateFormat(), QLocale());
    };
    // The range 0..1 lasts only until the first report sets the real total.
    QProgressDialog progress(QStringLiteral("Экспорт дневника..."), QStringLiteral("Отмена"), 0, 1,
                             parent);
    progress.setObjectName(QStringLiteral("ExportProgress"));
    progress.setWindowTitle(QStringLiteral("Экспорт"));
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only when the export runs longer than 400 ms.
    progress.setMinimumDuration(400);
    // Each report moves the bar and answers whether to go on: false once Отмена has been pressed.
    const exporting::Progress told = [&progress](qsizetype done, qsizetype total) {
        progress.setMaximum(int(total));
        progress.setValue(int(done));
        return !progress.wasCanceled();
    };
    // Each entry is written as soon as it is read: a diary of many years is never held twice.
    exporting::WriteFile(path, diary.FileName(), [&](QIODevice &out) {
        // PDF has its own writer; HTML, text and Markdown share the text writer.
        const std::unique_ptr<exporting::Writer> writer = format == exporting::Format::Pdf
                                                              ? exporting::PdfWriter(out)
                                                              : exporting::TextWriter(out, format);
        return exporting::Export(*writer, diary, editorDates(), selection, heading, told);
    });
}

void PrintDiary(QWidget *parent, const TIniFile &diary, const exporting::Entry &editorEntry)
{
    // Asked for before the dialog, so that a missing module is said before the user has chosen.
    PrintingModule &printing = LoadPrinting();
    TExportDialog dialog(TExportDialog::Purpose::Print, Date(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const exporting::Selection selection = dialog.Selection();
    // Either the editor's entry alone or the diary's entries chosen by the dialog.
    const QList<exporting::Entry> entries =
        dialog.EditorEntry() ? QList<exporting::Entry>{editorEntry}
                             : exporting::Choose(diary, editorDates(), selection);
    const exporting::Heading heading = exporting::MakeHeading(
        entries.size(), dialog.EditorEntry() ? exporting::Selection{} : selection,
        ShortDateFormat(), QLocale());
    // A4 portrait with 18 mm left and right, 15 mm top and 10 mm bottom.
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 15, 18, 10),
                         QPageLayout::Millimeter);
    // entries and heading are captured by reference; Preview returns only when the preview closes,
    // so they outlive every call of the painter.
    printing.Preview(parent, heading.title, a4,
                     [&](QPagedPaintDevice &to) { exporting::PaintPages(to, heading, entries); });
}

void BackUpDiary(QWidget *parent, const QString &diaryPath)
{
    const QString path = chooseFile(parent, QStringLiteral("Резервная копия дневника"),
                                    QDir::home().filePath(exporting::BackupFileName(Date())),
                                    QStringLiteral("Дневник (*.vnx)"), QStringLiteral("vnx"));
    if (path.isEmpty())
        return;
    // If Backup throws, the message below is never shown.
    exporting::Backup(diaryPath, path);
    ShowMessage(QStringLiteral("Копия дневника записана и проверена: %1").arg(path));
}
