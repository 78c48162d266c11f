#include "StatisticsModule.h"

#include "store/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace
{

const QString kFileName = QStringLiteral("velnora_statistics.so");

StatisticsModule *loaded = nullptr;

} // namespace

StatisticsModule &LoadStatistics()
{
    if (loaded)
        return *loaded;
    // Linked in, as the tests of the window do.
    for (QObject *instance : QPluginLoader::staticInstances()) {
        if (auto *module = qobject_cast<StatisticsModule *>(instance))
            return *(loaded = module);
    }
    QStringList folders = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(VELNORA_MODULE_DIR))};
    folders += QCoreApplication::libraryPaths();
    QString why = QStringLiteral("нет файла %1").arg(kFileName);
    for (const QString &folder : folders) {
        const QFileInfo file(QDir(folder).filePath(kFileName));
        if (!file.isFile())
            continue;
        QPluginLoader loader(file.absoluteFilePath());
        if (auto *module = qobject_cast<StatisticsModule *>(loader.instance()))
            return *(loaded = module); // stays loaded until the program ends
        why = loader.errorString();
        if (loader.isLoaded())
            loader.unload(); // not ours
    }
    throw Exception(QStringLiteral("Статистика недоступна: %1").arg(why));
}
