#pragma once

#include "DiaryBytes.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// An entry as the program writes it, its six values given.
inline QString entryText(const QString &name, const QStringList &values)
{
    static const QStringList keys{QStringLiteral("Сон был"),   QStringLiteral("Ощущения"),
                                  QStringLiteral("Описание"),  QStringLiteral("Виденное"),
                                  QStringLiteral("Трактовка"), QStringLiteral("Степень ОС")};
    QString text = u'[' + name + QStringLiteral("]\r\n");
    for (qsizetype i = 0; i < keys.size(); ++i)
        text += keys[i] + u'=' + values.value(i) + QStringLiteral("\r\n");
    return text;
}

// An entry whose description names it, so that it can be told apart once exported.
inline QString namedEntry(const QString &name)
{
    return entryText(name,
                     {QStringLiteral("Поздно ночью"), QString(), QStringLiteral("Сон от ") + name,
                      QString(), QString(), QStringLiteral("5")});
}

inline QString diaryOf(const QStringList &names)
{
    QString text;
    for (const QString &name : names)
        text += namedEntry(name);
    return text;
}

// A folder of the test's own with a diary in it.
struct DiaryFolder {
    explicit DiaryFolder(const QByteArray &bytes = {})
    {
        if (!bytes.isNull())
            writeBytes(diary(), bytes);
    }
    QString diary() const { return dir.filePath(QStringLiteral("Save.vnx")); }
    QString path(const QString &name) const { return dir.filePath(name); }
    QStringList files() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    QTemporaryDir dir;
};
