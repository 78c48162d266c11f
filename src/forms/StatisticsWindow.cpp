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

#include <QCursor>
#include <QToolTip>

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

// A bar's or a point's tooltip: the month in full, its year and the figure.
QString monthTip(const stats::Month &m, const QString &figure)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QLocale(QLocale::Russian).standaloneMonthName(m.first.month()))
        .arg(m.first.year())
        .arg(figure);
}

// Every how many months a label goes under the bars, so that no more than `labels` of them
// stand side by side: a step that divides the year (the quarters, the halves) while a year is
// wide enough, else whole years.
int monthStep(qsizetype months, int labels)
{
    for (const int step : {1, 2, 3, 4, 6, 12})
        if ((months + step - 1) / step <= labels)
            return step;
    int years = 2;
    while ((months + 12 * years - 1) / (12 * years) > labels)
        ++years;
    return 12 * years;
}

void styleAxis(QAbstractAxis *axis, const QWidget *window, const QString &title)
{
    axis->setLabelsFont(window->font());
    axis->setTitleFont(window->font());
    axis->setTitleText(title);
}

// The months along the bottom: each by name while they are a year or less, the year in the
// axis title; over a year, a label every few months (always on the same months of the year:
// the quarters, the halves, or January), each with its year, as many as the chart has room for.
QCategoryAxis *monthAxis(const QList<stats::Month> &months, const QWidget *window, int labels)
{
    auto *axis = new QCategoryAxis();
    axis->setRange(-0.5, double(std::max<qsizetype>(months.size(), 1)) - 0.5);
    axis->setStartValue(-0.5); // else the first month's name is centred off its bar, from 0
    QString title = QStringLiteral("Месяц");
    if (!months.isEmpty() && months.size() <= 12) {
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
        for (qsizetype i = 0; i < months.size(); ++i)
            axis->append(kMonths[months[i].first.month() - 1], double(i) + 0.5);
        const int first = months.front().first.year();
        const int last = months.back().first.year();
        title =
            first == last ? QString::number(first) : QStringLiteral("%1–%2").arg(first).arg(last);
    } else if (!months.isEmpty()) {
        // Each label under its own month's bar: the categories end on the bars labelled.
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        const int step = monthStep(months.size(), labels);
        for (qsizetype i = 0; i < months.size(); ++i) {
            const QDate first = months[i].first;
            const bool labelled = step < 12 ? (first.month() - 1) % step == 0
                                            : first.month() == 1 && first.year() % (step / 12) == 0;
            if (!labelled)
                continue;
            axis->append(step < 12 ? monthName(months[i]) : QString::number(first.year()),
                         double(i));
        }
        title = step < 12 ? QStringLiteral("Месяц") : QStringLiteral("Год");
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
    // A window of its own to be read beside the main one, as large as the user likes: the charts
    // take the room.
    setWindowFlags(Qt::Window);
    setMinimumSize(size());
    CentreOnScreen(this);
    CloseOnEscape(this);
}

TStatisticsWindow::~TStatisticsWindow()
{
    if (StatisticsWindow == this)
        StatisticsWindow = nullptr;
}

int TStatisticsWindow::monthLabels() const
{
    // The room of a label such as "мар 2026" and a gap, along the chart's width less its axis.
    const int room = fontMetrics().horizontalAdvance(QStringLiteral("мар 2026")) + 16;
    return std::max(2, (width() - 80) / room);
}

void TStatisticsWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Wider or narrower, the months get the labels the new width has room for.
    if (m_figures && m_figures->months.size() > 12 && monthLabels() != m_monthLabels) {
        m_monthLabels = monthLabels();
        ShowEntriesPerMonth(*m_figures);
        ShowLucidityPerMonth(*m_figures);
    }
}

void TStatisticsWindow::ShowFigures(const stats::Figures &figures)
{
    m_figures = figures;
    m_monthLabels = monthLabels();
    ShowEntriesPerMonth(figures);
    ShowLucidityPerMonth(figures);
    ShowTimesOfNight(figures);
    ShowSeenMostOften(figures);
    // An empty diary has nothing to chart: it says so, instead of bare axes.
    PageControl1->setVisible(figures.entries > 0);
    EmptyLabel->setVisible(figures.entries == 0);
    Label1->setText(QStringLiteral("без даты: %1").arg(figures.undated));
    Label1->setVisible(figures.undated > 0);
    Label2->setText(QStringLiteral("степень не от 0 до 10: %1").arg(figures.badDegrees));
    Label2->setVisible(figures.badDegrees > 0);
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
    connect(set, &QBarSet::hovered, this, [months = figures.months](bool on, int index) {
        if (on && index >= 0 && index < months.size())
            QToolTip::showText(
                QCursor::pos(),
                monthTip(months[index], QStringLiteral("записей %1").arg(months[index].entries)));
        else
            QToolTip::hideText();
    });
    QAbstractAxis *x = monthAxis(figures.months, this, monthLabels());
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
    connect(series, &QLineSeries::hovered, this,
            [months = figures.months](const QPointF &point, bool on) {
                const qsizetype index = std::lround(point.x());
                if (on && index >= 0 && index < months.size() && months[index].hasAverage())
                    QToolTip::showText(
                        QCursor::pos(),
                        monthTip(months[index], QStringLiteral("средняя степень %1")
                                                    .arg(QLocale().toString(
                                                        months[index].averageLucidity(), 'f', 1))));
                else
                    QToolTip::hideText();
            });
    QAbstractAxis *x = monthAxis(figures.months, this, monthLabels());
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
