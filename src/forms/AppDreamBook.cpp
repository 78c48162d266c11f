/*
 * Reads the bundled dictionary resource as UTF-8, empty if it won't open, and indexes it once on
 * first use.
 */
#include "AppDreamBook.h"

#include <QFile>

QString DreamBookText()
{
    QFile file(QStringLiteral(":/velnora/dictionary.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const dreambook::Book &DreamBook()
{
    static const dreambook::Book book(DreamBookText());
    return book;
}
