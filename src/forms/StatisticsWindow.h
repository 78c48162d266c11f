#pragma once

#include "stats/DiaryStats.h"
#include "ui_StatisticsWindow.h"

#include <QWidget>

// The diary as charts: entries and lucidity by month, the time of night, the things seen most
// often. The window only shows figures; it reads and writes nothing itself. Closing it only
// hides it.
class TStatisticsWindow : public QWidget, private Ui::TStatisticsWindow
{
    Q_OBJECT
public:
    explicit TStatisticsWindow(QWidget *parent = nullptr);
    ~TStatisticsWindow() override;

    void ShowFigures(const stats::Figures &figures);

private:
    void ShowEntriesPerMonth(const stats::Figures &figures);
    void ShowLucidityPerMonth(const stats::Figures &figures);
    void ShowTimesOfNight(const stats::Figures &figures);
    void ShowSeenMostOften(const stats::Figures &figures);
};

extern TStatisticsWindow *StatisticsWindow;
