#include "DiskFaults.h"
#include "GuiTest.h"

#include "forms/StatisticsWindow.h"

#include <QLabel>
#include <QTabWidget>
#include <QToolTip>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

namespace
{

// An entry as the editor writes it, with the things seen.
QString seenEntry(const QString &date, const QString &when, const QString &seen,
                  const QString &degree)
{
    return QStringLiteral("[%1]\r\nСон был=%2\r\nОщущения=\r\nОписание=Сон\r\nВиденное=%3\r\n"
                          "Трактовка=\r\nСтепень ОС=%4\r\n")
        .arg(date, when, seen, degree);
}

QChart *chartOf(QWidget *window, int n)
{
    auto *view = window->findChild<QChartView *>(QStringLiteral("ChartView%1").arg(n));
    return view ? view->chart() : nullptr;
}

QList<qreal> barsOf(QChart *chart)
{
    QList<qreal> values;
    const auto *series = qobject_cast<QAbstractBarSeries *>(chart->series().value(0));
    for (int i = 0; series && i < series->barSets().value(0)->count(); ++i)
        values << series->barSets().value(0)->at(i);
    return values;
}

QStringList labelsOf(QAbstractAxis *axis)
{
    if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
        return categories->categories();
    if (auto *ranges = qobject_cast<QCategoryAxis *>(axis))
        return ranges->categoriesLabels();
    return {};
}

QString label(QWidget *window, const char *name)
{
    return window->findChild<QLabel *>(QLatin1StringView(name))->text();
}

// Three months across a year boundary, one entry without a date, one bad degree.
const QString kDiary = seenEntry("30.11.2025", "Поздно ночью", "Лодка, мост", "2") +
                       seenEntry("15.01.2026", "Поздно ночью", "лодку", "6") +
                       seenEntry("16.01.2026", "Днём", "достопримечательность", "много") +
                       seenEntry("сон в поезде", "Вскоре после засыпания", "лодкой", "4");

} // namespace

// The statistics window linked in, where the program loads it as a module.
Q_IMPORT_PLUGIN(TStatisticsPlugin)

class TestStatistics : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void showsTheDiarysFigures();
    void readsTheDiaryAfreshEachTimeItIsShown();
    void oneWindowShownAgain();
    void anUnreadableDiaryIsNoEmptyOne();
    void chartsAreReadable();
    void chartsTellTheirFiguresInWords();
    void anEmptyDiarySaysSo();
    void monthsAreToldApart_data();
    void monthsAreToldApart();
    void barsAndPointsTellTheirMonth();
    void sharesAndAxesFitTheFigures_data();
    void sharesAndAxesFitTheFigures();
    void datesAreReadInTheFormatTheEditorWrites_data();
    void datesAreReadInTheFormatTheEditorWrites();
};

void TestStatistics::showsTheDiarysFigures()
{
    FormFixture f(cp1251(kDiary));
    f.open();
    TStatisticsWindow statistics;
    f.trigger("StatisticsAction");
    QVERIFY(statistics.isVisible());
    QCOMPARE(statistics.windowTitle(), "Статистика");

    QCOMPARE(barsOf(chartOf(&statistics, 1)), (QList<qreal>{1, 0, 2}));
    QCOMPARE(labelsOf(chartOf(&statistics, 1)->axes(Qt::Horizontal).value(0)),
             (QStringList{"ноя", "дек", "янв"}));
    QCOMPARE(chartOf(&statistics, 1)->axes(Qt::Horizontal).value(0)->titleText(), "2025–2026");
    // Each month's name stands under its own bar, the first one too.
    auto *months =
        qobject_cast<QCategoryAxis *>(chartOf(&statistics, 1)->axes(Qt::Horizontal).value(0));
    for (int i = 0; i < months->count(); ++i) {
        const QString month = months->categoriesLabels().at(i);
        QCOMPARE((months->startValue(month) + months->endValue(month)) / 2, qreal(i));
    }

    // A month without a degree to average has no point.
    const auto *line = qobject_cast<QLineSeries *>(chartOf(&statistics, 2)->series().value(0));
    QVERIFY(line);
    QCOMPARE(line->points(), (QList<QPointF>{{0, 2}, {2, 6}}));

    // Shares of the four entries, other answers last; the bars run from the bottom up.
    QCOMPARE(barsOf(chartOf(&statistics, 3)), (QList<qreal>{25, 0, 50, 25}));
    QCOMPARE(labelsOf(chartOf(&statistics, 3)->axes(Qt::Vertical).value(0)),
             (QStringList{"другое", "Перед пробуждением утром", "Поздно ночью",
                          "Вскоре после засыпания"}));

    QCOMPARE(barsOf(chartOf(&statistics, 4)), (QList<qreal>{1, 1, 3}));
    QCOMPARE(labelsOf(chartOf(&statistics, 4)->axes(Qt::Vertical).value(0)),
             (QStringList{"мост", "достопримечательность", "лодка"}));

    QCOMPARE(label(&statistics, "Label1"), "без даты: 1");
    QCOMPARE(label(&statistics, "Label2"), "степень не от 0 до 10: 1");
    QCOMPARE(label(&statistics, "Label3"), "записей: 4");
    QCOMPARE(f.diaryBytes(), cp1251(kDiary)); // nothing written
}

void TestStatistics::readsTheDiaryAfreshEachTimeItIsShown()
{
    FormFixture f(cp1251(kDiary));
    f.open();
    TStatisticsWindow statistics;
    f.trigger("StatisticsAction");
    QCOMPARE(label(&statistics, "Label3"), "записей: 4");

    // Saved in the editor while the window is open: the command reads the diary again.
    f.memo(3)->setPlainText("Лодка");
    f.trigger("N3");
    f.trigger("StatisticsAction");
    QCOMPARE(label(&statistics, "Label3"), "записей: 5");
    QCOMPARE(barsOf(chartOf(&statistics, 1)).size(), 14); // 11.2025 to 12.2026

    // Changed outside the program while the window is hidden: read again when shown.
    statistics.close();
    writeBytes(f.diaryPath(), cp1251(seenEntry("без даты", "Поздно ночью", "", "1")));
    f.trigger("StatisticsAction");
    QVERIFY(statistics.isVisible());
    QCOMPARE(label(&statistics, "Label3"), "записей: 1");
    QCOMPARE(label(&statistics, "Label1"), "без даты: 1");
    QCOMPARE(barsOf(chartOf(&statistics, 1)), QList<qreal>());
    QCOMPARE(barsOf(chartOf(&statistics, 4)), QList<qreal>());
    statistics.hide();
}

void TestStatistics::oneWindowShownAgain()
{
    FormFixture f(cp1251(kDiary));
    f.open();
    QVERIFY(!StatisticsWindow);
    const int windowsBefore = int(QApplication::topLevelWidgets().size());
    f.trigger("StatisticsAction");
    TStatisticsWindow *first = StatisticsWindow;
    QVERIFY(first && first->isVisible());
    QVERIFY(f.form->isEnabled()); // not modal
    first->close();
    f.trigger("StatisticsAction");
    f.trigger("StatisticsAction");
    QCOMPARE(StatisticsWindow, first);
    QVERIFY(first->isVisible());
    QCOMPARE(int(QApplication::topLevelWidgets().size()), windowsBefore + 1);
    first->hide(); // the application keeps it to the end, as the program does
}

// A diary on a failing disk reads as no entries: figures of nothing would pass for the diary's,
// and the store's refusal is a read, not a write.
void TestStatistics::anUnreadableDiaryIsNoEmptyOne()
{
    FormFixture f(cp1251(kDiary));
    f.open();
    TStatisticsWindow statistics;
    for (const bool shownBefore : {false, true}) {
        if (shownBefore) {
            f.trigger("StatisticsAction");
            QCOMPARE(label(&statistics, "Label3"), "записей: 4");
        }
        QVERIFY(DiskFaults::failReadsOf(f.diaryPath(), 40)); // past the first entry's header
        BoxAnswerer answer;
        f.trigger("StatisticsAction");
        DiskFaults::stop();
        QVERIFY(answer.seen);
        QCOMPARE(answer.seen->text, "Unable to read " + f.diaryPath() + ".");
        QVERIFY2(!statistics.isVisible(), "figures left on screen that were not read");
    }
    QCOMPARE(f.diaryBytes(), cp1251(kDiary));

    f.trigger("StatisticsAction"); // the disk mended: read again
    QCOMPARE(label(&statistics, "Label3"), "записей: 4");
    statistics.hide();
}

void TestStatistics::chartsAreReadable()
{
    // Fifteen things seen, one of them a long word, and months each with a label of its own.
    QString diary = kDiary + seenEntry("02.01.2026", "Поздно ночью",
                                       "арка, башня, ворон, гора, дуб, енот, жаба, замок, ива, "
                                       "ключ, лампа, маяк, нож, окно, пирог",
                                       "5");
    for (int month = 1; month <= 9; ++month)
        diary += seenEntry(QStringLiteral("01.%1.2026").arg(month, 2, 10, QChar(u'0')),
                           "Поздно ночью", "Перед пробуждением", "3");
    FormFixture f(cp1251(diary));
    f.open();
    TStatisticsWindow statistics;
    f.trigger("StatisticsAction");
    auto *tabs = statistics.findChild<QTabWidget *>("PageControl1");
    QCOMPARE(tabs->count(), 4);
    for (int n = 1; n <= 4; ++n) {
        tabs->setCurrentIndex(n - 1);
        QChart *chart = chartOf(&statistics, n);
        QTRY_VERIFY(chart->plotArea().width() > 0);
        QVERIFY2(!chart->title().isEmpty(), qPrintable(tabs->tabText(n - 1)));
        QCOMPARE(chart->titleFont().pixelSize(), statistics.font().pixelSize() + 1);
        for (QAbstractAxis *axis : chart->axes()) {
            QCOMPARE(axis->labelsFont().pixelSize(), statistics.font().pixelSize());
            QVERIFY2(!axis->labelsTruncated(),
                     qPrintable(tabs->tabText(n - 1) + ": " + labelsOf(axis).join(", ")));
        }
    }
    statistics.hide();
}

// A screen reader cannot see the bars: each chart is named by its title and says its figures.
void TestStatistics::chartsTellTheirFiguresInWords()
{
    FormFixture f(cp1251(kDiary));
    f.open();
    TStatisticsWindow statistics;
    f.trigger("StatisticsAction");
    const auto view = [&statistics](int n) {
        return statistics.findChild<QChartView *>(QStringLiteral("ChartView%1").arg(n));
    };
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(view(n)->accessibleName(), view(n)->chart()->title());
    QCOMPARE(view(1)->accessibleDescription(), "ноя 2025: 1; дек 2025: 0; янв 2026: 2");
    QCOMPARE(view(2)->accessibleDescription(), "ноя 2025: 2,0; янв 2026: 6,0");
    QCOMPARE(view(3)->accessibleDescription(), "Вскоре после засыпания: 25 %; Поздно ночью: 50 %; "
                                               "Перед пробуждением утром: 0 %; другое: 25 %");
    QCOMPARE(view(4)->accessibleDescription(), "лодка: 3; достопримечательность: 1; мост: 1");

    // A diary with nothing to count says so rather than nothing.
    writeBytes(f.diaryPath(), QByteArray());
    f.trigger("StatisticsAction");
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(view(n)->accessibleDescription(), "нет записей");
    statistics.hide();
}

// A diary with nothing to chart says so; the counts of what stays out show only when there is
// some.
void TestStatistics::anEmptyDiarySaysSo()
{
    FormFixture f;
    f.open();
    TStatisticsWindow statistics;
    f.trigger("StatisticsAction");
    const auto shown = [&statistics](const char *name) {
        return statistics.findChild<QWidget *>(QLatin1StringView(name))->isVisibleTo(&statistics);
    };
    QVERIFY(shown("EmptyLabel"));
    QCOMPARE(label(&statistics, "EmptyLabel"), "Записей пока нет");
    QVERIFY(!shown("PageControl1"));
    QVERIFY(!shown("Label1"));
    QVERIFY(!shown("Label2"));
    QCOMPARE(label(&statistics, "Label3"), "записей: 0");

    writeBytes(f.diaryPath(), cp1251(seenEntry("01.03.2026", "Поздно ночью", "лес", "5")));
    f.trigger("StatisticsAction");
    QVERIFY(!shown("EmptyLabel"));
    QVERIFY(shown("PageControl1"));
    QVERIFY(!shown("Label1"));
    QVERIFY(!shown("Label2"));

    writeBytes(f.diaryPath(), cp1251(kDiary));
    f.trigger("StatisticsAction");
    QVERIFY(shown("Label1"));
    QVERIFY(shown("Label2"));
    statistics.hide();
}

// Up to a year, every month by name; over a year, labels each under its own month, no closer
// than their width, on the same months of every year, more of them as the window widens.
void TestStatistics::monthsAreToldApart_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<bool>("named"); // each month by its name alone

    QTest::newRow("twelve months, each by name") << QDate(2026, 1, 1) << QDate(2026, 12, 1) << true;
    QTest::newRow("thirteen months") << QDate(2025, 12, 1) << QDate(2026, 12, 1) << false;
    QTest::newRow("two years") << QDate(2025, 1, 1) << QDate(2026, 12, 1) << false;
    QTest::newRow("ten years") << QDate(2017, 3, 1) << QDate(2026, 11, 1) << false;
}

void TestStatistics::monthsAreToldApart()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(bool, named);
    const QString diary = seenEntry(first.toString("dd.MM.yyyy"), "Поздно ночью", "лес", "5") +
                          seenEntry(last.toString("dd.MM.yyyy"), "Поздно ночью", "лес", "7");
    FormFixture f(cp1251(diary));
    f.open();
    TStatisticsWindow statistics;
    f.trigger("StatisticsAction");
    const int months = (last.year() - first.year()) * 12 + last.month() - first.month() + 1;
    QCOMPARE(barsOf(chartOf(&statistics, 1)).size(), months);

    int shown = 0; // labels under the months
    const auto check = [&]() {
        QChart *chart = chartOf(&statistics, 1);
        QTRY_VERIFY(chart->plotArea().width() > 0);
        auto *axis = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(axis);
        const QStringList labels = axis->categoriesLabels();
        if (named) {
            QCOMPARE(labels.size(), months);
            QCOMPARE(labels.first(), "янв");
            QCOMPARE(labels.last(), "дек");
            shown = int(labels.size());
            return;
        }
        QVERIFY(labels.size() >= 2);
        const qreal perMonth = chart->plotArea().width() / months;
        const QFontMetrics metrics(axis->labelsFont());
        qreal previous = -1;
        QString previousLabel;
        for (const QString &text : labels) {
            const qreal at = axis->endValue(text);
            QCOMPARE(at, qreal(qRound(at))); // under a bar
            const QDate month = first.addMonths(qRound(at));
            // Named by that month, with its year, or the year alone under its January.
            QVERIFY2((text == QString::number(month.year()) && month.month() == 1) ||
                         (text.endsWith(QString::number(month.year())) && text.size() > 4),
                     qPrintable(text));
            if (previous >= 0)
                QVERIFY2((at - previous) * perMonth >= metrics.horizontalAdvance(previousLabel),
                         qPrintable(previousLabel + " / " + text));
            previous = at;
            previousLabel = text;
        }
        shown = int(labels.size());
    };
    check();
    const int narrow = shown;
    statistics.resize(statistics.width() * 2, statistics.height());
    QTRY_VERIFY(chartOf(&statistics, 1)->plotArea().width() > statistics.minimumWidth());
    check();
    QVERIFY(shown >= narrow);
    statistics.hide();
}

// Hovering a bar or a point tells its month in full, its year and its figure.
void TestStatistics::barsAndPointsTellTheirMonth()
{
    FormFixture f(cp1251(kDiary));
    f.open();
    TStatisticsWindow statistics;
    f.trigger("StatisticsAction");
    auto *bars = qobject_cast<QAbstractBarSeries *>(chartOf(&statistics, 1)->series().value(0));
    emit bars->barSets().value(0)->hovered(true, 2);
    QTRY_COMPARE(QToolTip::text(), "январь 2026: записей 2");
    emit bars->barSets().value(0)->hovered(false, 2);
    auto *line = qobject_cast<QLineSeries *>(chartOf(&statistics, 2)->series().value(0));
    emit line->hovered(QPointF(0.1, 2), true);
    QTRY_COMPARE(QToolTip::text(),
                 "ноябрь 2025: средняя степень " + QLocale().toString(2.0, 'f', 1));
    emit line->hovered(QPointF(0, 2), false);
    QToolTip::hideText();
    statistics.hide();
}

// Shares are rounded, not cut (two of three are 67 %), and the count axis always ends above the
// longest bar.
void TestStatistics::sharesAndAxesFitTheFigures_data()
{
    QTest::addColumn<int>("largest");
    for (const int n : {1, 2, 8, 9, 10, 17, 40})
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

void TestStatistics::sharesAndAxesFitTheFigures()
{
    QFETCH(int, largest);
    QString diary;
    for (int i = 0; i < largest; ++i)
        diary += seenEntry(QStringLiteral("%1.03.2026").arg(i % 28 + 1, 2, 10, QChar(u'0')) +
                               (i >= 28 ? QStringLiteral(" (%1)").arg(i) : QString()),
                           i % 3 == 2 ? "Вскоре после засыпания" : "Поздно ночью", "лес", "5");
    FormFixture f(cp1251(diary));
    f.open();
    TStatisticsWindow statistics;
    f.trigger("StatisticsAction");
    QCOMPARE(barsOf(chartOf(&statistics, 1)), QList<qreal>{qreal(largest)});
    auto *count = qobject_cast<QValueAxis *>(chartOf(&statistics, 1)->axes(Qt::Vertical).value(0));
    QVERIFY(count);
    QVERIFY2(count->max() > largest, qPrintable(QString::number(count->max())));
    if (largest == 3 * (largest / 3)) {
        const QList<qreal> shares = barsOf(chartOf(&statistics, 3));
        QCOMPARE(shares.value(2), 67.0); // "Поздно ночью", two of every three
        QCOMPARE(shares.value(3), 33.0);
    }
    statistics.hide();
}

void TestStatistics::datesAreReadInTheFormatTheEditorWrites_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("C: the Russian format") << QLocale::c();
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia);
    QTest::newRow("German, two-digit year") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("American") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan);
    QTest::newRow("Finnish") << QLocale(QLocale::Finnish, QLocale::Finland);
}

void TestStatistics::datesAreReadInTheFormatTheEditorWrites()
{
    QFETCH(QLocale, locale);
    FormFixture f;
    QLocale::setDefault(locale);
    QString diary;
    for (const QDate date : {QDate(2025, 12, 31), QDate(2026, 3, 5), QDate(2026, 3, 6)})
        diary += seenEntry(DateToStr(date), "Поздно ночью", "лес", "1");
    writeBytes(f.diaryPath(), cp1251(diary));
    f.open();
    TStatisticsWindow statistics;
    f.trigger("StatisticsAction");
    QCOMPARE(label(&statistics, "Label1"), "без даты: 0");
    QCOMPARE(barsOf(chartOf(&statistics, 1)), (QList<qreal>{1, 0, 0, 2}));
    QCOMPARE(chartOf(&statistics, 1)->axes(Qt::Horizontal).value(0)->titleText(), "2025–2026");
    statistics.hide();
}

VELNORA_GUI_TEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
