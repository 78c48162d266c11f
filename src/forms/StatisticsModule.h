#pragma once

#include "stats/DiaryStats.h"

#include <QtPlugin>

#include <functional>

// The statistics window comes in a module of its own, velnora_statistics.so, with Qt Charts
// behind it: neither is loaded until the user first asks for the statistics, so that they cost
// nothing at the start of the program.
class StatisticsModule
{
public:
    virtual ~StatisticsModule() = default;

    // Shows the statistics window with the figures `compute` gives, made the first time and shown
    // again after that; a failure to compute them hides it and goes on to the caller.
    virtual void ShowStatistics(const std::function<stats::Figures()> &compute) = 0;
};

#define StatisticsModule_iid "org.example.velnora.StatisticsModule/1"
Q_DECLARE_INTERFACE(StatisticsModule, StatisticsModule_iid)

// The module, linked into the program or else loaded the first time it is asked for: from beside
// the program (in the build tree, or a folder carried whole), from the program's library folder
// as installed (../lib/velnora from bin/), or from one of the application's library paths. Throws
// Exception saying why when it cannot be loaded; the next call tries again.
StatisticsModule &LoadStatistics();
