#pragma once

#include "stats/DiaryStats.h"
#include "ui_Unit6.h"

#include <QWidget>

class TIniFile;

// The diary as charts: entries and lucidity by month, the time of night, the things seen most
// often. The window only shows figures; it reads and writes nothing itself. Closing it only
// hides it.
class TForm6 : public QWidget, private Ui::TForm6
{
    Q_OBJECT
public:
    explicit TForm6(QWidget *parent = nullptr);
    ~TForm6() override;

    void ShowFigures(const stats::Figures &figures);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

extern TForm6 *Form6;

// Opens the statistics window on the diary as it is now, creating the window the first time
// only; a window already open is brought to the front with its figures read again.
void ShowStatistics(const TIniFile &diary);
