/*
 * The printing plug-in: Preview builds a high-resolution printer with the given layout and name,
 * and Qt's preview dialog asks the caller's paint function for pages.
 */
#include "PrintingModule.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

// The printing module's entry: Qt's plug-in loader makes one of these when the module is loaded.
class TPrintingPlugin : public QObject, public PrintingModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PrintingModule_iid)
    Q_INTERFACES(PrintingModule)
public:
    void Preview(QWidget *parent, const QString &documentName, const QPageLayout &layout,
                 const std::function<void(QPagedPaintDevice &)> &paint) override
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(layout);
        printer.setDocName(documentName);
        QPrintPreviewDialog preview(&printer, parent);
        preview.setObjectName(QStringLiteral("PrintPreview"));
        // Each page request from the preview calls paint on the printer.
        connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                [&paint](QPrinter *to) { paint(*to); });
        // Blocks until the preview closes, so the captured reference to paint stays valid.
        preview.exec();
    }
};

#include "PrintingPlugin.moc"
