#include "StatisticsWindow.h"

#include "rtl/Forms.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

TStatisticsWindow *StatisticsWindow = nullptr;

namespace
{

const QStringList kMonths = {"янв", "фев", "мар", "апр", "май", "июн",
                             "июл", "авг", "сен", "окт", "ноя", "дек"};

// Charts take the window's small face, so that they read like the rest of the program.
QFont titleFont(const QWidget *window)
{
    QFont font = window->font();
    font.setBold(true);
    font.setPixelSize(font.pixelSize() + 1);
    return font;
}

// A screen reader cannot see the bars: the chart is named by its title and describes its
// figures in words, one "what: how many" after another.
QChart *newChart(QChartView *view, const QString &title, const QStringList &figures)
{
    view->setAccessibleName(title);
    view->viewport()->setAccessibleName(title); // the keyboard may land on either
    view->setAccessibleDescription(figures.isEmpty() ? QStringLiteral("нет записей")
                                                     : figures.join(QStringLiteral("; ")));
    auto *chart = new QChart();
    chart->setTitle(title);
    chart->setTitleFont(titleFont(view));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    chart->legend()->setFont(view->font());
    QChart *old = view->chart();
    view->setChart(chart);
    view->setRenderHint(QPainter::Antialiasing);
    delete old;
    return chart;
}

QString monthName(const stats::Month &m)
{
    return kMonths[m.first.month() - 1] + QLatin1Char(' ') + QString::number(m.first.year());
}

void styleAxis(QAbstractAxis *axis, const QWidget *window, const QString &title)
{
    axis->setLabelsFont(window->font());
    axis->setTitleFont(window->font());
    axis->setTitleText(title);
}

// The months along the bottom: each by name while they are a year or less, the years in the
// axis title; else each year under its months.
QCategoryAxis *monthAxis(const QList<stats::Month> &months, const QWidget *window)
{
    auto *axis = new QCategoryAxis();
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    axis->setRange(-0.5, double(std::max<qsizetype>(months.size(), 1)) - 0.5);
    axis->setStartValue(-0.5); // else the first month's name is centred off its bar, from 0
    QString title = QStringLiteral("Месяц");
    if (!months.isEmpty() && months.size() <= 12) {
        for (qsizetype i = 0; i < months.size(); ++i)
            axis->append(kMonths[months[i].first.month() - 1], double(i) + 0.5);
        const int first = months.front().first.year();
        const int last = months.back().first.year();
        title =
            first == last ? QString::number(first) : QStringLiteral("%1–%2").arg(first).arg(last);
    } else {
        for (qsizetype i = 0; i < months.size(); ++i) {
            if (i + 1 == months.size() || months[i + 1].first.year() != months[i].first.year())
                axis->append(QString::number(months[i].first.year()), double(i) + 0.5);
        }
        title = QStringLiteral("Год");
    }
    axis->setGridLineVisible(false);
    styleAxis(axis, window, title);
    return axis;
}

// Things named along the left, the first on top.
QBarCategoryAxis *nameAxis(const QStringList &topFirst, const QWidget *window)
{
    auto *axis = new QBarCategoryAxis();
    QStringList bottomFirst(topFirst.crbegin(), topFirst.crend());
    axis->append(bottomFirst);
    axis->setGridLineVisible(false);
    axis->setTruncateLabels(false);
    styleAxis(axis, window, QString());
    return axis;
}

// Bars lying along a count axis, each with its value written after it.
QHorizontalBarSeries *lyingBars(QBarSet *set, const QWidget *window)
{
    set->setLabelFont(window->font());
    set->setLabelColor(window->palette().color(QPalette::WindowText));
    auto *series = new QHorizontalBarSeries();
    series->append(set);
    series->setBarWidth(0.7);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    return series;
}

// A count axis from 0 with whole numbers only.
QValueAxis *countAxis(int largest, const QWidget *window, const QString &title)
{
    auto *axis = new QValueAxis();
    axis->setLabelFormat(QStringLiteral("%d"));
    const int top = std::max(largest, 1);
    int step = 1;
    while (top / step > 8)
        step = step == 1 ? 2 : (step == 2 ? 5 : step * 2);
    const int max = (top / step + 1) * step;
    axis->setRange(0, max);
    axis->setTickCount(max / step + 1);
    styleAxis(axis, window, title);
    return axis;
}

} // namespace

TStatisticsWindow::TStatisticsWindow(QWidget *parent) : QWidget(parent)
{
    StatisticsWindow = this;
    setupUi(this);
    SetUpReadingWindow(this);
    CloseOnEscape(this);
}

TStatisticsWindow::~TStatisticsWindow()
{
    if (StatisticsWindow == this)
        StatisticsWindow = nullptr;
}

void TStatisticsWindow::ShowFigures(const stats::Figures &figures)
{
    ShowEntriesPerMonth(figures);
    ShowLucidityPerMonth(figures);
    ShowTimesOfNight(figures);
    ShowSeenMostOften(figures);
    Label1->setText(QStringLiteral("без даты: %1").arg(figures.undated));
    Label2->setText(QStringLiteral("степень не от 0 до 10: %1").arg(figures.badDegrees));
    Label3->setText(QStringLiteral("записей: %1").arg(figures.entries));
}

void TStatisticsWindow::ShowEntriesPerMonth(const stats::Figures &figures)
{
    auto *set = new QBarSet(QStringLiteral("Записей"));
    QStringList said;
    int largest = 0;
    for (const stats::Month &m : figures.months) {
        *set << m.entries;
        largest = std::max(largest, m.entries);
        said << QStringLiteral("%1: %2").arg(monthName(m)).arg(m.entries);
    }
    QChart *chart = newChart(ChartView1, QStringLiteral("Записей в месяц"), said);
    auto *series = new QBarSeries();
    series->append(set);
    series->setBarWidth(0.8);
    chart->addSeries(series);
    chart->legend()->hide();
    QAbstractAxis *x = monthAxis(figures.months, this);
    QAbstractAxis *y = countAxis(largest, this, QStringLiteral("Записей"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

// Average lucidity per month; a month without a degree to count has no point.
void TStatisticsWindow::ShowLucidityPerMonth(const stats::Figures &figures)
{
    auto *series = new QLineSeries();
    series->setName(QStringLiteral("Средняя степень"));
    series->setPointsVisible(true);
    QStringList said;
    for (qsizetype i = 0; i < figures.months.size(); ++i) {
        const stats::Month &m = figures.months[i];
        if (m.hasAverage()) {
            series->append(double(i), m.averageLucidity());
            said << QStringLiteral("%1: %2").arg(monthName(m),
                                                 QLocale().toString(m.averageLucidity(), 'f', 1));
        }
    }
    QChart *chart = newChart(ChartView2, QStringLiteral("Средняя степень осознанности"), said);
    chart->addSeries(series);
    chart->legend()->hide();
    QAbstractAxis *x = monthAxis(figures.months, this);
    auto *y = new QValueAxis();
    y->setRange(0, 10);
    y->setTickCount(6);
    y->setLabelFormat(QStringLiteral("%d"));
    styleAxis(y, this, QStringLiteral("Степень (0–10)"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

// The time of night, as shares of all entries.
void TStatisticsWindow::ShowTimesOfNight(const stats::Figures &figures)
{
    auto *set = new QBarSet(QStringLiteral("Доля"));
    QStringList times;
    const auto share = [&figures](int t) {
        const int count = figures.timesOfNight[size_t(t)];
        return figures.entries > 0 ? std::round(100.0 * count / figures.entries) : 0.0;
    };
    for (int t = stats::TimesOfNight - 1; t >= 0; --t)
        *set << share(t);
    QStringList said;
    for (int t = 0; t < stats::TimesOfNight; ++t) {
        times << stats::TimeOfNightName(stats::TimeOfNight(t));
        if (figures.entries > 0)
            said << QStringLiteral("%1: %2 %").arg(times.back()).arg(share(t));
    }
    QChart *chart = newChart(ChartView3, QStringLiteral("Когда снились сны"), said);
    QHorizontalBarSeries *series = lyingBars(set, this);
    series->setLabelsFormat(QStringLiteral("@value %"));
    chart->addSeries(series);
    chart->legend()->hide();
    auto *x = new QValueAxis();
    x->setRange(0, 100);
    x->setTickCount(6);
    x->setLabelFormat(QStringLiteral("%d %"));
    styleAxis(x, this, QStringLiteral("Доля записей"));
    QAbstractAxis *y = nameAxis(times, this);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

// The things seen most often, the most on top.
void TStatisticsWindow::ShowSeenMostOften(const stats::Figures &figures)
{
    auto *set = new QBarSet(QStringLiteral("Снов"));
    QStringList things;
    QStringList said;
    int largest = 0;
    for (auto it = figures.seen.crbegin(); it != figures.seen.crend(); ++it)
        *set << it->count;
    for (const stats::SeenThing &thing : figures.seen) {
        things << thing.word;
        largest = std::max(largest, thing.count);
        said << QStringLiteral("%1: %2").arg(thing.word).arg(thing.count);
    }
    QChart *chart = newChart(ChartView4, QStringLiteral("Чаще всего виденное"), said);
    QHorizontalBarSeries *series = lyingBars(set, this);
    chart->addSeries(series);
    chart->legend()->hide();
    QAbstractAxis *x = countAxis(largest, this, QStringLiteral("В скольких снах"));
    QAbstractAxis *y = nameAxis(things, this);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}
