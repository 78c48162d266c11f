/*
 * Loads velnora_printing.so through LoadModule, accepting only an instance that implements
 * PrintingModule.
 */
#include "PrintingModule.h"

#include "Modules.h"

PrintingModule &LoadPrinting()
{
    return LoadModule<PrintingModule>(QStringLiteral("velnora_printing.so"),
                                      QStringLiteral("Печать недоступна"));
}
