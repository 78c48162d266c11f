/*
 * Finds and loads a plug-in once per file name. Statically linked instances are tried first, then
 * the file in each folder in turn. The first instance isWanted accepts is cached in a static
 * table. When none is found, an exception is thrown with the reason for the last failure.
 */
#include "Modules.h"

#include "store/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPluginLoader>

QObject &LoadModule(const QString &fileName, const QString &unavailable,
                    const std::function<bool(QObject &)> &isWanted)
{
    static QHash<QString, QObject *> loaded;
    if (QObject *module = loaded.value(fileName))
        return *module;
    for (QObject *instance : QPluginLoader::staticInstances()) {
        if (instance && isWanted(*instance))
            return *(loaded[fileName] = instance);
    }
    QStringList folders = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(VELNORA_MODULE_DIR))};
    folders += QCoreApplication::libraryPaths();
    QString why = QStringLiteral("нет файла %1").arg(fileName);
    for (const QString &folder : folders) {
        const QFileInfo file(QDir(folder).filePath(fileName));
        if (!file.isFile())
            continue;
        QPluginLoader loader(file.absoluteFilePath());
        QObject *instance = loader.instance();
        if (instance && isWanted(*instance))
            return *(loaded[fileName] = instance); // stays loaded until the program ends
        // Each failed folder replaces the reason, so the thrown message tells of the last one
        // tried.
        why = instance ? QStringLiteral("%1 не тот модуль").arg(fileName) : loader.errorString();
        // A loaded file that isn't the wanted module is unloaded before the next folder.
        if (loader.isLoaded())
            loader.unload(); // not ours
    }
    throw Exception(QStringLiteral("%1: %2").arg(unavailable, why));
}
