#pragma once

#include <QPageLayout>
#include <QString>
#include <QtPlugin>

#include <functional>

class QPagedPaintDevice;
class QWidget;

// Printing comes in a module of its own, velnora_printing.so, with Qt Print Support behind it:
// neither is loaded until the user first asks to print. Exports to PDF need neither.
class PrintingModule
{
public:
    virtual ~PrintingModule() = default;

    // Qt's print preview of the pages `paint` lays out, on pages of this size and margins, from
    // which the user prints; returns when the preview is closed.
    virtual void Preview(QWidget *parent, const QString &documentName, const QPageLayout &layout,
                         const std::function<void(QPagedPaintDevice &)> &paint) = 0;
};

#define PrintingModule_iid "org.example.velnora.PrintingModule/1"
Q_DECLARE_INTERFACE(PrintingModule, PrintingModule_iid)

// The module, linked into the program or else loaded the first time it is asked for, from where
// LoadModule (Modules.h) looks. Throws Exception saying why when it cannot be loaded; the next
// call tries again.
PrintingModule &LoadPrinting();
