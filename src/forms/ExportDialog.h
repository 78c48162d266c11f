#pragma once

#include "export/DiaryExport.h"
#include "ui_ExportDialog.h"

#include <QDialog>

class TIniFile;

// What to take out of the diary: the format, the entries (the whole diary by default, or those
// of a range of dates, or for printing the entry in the editor) and their order. The file is
// chosen after it, in Qt's own file dialog.
class TExportDialog : public QDialog, private Ui::TExportDialog
{
    Q_OBJECT
public:
    enum class Purpose { Export, Print };
    TExportDialog(Purpose purpose, QDate today, QWidget *parent = nullptr);

    exporting::Format Format() const;
    exporting::Selection Selection() const;
    // Printing only: the entry as the editor shows it rather than the diary's.
    bool EditorEntry() const;
};

// "Сон" / "Экспорт...": the dialog, the file, then the export with a progress dialog that can
// stop it; a stopped or failed export leaves nothing behind.
void ExportDiary(QWidget *parent, const TIniFile &diary);

// "Сон" / "Печать...": the dialog, then Qt's print preview, laid out as the PDF is.
void PrintDiary(QWidget *parent, const TIniFile &diary, const exporting::Entry &editorEntry);

// "Сон" / "Резервная копия...": a checked byte-for-byte copy of the diary file where the user
// chooses, "Save-YYYY-MM-DD.vnx" in the home folder by default.
void BackUpDiary(QWidget *parent, const QString &diaryPath);
