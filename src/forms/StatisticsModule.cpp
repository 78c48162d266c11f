/*
 * Gets the statistics module through LoadModule, giving the module's library file name and the
 * message for when it cannot be loaded.
 */
#include "StatisticsModule.h"

#include "Modules.h"

StatisticsModule &LoadStatistics()
{
    return LoadModule<StatisticsModule>(QStringLiteral("velnora_statistics.so"),
                                        QStringLiteral("Статистика недоступна"));
}
