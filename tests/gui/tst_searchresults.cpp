/*
 * Tests the search results model and its HTML helpers against a small diary written to a temporary
 * file. init writes that diary before each test function and builds a fresh index on it. find
 * refreshes the index before each query, so a file rewritten later in a test is searched as it now
 * stands. Results go into a TFoundEntries model through SetFound; the tests read back rows, cells,
 * roles and DateAt, while QAbstractItemModelTester checks each reset. MarkedHtml and
 * ElidedMarkedHtml are tested on their own for escaping, bold marks and an ellipsis cut to a
 * width.
 */
#include "DiaryBytes.h"
#include "forms/SearchResults.h"
#include "stats/DiaryStats.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace
{

// Builds one diary entry: the name in brackets, then name=value lines ending in CRLF, with when,
// description and degree filled in and the other fields left empty.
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
    void longTextsEndInAnEllipsis();
    void sortsByEachColumn_data();
    void sortsByEachColumn();

private:
    // Refresh must come first: sortsByEachColumn rewrites the file after init built the index, and
    // it expects five entries rather than the three from kDiary.
    search::DiaryIndex::Found find(const QString &typed)
    {
        m_index->Refresh();
        return m_index->Find(search::ParseQuery(typed));
    }

    // Replaced in each init, so every test function starts from kDiary in a fresh directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Built on the file inside m_dir; the tests hand the model its raw pointer, and each model is
    // local to a test, so the index outlives it.
    std::unique_ptr<search::DiaryIndex> m_index;
};

void TestSearchResults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString path = m_dir->filePath("Save.vnx");
    // The diary is stored as cp1251 bytes, not UTF-8, so the index has to decode it.
    QVERIFY(writeBytes(path, cp1251(kDiary)));
    m_index = std::make_unique<search::DiaryIndex>(path);
}

// Every reset, from nothing to results, to fewer and back to no index at all, and every cell of
// every role read on the way, as the views and a screen reader read them.
void TestSearchResults::keepsTheModelContractThroughEverySearch()
{
    TFoundEntries model;
    // With QtTest reporting, any break of the model contract fails the running test instead of
    // only logging.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The values are thrown away; reading every role of every cell lets the tester and data()
    // itself run on each path.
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
    // "лодка" finds both "лодке" and "Лодкой", so word forms match: two rows.
    model.SetFound(m_index.get(), find("лодка"));
    QCOMPARE(model.rowCount(), 2);
    readAll();
    model.SetFound(m_index.get(), find("лес"));
    QCOMPARE(model.rowCount(), 1);
    readAll();
    model.SetFound(m_index.get(), find("слон"));
    QCOMPARE(model.rowCount(), 0);
    // A null index with an empty result still gives four columns but no rows, no valid index and
    // an empty DateAt.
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
    // Rows here follow the diary's order: row 0 is 01.12.2026 and row 1 is 02.12.2026.
    QCOMPARE(cell(1, TFoundEntries::DateColumn), "02.12.2026");
    QCOMPARE(cell(1, TFoundEntries::WhenColumn), "Перед пробуждением утром");
    QCOMPARE(cell(1, TFoundEntries::LucidityColumn), "8");
    QCOMPARE(cell(1, TFoundEntries::TextColumn), "Лодкой правил старик.");
    QCOMPARE(cell(1, TFoundEntries::TextColumn, Qt::ToolTipRole), "Лодкой правил старик.");
    // Only the form that matched is bolded; DisplayRole and ToolTipRole stay plain text.
    QCOMPARE(cell(1, TFoundEntries::TextColumn, TFoundEntries::MarkedRole),
             "<b>Лодкой</b> правил старик.");
    QCOMPARE(model.index(1, TFoundEntries::LucidityColumn).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignCenter));
    QCOMPARE(model.DateAt(0), "01.12.2026");
    // Row 2 is one past the last row and -1 is before the first; both give an empty string.
    QCOMPARE(model.DateAt(2), QString());
    QCOMPARE(model.DateAt(-1), QString());
}

void TestSearchResults::marksTheWordsFoundAndEscapesTheRest_data()
{
    QTest::addColumn<QString>("text");
    // Flattened spans: {0, 5, 8, 5} on "Лодка и лодка" marks [0,5) "Лодка" and [8,13) "лодка".
    QTest::addColumn<QList<int>>("marks"); // begin, length, begin, length...
    QTest::addColumn<QString>("html");
    QTest::newRow("nothing marked") << "Лес & река" << QList<int>{} << "Лес &amp; река";
    QTest::newRow("at the start and the end")
        << "Лодка и лодка" << QList<int>{0, 5, 8, 5} << "<b>Лодка</b> и <b>лодка</b>";
    // The mark {3, 3} covers "лес" after the typed "<b>"; the typed tags come out escaped, and
    // only the mark adds a real bold tag.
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
    search::Snippet snippet;
    snippet.text = text;
    // Pairs are read while i + 1 < size, so a trailing odd value would be ignored.
    for (qsizetype i = 0; i + 1 < marks.size(); i += 2)
        snippet.marks.append(words::Span{marks[i], marks[i + 1]});
    QCOMPARE(MarkedHtml(snippet), html);
}

// A text too long for its column ends in "…" within the column, its marks kept up to the cut; a
// text that fits is left as it is.
void TestSearchResults::longTextsEndInAnEllipsis()
{
    const QFont font = QApplication::font();
    const QString html = QStringLiteral("Плыл на <b>лодке</b> по широкой реке до самого моря");
    QTextDocument whole;
    whole.setDocumentMargin(0);
    whole.setDefaultFont(font);
    whole.setHtml(html);
    // One pixel above the ideal width leaves room for the whole line, so the HTML must come back
    // unchanged. Zero margin and the same font make this measure match the one ElidedMarkedHtml
    // uses.
    QCOMPARE(ElidedMarkedHtml(html, font, whole.idealWidth() + 1), html);

    // For each share, the cut must end in "…", fit the width, and be a prefix of the plain text
    // once the ellipsis is dropped.
    for (const qreal share : {0.9, 0.5, 0.2}) {
        const qreal width = whole.idealWidth() * share;
        QTextDocument cut;
        cut.setDocumentMargin(0);
        cut.setDefaultFont(font);
        cut.setHtml(ElidedMarkedHtml(html, font, width));
        const QString text = cut.toPlainText();
        QVERIFY2(text.endsWith(u'…'), qPrintable(text));
        QVERIFY2(cut.idealWidth() <= width, qPrintable(text));
        QVERIFY2(
            QString("Плыл на лодке по широкой реке до самого моря").startsWith(text.chopped(1)),
            qPrintable(text));
        // "Плыл на лодке" is 13 characters, 14 with "…", so more than 14 means the cut falls after
        // the word. A cursor at 9 reads the format of the character before it, index 8, the "л"
        // that starts "лодке".
        if (text.size() > 14) { // the marked word is whole before the cut
            QTextCursor bold(&cut);
            bold.setPosition(9);
            QVERIFY(bold.charFormat().fontWeight() >= QFont::Bold);
        }
    }
}

// Newest first until a column's title is clicked; dates as dates, with a second dream of a night
// counted for its date and names that are not dates after the rest, whichever way.
void TestSearchResults::sortsByEachColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("dates");

    const QString undated = "сон без даты", may = "07.05.2025", may2 = "07.05.2025 (2)",
                  jan = "15.01.2026", nov = "03.11.2024";
    // Descending by date puts "(2)" after the plain 07.05.2025, as the later dream; the undated
    // name stays last.
    QTest::newRow("newest first") << int(TFoundEntries::DateColumn) << int(Qt::DescendingOrder)
                                  << QStringList{jan, may2, may, nov, undated};
    QTest::newRow("oldest first") << int(TFoundEntries::DateColumn) << int(Qt::AscendingOrder)
                                  << QStringList{nov, may, may2, jan, undated};
    // Degrees are 0, 2, 7, 10 in either direction; the undated entry, whose degree "x" is not a
    // number, stays last both ways.
    QTest::newRow("lucidity up") << int(TFoundEntries::LucidityColumn) << int(Qt::AscendingOrder)
                                 << QStringList{may2, nov, jan, may, undated};
    QTest::newRow("lucidity down") << int(TFoundEntries::LucidityColumn) << int(Qt::DescendingOrder)
                                   << QStringList{may, jan, nov, may2, undated};
    // The times sort as Вскоре, then Перед, then Поздно.
    QTest::newRow("time of night, А to Я")
        << int(TFoundEntries::WhenColumn) << int(Qt::AscendingOrder)
        << QStringList{nov, may2, jan, may, undated};
    // Descending by text: "Лес у" is above "Лес н", which is above "Лес и"; among those, "река" is
    // above "лодка".
    QTest::newRow("text, Я to А") << int(TFoundEntries::TextColumn) << int(Qt::DescendingOrder)
                                  << QStringList{may, jan, nov, may2, undated};
}

void TestSearchResults::sortsByEachColumn()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, dates);
    // Overwrites the file that init wrote; find's Refresh makes the index read these five entries.
    QVERIFY(writeBytes(
        m_dir->filePath("Save.vnx"),
        cp1251(entryText("07.05.2025", "Поздно ночью", "Лес у моря", "10") +
               entryText("сон без даты", "Поздно ночью", "Лес в снегу", "x") +
               entryText("03.11.2024", "Вскоре после засыпания", "Лес и река", "2") +
               entryText("15.01.2026", "Перед пробуждением утром", "Лес ночью", "7") +
               entryText("07.05.2025 (2)", "Вскоре после засыпания", "Лес и лодка", "0"))));
    TFoundEntries model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Names are parsed as dd.MM.yyyy; "сон без даты" gives no date and sorts after the dated rows.
    model.SetDateReader([](const QString &name) {
        return stats::DateReader(QStringLiteral("dd.MM.yyyy")).read(name);
    });
    model.SetFound(m_index.get(), find("лес"));
    // The persistent index must still point at the same entry after the sort, so the model has to
    // move persistent indexes when it reorders rows.
    QPersistentModelIndex kept = model.index(1, TFoundEntries::TextColumn);
    const QString keptDate = model.DateAt(1);
    model.sort(column, Qt::SortOrder(order));
    QStringList got;
    for (int row = 0; row < model.rowCount(); ++row)
        got << model.DateAt(row);
    QCOMPARE(got, dates);
    QCOMPARE(model.DateAt(kept.row()), keptDate); // a selection follows its entry

    // The order holds for the next search.
    model.SetFound(m_index.get(), find("лес"));
    got.clear();
    for (int row = 0; row < model.rowCount(); ++row)
        got << model.DateAt(row);
    QCOMPARE(got, dates);
}

QTEST_MAIN(TestSearchResults)
#include "tst_searchresults.moc"
