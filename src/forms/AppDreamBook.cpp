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

QString DictionaryForm(const QString &word)
{
    const QStringList stems = dreambook::StemsOf(word);
    if (stems.size() != 1)
        return word;
    const dreambook::Book &book = DreamBook();
    for (const int e : book.LookUp(word)) {
        const dreambook::Entry &entry = book.Entries()[e];
        if (entry.part == dreambook::Part::LunarDays || entry.stems != stems)
            continue;
        QString head = entry.headword;
        if (const qsizetype qualifier = head.indexOf(u'('); qualifier > 0)
            head = head.left(qualifier);
        head = head.trimmed();
        if (!head.isEmpty() && !head.contains(u' '))
            return head.toLower();
    }
    return word;
}
