#include "search/SearchTab.h"

#include "base/BackgroundThread.h"
#include "base/MessageIds.h"
#include "search/DaySearch.h"
#include "search/SearchResultModel.h"
#include "search/TResultCellDelegate.h"
#include "store/PodError.h"
#include "store/StoreError.h"
#include "widgets/ControlMaking.h"
#include "widgets/Resource.h"
#include "widgets/UiContext.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QThreadPool>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Room above and below a line of text in a result row.
constexpr int RowPadding = 6;

} // namespace

SearchTab::SearchTab(UiContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    named(this, "tsSearch", 32004);
    buildControls();

    sgResult->setItemDelegate(new TResultCellDelegate(sgResult));
    sgResult->setTabKeyNavigation(false);

    connect(btnQS, &QPushButton::clicked, this, &SearchTab::btnQSClick);
    connect(btnFS, &QPushButton::clicked, this, &SearchTab::btnFSClick);
    connect(edQS, &QLineEdit::returnPressed, this, &SearchTab::btnQSClick);
    connect(edFS, &QLineEdit::returnPressed, this, &SearchTab::btnFSClick);
    connect(sgResult, &QTableView::doubleClicked, this, &SearchTab::sgResultDblClick);
    connect(sgResult->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!m_sizingColumns)
            m_userSized = true;
    });

    // The description takes the width the other columns leave, until the user sizes one.
    plSearchResult->installEventFilter(this);
    // Enter opens the current row's day, as a double-click does.
    sgResult->installEventFilter(this);
}

void SearchTab::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    plSearchTop = MakePanel(this, "plSearchTop");
    plSearchTop->setFixedHeight(49);
    stQuick = named(new QLabel(plSearchTop), "stQuick", 35001);
    stQuick->setGeometry(8, 19, 154, 17);
    edQS = named(new QLineEdit(plSearchTop), "edQS");
    edQS->setGeometry(168, 16, 129, 21);
    btnQS = named(new QPushButton(plSearchTop), "btnQS", 35003);
    btnQS->setGeometry(304, 13, 75, 25);
    stFS = named(new QLabel(plSearchTop), "stFS", 35002);
    stFS->setGeometry(408, 19, 78, 17);
    edFS = named(new QLineEdit(plSearchTop), "edFS");
    edFS->setGeometry(496, 16, 193, 21);
    btnFS = named(new QPushButton(plSearchTop), "btnFS", Msg::FullTextSearchButton);
    btnFS->setGeometry(696, 13, 75, 25);
    // The labels name their edit boxes; the two buttons say what each searches.
    stQuick->setBuddy(edQS);
    stFS->setBuddy(edFS);
    spoken(btnQS, Msg::PhotoNameSearchName, Msg::PhotoNameSearchName);
    spoken(btnFS, Msg::FullTextSearchName, Msg::FullTextSearchName);

    plSearchResult = MakePanel(this, "plSearchResult");
    auto* resultLayout = new QVBoxLayout(plSearchResult);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    sgResult = named(new QTableView(plSearchResult), "sgResult");
    spoken(sgResult, Msg::SearchResultsName);
    ResultModel = new SearchResultModel(sgResult);
    sgResult->setModel(ResultModel);
    sgResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgResult->setSelectionMode(QAbstractItemView::SingleSelection);
    sgResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgResult->setWordWrap(false);
    sgResult->setTextElideMode(Qt::ElideRight);
    sgResult->verticalHeader()->setVisible(false);
    // One height for every row, whatever script its texts are in.
    sgResult->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgResult->verticalHeader()->setDefaultSectionSize(sgResult->fontMetrics().height() +
                                                      RowPadding);
    QHeaderView* header = sgResult->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setSortIndicator(SearchResultModel::NumberColumn, Qt::AscendingOrder);
    sgResult->setSortingEnabled(true);
    resultLayout->addWidget(sgResult);
    stFound = named(new QLabel(plSearchResult), "stFound");
    stFound->setContentsMargins(6, 3, 6, 3);
    resultLayout->addWidget(stFound);

    layout->addWidget(plSearchTop);
    layout->addWidget(plSearchResult, 1);
}

void SearchTab::setHeadings()
{
    ResultModel->setHeadings(
        {m_context.MessageText(Msg::ColumnNumber), m_context.MessageText(Msg::ColumnDate),
         m_context.MessageText(Msg::ColumnTitle), m_context.MessageText(Msg::ColumnDescription),
         m_context.MessageText(Msg::ColumnPhotoFile)});
}

void SearchTab::tsSearchShow()
{
    setHeadings();
    if (!m_columnsSized) {
        m_columnsSized = true;
        sizeColumns();
    }
    edQS->setFocus();
}

void SearchTab::btnQSClick()
{
    SearchAndFill(SearchKind::PhotoName, SearchedPhrase(edQS->text()));
}

void SearchTab::btnFSClick()
{
    SearchAndFill(SearchKind::FullText, SearchedPhrase(edFS->text()));
}

void SearchTab::SearchAndFill(SearchKind kind, const QString& text)
{
    HasSearchResult = false;
    ResultModel->clear();
    stFound->clear();
    if (text.size() > MaxSearchTextLength) {
        const QString message =
            m_context.MessageText(Msg::SearchTextTooLong).arg(MaxSearchTextLength);
        stFound->setText(message);
        m_context.ShowBox(QMessageBox::Information, m_context.MessageText(Msg::InformationCaption),
                          message);
        return;
    }

    // Disabling the page control takes the keyboard focus away; it comes back afterwards to
    // the control that had it (the edit box where Enter was pressed).
    const QPointer<QWidget> focused = QApplication::focusWidget();
    DisableControlsForSearch();
    struct CleanUp
    {
        SearchTab* tab;
        QPointer<QWidget> focused;
        ~CleanUp()
        {
            tab->ReadConnection.close();
            tab->EnableControlsAfterSearch();
            if (focused && focused->isEnabled())
                focused->setFocus();
        }
    } cleanUp{this, focused};

    // The search runs on a worker thread with the connection of its own; the window goes on
    // answering meanwhile (its other controls are disabled until the search ends).
    QList<qint64> found;
    QList<SearchResultModel::Row> rows;
    QString unreadable;
    std::exception_ptr failure;
    {
        QEventLoop waiting;
        auto work = [&] {
            // The window's painting comes first.
            LowerThreadPriority();
            try {
                ReadConnection.setPath(m_context.paths.store());
                ReadConnection.open();
                try {
                    // Through the search index when it is in step; only the first page of
                    // days is read here, the rest as the grid scrolls to them.
                    found = FindDayRows(ReadConnection, kind, text);
                    rows = SearchResultModel::RowsOf(ReadFoundDays(
                        ReadConnection,
                        found.first(qMin<qsizetype>(found.size(), SearchResultModel::PageRows))));
                } catch (const StoreProviderError&) {
                    throw;
                } catch (const StoreEngineError&) {
                    throw;
                } catch (const PodError& e) {
                    // A stored text that does not read back is the data's fault, not the
                    // program's: the user is told and the search ends without results.
                    unreadable = e.message();
                    found.clear();
                    rows.clear();
                }
            } catch (...) {
                failure = std::current_exception();
            }
            ReadConnection.close();
            QMetaObject::invokeMethod(&waiting, "quit", Qt::QueuedConnection);
        };
        QThreadPool pool;
        pool.start(QRunnable::create(std::move(work)));
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
        pool.waitForDone();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!unreadable.isNull())
        m_context.ShowBox(QMessageBox::Critical, m_context.MessageText(Msg::ErrorCaption),
                          m_context.MessageText(Msg::StoredTextUnreadable) + u"\r\n"_s +
                              unreadable);

    // A new search starts in the database's order.
    sgResult->horizontalHeader()->setSortIndicator(SearchResultModel::NumberColumn,
                                                   Qt::AscendingOrder);
    const qsizetype count = found.size();
    ResultModel->setFound(std::move(found), m_context.paths.store(), std::move(rows));
    if (count == 0) {
        stFound->setText(m_context.MessageText(Msg::NoDayFound));
        return;
    }
    stFound->setText(count == 1 ? m_context.MessageText(Msg::OneDayFound)
                                : m_context.MessageText(Msg::DaysFound).arg(count));
    sgResult->setCurrentIndex(ResultModel->index(0, SearchResultModel::DateColumn));
    HasSearchResult = true;
}

void SearchTab::DisableControlsForSearch()
{
    // The window disables the page control and the other tabs first.
    emit searchRunning(true);
    for (QWidget* control : {static_cast<QWidget*>(btnFS), static_cast<QWidget*>(btnQS),
                             static_cast<QWidget*>(sgResult)})
        control->setEnabled(false);
}

void SearchTab::EnableControlsAfterSearch()
{
    emit searchRunning(false);
    for (QWidget* control : {static_cast<QWidget*>(btnFS), static_cast<QWidget*>(btnQS),
                             static_cast<QWidget*>(sgResult)})
        control->setEnabled(true);
}

void SearchTab::sgResultDblClick()
{
    if (!HasSearchResult)
        return;
    // The grid's current row decides, whichever cell was double-clicked.
    const QDate day = ResultModel->dayAt(sgResult->currentIndex().row());
    if (!day.isValid())
        return;
    emit dayChosen(day);
}

void SearchTab::sizeColumns()
{
    // No., date and photo fit their usual texts; title and description share the rest.
    const QScopedValueRollback sizing(m_sizingColumns, true);
    const QFontMetrics metrics = sgResult->fontMetrics();
    const int number = metrics.horizontalAdvance(u"00000"_s) + 12;
    const int date = metrics.horizontalAdvance(QLocale::system().toString(
                         QDate(2000, 12, 28), PickerDateFormat(QLocale::system()))) +
                     16;
    const int photo = metrics.horizontalAdvance(u"20001228_wallpaper_name.jpg"_s);
    // And wide enough for their headings in the user's language, with the sort arrow.
    const QHeaderView* header = sgResult->horizontalHeader();
    const auto headed = [header](int column, int width) {
        const QString heading = header->model()->headerData(column, Qt::Horizontal).toString();
        return qMax(width, header->fontMetrics().horizontalAdvance(heading) + 28);
    };
    sgResult->setColumnWidth(SearchResultModel::NumberColumn,
                             headed(SearchResultModel::NumberColumn, number));
    sgResult->setColumnWidth(SearchResultModel::DateColumn,
                             headed(SearchResultModel::DateColumn, date));
    sgResult->setColumnWidth(SearchResultModel::PhotoColumn, photo);
    plSearchResultResize();
}

void SearchTab::plSearchResultResize()
{
    // Until the user sizes the columns, the title gets a third and the description the rest.
    if (m_userSized)
        return;
    const QScopedValueRollback sizing(m_sizingColumns, true);
    int fixed = 0;
    for (int column : {SearchResultModel::NumberColumn, SearchResultModel::DateColumn,
                       SearchResultModel::PhotoColumn})
        fixed += sgResult->columnWidth(column);
    const int rest = qMax(120, sgResult->viewport()->width() - fixed);
    sgResult->setColumnWidth(SearchResultModel::TitleColumn, rest / 3);
    sgResult->setColumnWidth(SearchResultModel::DiscColumn, rest - rest / 3);
}

void SearchTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Headed as soon as the language is known: the grid is read out before its tab is shown.
    if (event->type() == QEvent::LanguageChange)
        setHeadings();
}

bool SearchTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == plSearchResult)
        plSearchResultResize();
    if (event->type() == QEvent::KeyPress && watched == sgResult) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            sgResultDblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
