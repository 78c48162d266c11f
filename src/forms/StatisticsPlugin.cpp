#include "StatisticsModule.h"
#include "StatisticsWindow.h"
#include "rtl/Forms.h"

// The statistics module's entry: Qt's plug-in loader makes one of these when the module is
// loaded, and the main window asks it for the window.
class TStatisticsPlugin : public QObject, public StatisticsModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID StatisticsModule_iid)
    Q_INTERFACES(StatisticsModule)
public:
    TStatisticsPlugin()
    {
        // A module loaded at run time carries its own copy of the windows' library: its window
        // is to be the program's, kept with the others until the program ends.
        if (!Application)
            Application = static_cast<TApplication *>(QCoreApplication::instance());
    }

    void ShowStatistics(const std::function<stats::Figures()> &compute) override
    {
        ShowForm(
            StatisticsWindow, [] { return MakeForm<TStatisticsWindow>(); },
            [&compute](TStatisticsWindow &window) { window.ShowFigures(compute()); });
    }
};

#include "StatisticsPlugin.moc"
