#pragma once

#include "stats/DiaryStats.h"
#include "ui_StatisticsWindow.h"

#include <QWidget>

#include <optional>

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

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int monthLabels() const; // how many month labels the charts' width has room for
    void ShowEntriesPerMonth(const stats::Figures &figures);
    void ShowLucidityPerMonth(const stats::Figures &figures);
    void ShowTimesOfNight(const stats::Figures &figures);
    void ShowSeenMostOften(const stats::Figures &figures);

    std::optional<stats::Figures> m_figures; // as last shown
    int m_monthLabels = 0;
};

extern TStatisticsWindow *StatisticsWindow;
