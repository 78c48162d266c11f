#include "DiaryBytes.h"
#include "forms/SearchResults.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

QString entryText(const QString &date, const QString &when, const QString &description,
                  const QString &degree)
{
    return QStringLiteral("[%1]\r\nСон был=%2\r\nОщущения=\r\nОписание=%3\r\nВиденное=\r\n"
                          "Трактовка=\r\nСтепень ОС=%4\r\n")
        .arg(date, when, description, degree);
}

// Two nights with a boat and one without; markup in a text must stay text.
const QString kDiary =
    entryText("01.12.2026", "Поздно ночью", "Плыл на лодке <b>по</b> реке & пел.", "3") +
    entryText("02.12.2026", "Перед пробуждением утром", "Лодкой правил старик.", "8") +
    entryText("05.12.2026", "Вскоре после засыпания", "Шёл по лесу.", "0");

} // namespace

class TestSearchResults : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void keepsTheModelContractThroughEverySearch();
    void showsEachEntryFound();
    void marksTheWordsFoundAndEscapesTheRest_data();
    void marksTheWordsFoundAndEscapesTheRest();

private:
    search::DiaryIndex::Found find(const QString &typed)
    {
        m_index->Refresh();
        return m_index->Find(search::ParseQuery(typed));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<search::DiaryIndex> m_index;
};

void TestSearchResults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString path = m_dir->filePath("Save.vnx");
    QVERIFY(writeBytes(path, cp1251(kDiary)));
    m_index = std::make_unique<search::DiaryIndex>(path);
}

// Every reset, from nothing to results, to fewer and back to no index at all, and every cell of
// every role read on the way, as the views and a screen reader read them.
void TestSearchResults::keepsTheModelContractThroughEverySearch()
{
    TFoundEntries model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto readAll = [&model] {
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column) {
                const QModelIndex index = model.index(row, column);
                for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole),
                                       int(Qt::TextAlignmentRole), TFoundEntries::MarkedRole})
                    index.data(role);
            }
        }
    };
    QCOMPARE(model.rowCount(), 0);
    model.SetFound(m_index.get(), find("лодка"));
    QCOMPARE(model.rowCount(), 2);
    readAll();
    model.SetFound(m_index.get(), find("лес"));
    QCOMPARE(model.rowCount(), 1);
    readAll();
    model.SetFound(m_index.get(), find("слон"));
    QCOMPARE(model.rowCount(), 0);
    model.SetFound(nullptr, {});
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 4);
    QVERIFY(!model.index(0, 0).isValid());
    QCOMPARE(model.DateAt(0), QString());
}

void TestSearchResults::showsEachEntryFound()
{
    TFoundEntries model;
    model.SetFound(m_index.get(), find("лодка"));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Дата");
    QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "ОС");
    QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(),
             "Степень осознанности");
    const auto cell = [&model](int row, int column, int role = Qt::DisplayRole) {
        return model.index(row, column).data(role).toString();
    };
    QCOMPARE(cell(1, TFoundEntries::DateColumn), "02.12.2026");
    QCOMPARE(cell(1, TFoundEntries::WhenColumn), "Перед пробуждением утром");
    QCOMPARE(cell(1, TFoundEntries::LucidityColumn), "8");
    QCOMPARE(cell(1, TFoundEntries::TextColumn), "Лодкой правил старик.");
    QCOMPARE(cell(1, TFoundEntries::TextColumn, Qt::ToolTipRole), "Лодкой правил старик.");
    QCOMPARE(cell(1, TFoundEntries::TextColumn, TFoundEntries::MarkedRole),
             "<b>Лодкой</b> правил старик.");
    QCOMPARE(model.index(1, TFoundEntries::LucidityColumn).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignCenter));
    QCOMPARE(model.DateAt(0), "01.12.2026");
    QCOMPARE(model.DateAt(2), QString());
    QCOMPARE(model.DateAt(-1), QString());
}

void TestSearchResults::marksTheWordsFoundAndEscapesTheRest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("marks"); // begin, length, begin, length...
    QTest::addColumn<QString>("html");
    QTest::newRow("nothing marked") << "Лес & река" << QList<int>{} << "Лес &amp; река";
    QTest::newRow("at the start and the end")
        << "Лодка и лодка" << QList<int>{0, 5, 8, 5} << "<b>Лодка</b> и <b>лодка</b>";
    QTest::newRow("markup typed is text")
        << "<b>лес</b> <i>" << QList<int>{3, 3} << "&lt;b&gt;<b>лес</b>&lt;/b&gt; &lt;i&gt;";
    QTest::newRow("a mark holding a quote")
        << "\"лес\"" << QList<int>{0, 5} << "<b>&quot;лес&quot;</b>";
}

void TestSearchResults::marksTheWordsFoundAndEscapesTheRest()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, marks);
    QFETCH(QString, html);
    search::Snippet snippet{text, {}};
    for (qsizetype i = 0; i + 1 < marks.size(); i += 2)
        snippet.marks.append(words::Span{marks[i], marks[i + 1]});
    QCOMPARE(MarkedHtml(snippet), html);
}

QTEST_MAIN(TestSearchResults)
#include "tst_searchresults.moc"
