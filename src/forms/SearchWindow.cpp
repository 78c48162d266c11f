#include "SearchWindow.h"

#include "SearchResults.h"
#include "rtl/Forms.h"
#include "rtl/SysUtils.h"
#include "search/DiaryIndex.h"
#include "stats/DiaryStats.h"
#include "store/Exception.h"
#include "store/IniFile.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

TSearchWindow::TSearchWindow(const TIniFile &diary, OpenEntry openEntry, QWidget *parent)
    : QWidget(parent), m_diary(diary), m_openEntry(std::move(openEntry))
{
    setupUi(this);
    // A window of its own beside the main one, never in front of a message box.
    setWindowFlags(Qt::Window);
    m_found = new TFoundEntries(this);
    // Entries named as the editor names them, a second dream of a night with its date.
    m_found->SetDateReader([dates = stats::DateReader(ShortDateFormat(), QLocale())](
                               const QString &name) { return dates.read(name.trimmed()); });
    ResultsView->setModel(m_found);
    // Newest first; a click on a column's title sorts by it.
    ResultsView->setSortingEnabled(true);
    ResultsView->sortByColumn(TFoundEntries::DateColumn, Qt::DescendingOrder);
    ResultsView->setItemDelegateForColumn(TFoundEntries::TextColumn,
                                          new TMarkedTextDelegate(ResultsView));
    QHeaderView *header = ResultsView->header();
    header->setStretchLastSection(true);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(true);
    header->resizeSection(0, 76);
    header->resizeSection(1, 170);
    header->resizeSection(2, 30);
    // The line edit's own button that empties it.
    for (QToolButton *clear : Edit1->findChildren<QToolButton *>())
        clear->setAccessibleName(QStringLiteral("Очистить"));
    Edit1->installEventFilter(this);
    ResultsView->installEventFilter(this);
    CloseOnEscape(this);

    m_watcher = new QFileSystemWatcher(this);
    Bind(Edit1, &QLineEdit::textChanged, this, &TSearchWindow::Edit1Change);
    Bind(ResultsView, &QAbstractItemView::doubleClicked, this, &TSearchWindow::ResultsViewDblClick);
    Bind(m_watcher, &QFileSystemWatcher::directoryChanged, this, &TSearchWindow::DiaryChange);
    Bind(m_watcher, &QFileSystemWatcher::fileChanged, this, &TSearchWindow::DiaryChange);
}

TSearchWindow::~TSearchWindow() = default;

void TSearchWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Guarded([this] { FormShow(); });
}

void TSearchWindow::FormShow()
{
    refresh();
    find();
    Edit1->setFocus();
    Edit1->selectAll();
}

void TSearchWindow::Edit1Change()
{
    refresh();
    find();
}

void TSearchWindow::ResultsViewDblClick()
{
    openCurrent();
}

// A save, a delete, or another program: the results follow the diary while the window is open.
void TSearchWindow::DiaryChange()
{
    if (isVisible() && refresh())
        find();
}

void TSearchWindow::watch(const QString &fileName)
{
    // A save puts a new file in place of the old one: its folder tells of that, the file of
    // changes made in place.
    const QStringList wanted = {QFileInfo(fileName).absolutePath(), fileName};
    QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty() && !watched.contains(wanted.first())) {
        m_watcher->removePaths(watched); // another diary
        watched.clear();
    }
    for (const QString &path : wanted) {
        if (!watched.contains(path) && QFileInfo::exists(path))
            m_watcher->addPath(path);
    }
}

bool TSearchWindow::refresh()
{
    const QString fileName = m_diary.FileName();
    bool fresh = false;
    if (!m_index || m_index->FileName() != fileName) {
        m_index = std::make_unique<search::DiaryIndex>(fileName);
        fresh = true;
    }
    if (!fileName.isEmpty())
        watch(fileName);
    // Said where the count goes rather than in a box at each key typed; the next look tries again.
    const bool wasUnreadable = std::exchange(m_unreadable, false);
    try {
        return m_index->Refresh() || fresh || wasUnreadable;
    } catch (const EIniFileException &) {
        m_unreadable = true;
        return true;
    }
}

void TSearchWindow::find()
{
    const search::Query query = search::ParseQuery(Edit1->text());
    m_found->SetFound(m_index.get(), m_index->Find(query));
    if (m_unreadable)
        Label2->setText(QStringLiteral("Не удалось прочитать дневник"));
    else if (query.isEmpty())
        Label2->setText(QStringLiteral("Введите слова, которые были в записи"));
    else
        Label2->setText(QStringLiteral("Найдено записей: %1").arg(m_found->rowCount()));
    fitDateColumn();
}

void TSearchWindow::fitDateColumn()
{
    QHeaderView *header = ResultsView->header();
    const QFontMetrics metrics(ResultsView->font());
    // The title with its sort arrow, and each date found: all in memory, no text is read.
    int width = header->fontMetrics().horizontalAdvance(
                    m_found->headerData(TFoundEntries::DateColumn, Qt::Horizontal, Qt::DisplayRole)
                        .toString()) +
                header->style()->pixelMetric(QStyle::PM_HeaderMarkSize) +
                2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin);
    for (int row = 0; row < m_found->rowCount(); ++row)
        width = std::max(width, metrics.horizontalAdvance(m_found->DateAt(row)));
    const int padding = 2 * ResultsView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    header->resizeSection(TFoundEntries::DateColumn, width + padding);
}

void TSearchWindow::openCurrent()
{
    int row = ResultsView->currentIndex().row();
    if (row < 0 && m_found->rowCount() > 0)
        row = 0;
    if (row < 0)
        return;
    const QString date = m_found->DateAt(row);
    const search::Snippet found = m_found->SnippetAt(row);
    // The diary may have changed since the results were shown: an entry deleted meanwhile is
    // not opened, and the list shows it gone.
    if (refresh()) {
        find();
        if (m_unreadable || !m_diary.SectionExists(date))
            return;
    }
    m_openEntry(date, found);
}

bool TSearchWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == Edit1 && key->key() == Qt::Key_Down && m_found->rowCount() > 0) {
        // From the words down into the results.
        ResultsView->setFocus();
        if (!ResultsView->currentIndex().isValid())
            ResultsView->setCurrentIndex(m_found->index(0, 0));
        return true;
    }
    if (watched == ResultsView && key->key() == Qt::Key_Up &&
        ResultsView->currentIndex().row() <= 0) {
        Edit1->setFocus(); // and back up to them from the first result
        return true;
    }
    if ((watched == Edit1 || watched == ResultsView) && enter) {
        Guarded([this] { openCurrent(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
