#include "search/SearchTab.h"

#include "app/MessageIds.h"
#include "app/PodContext.h"
#include "app/PodError.h"
#include "app/ControlMaking.h"
#include "search/DaySearch.h"
#include "search/TResultCellDelegate.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int ResultRowHeight = 18;

// Row 0 and column 0 are fixed: they can be neither selected nor made the current cell.
QTableWidgetItem* fixedCell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::NoItemFlags);
    return item;
}

QTableWidgetItem* dataCell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

SearchTab::SearchTab(PodContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    named(this, "tsSearch", 32004);
    buildControls();

    sgResult->setItemDelegate(new TResultCellDelegate(sgResult));
    sgResult->verticalHeader()->setDefaultSectionSize(ResultRowHeight);
    sgResult->verticalHeader()->setMinimumSectionSize(ResultRowHeight);
    sgResult->setTabKeyNavigation(false);
    for (int column = 0; column < sgResult->columnCount(); ++column)
        sgResult->setItem(0, column, fixedCell(QString()));
    sgResult->setItem(1, 0, fixedCell(QString()));

    connect(btnQS, &QPushButton::clicked, this, &SearchTab::btnQSClick);
    connect(btnFS, &QPushButton::clicked, this, &SearchTab::btnFSClick);
    connect(edQS, &QLineEdit::returnPressed, this, &SearchTab::btnQSClick);
    connect(edFS, &QLineEdit::returnPressed, this, &SearchTab::btnFSClick);
    connect(sgResult, &QTableWidget::doubleClicked, this, &SearchTab::sgResultDblClick);

    // The grid's layout rule runs from the resize events of its panel.
    plSearchResult->installEventFilter(this);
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
    btnFS = named(new QPushButton(plSearchTop), "btnFS", 35003);
    btnFS->setGeometry(696, 13, 75, 25);

    plSearchResult = MakePanel(this, "plSearchResult");
    auto* resultLayout = new QVBoxLayout(plSearchResult);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    sgResult = named(new QTableWidget(2, 4, plSearchResult), "sgResult");
    sgResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgResult->setSelectionMode(QAbstractItemView::SingleSelection);
    sgResult->setSelectionBehavior(QAbstractItemView::SelectItems);
    sgResult->horizontalHeader()->setVisible(false);
    sgResult->verticalHeader()->setVisible(false);
    const int widths[4] = {31, 70, 527, 132};
    for (int c = 0; c < 4; ++c)
        sgResult->setColumnWidth(c, widths[c]);
    for (int r = 0; r < 2; ++r)
        sgResult->setRowHeight(r, ResultRowHeight);
    resultLayout->addWidget(sgResult);

    layout->addWidget(plSearchTop);
    layout->addWidget(plSearchResult, 1);
}

void SearchTab::tsSearchShow()
{
    for (int column = 0; column < 4; ++column)
        sgResult->item(0, column)->setText(m_context.MessageText(Msg::ColumnNumber + column));
    edQS->setFocus();
}

void SearchTab::btnQSClick()
{
    SearchAndFill(SearchKind::PhotoName, edQS->text());
}

void SearchTab::btnFSClick()
{
    SearchAndFill(SearchKind::FullText, edFS->text());
}

void SearchTab::SearchAndFill(SearchKind kind, const QString& text)
{
    HasSearchResult = false;
    m_resultDates.clear();
    sgResult->setRowCount(1);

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

    ReadConnection.open();
    QList<FoundDay> days;
    try {
        days = FindDays(ReadConnection, kind, text);
    } catch (const StoreProviderError&) {
        throw;
    } catch (const StoreEngineError&) {
        throw;
    } catch (const PodError& e) {
        // A stored text that does not read back is the data's fault, not the program's: the
        // user is told and the search ends without results.
        ReadConnection.close();
        m_context.ShowBox(QMessageBox::Critical, m_context.MessageText(Msg::ErrorCaption),
                          m_context.MessageText(Msg::StoredTextUnreadable) + u"\r\n"_s +
                              e.message());
        days.clear();
    }
    ReadConnection.close();

    if (days.isEmpty()) {
        sgResult->setRowCount(2);
        sgResult->setItem(1, 0, fixedCell(QString()));
        for (int column = 1; column < 4; ++column)
            sgResult->setItem(1, column, dataCell(QString()));
        return;
    }

    const QLocale locale;
    sgResult->setRowCount(int(days.size()) + 1);
    for (int k = 1; k <= days.size(); ++k) {
        const FoundDay& day = days.at(k - 1);
        const QString dateText =
            day.Day.isValid() ? locale.toString(day.Day, QLocale::ShortFormat) : day.DayText;
        sgResult->setItem(k, 0, fixedCell(QString::number(k)));
        sgResult->setItem(k, 1, dataCell(dateText));
        sgResult->setItem(k, 2, dataCell(day.Disc));
        sgResult->setItem(k, 3, dataCell(day.Photo));
        // The day is kept as a value: the regional text in the grid is never read back.
        m_resultDates.append(day.Day);
    }
    sgResult->setCurrentCell(1, 1);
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
    const int row = sgResult->currentRow();
    if (row < 1 || row > m_resultDates.size())
        return;
    const QDate day = m_resultDates.at(row - 1);
    if (!day.isValid())
        return;
    emit dayChosen(day);
}

void SearchTab::plSearchResultResize()
{
    // The grid's other columns are fixed; this distance is not scaled.
    sgResult->setColumnWidth(2, qMax(0, plSearchResult->width() - 257));
}

bool SearchTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == plSearchResult)
        plSearchResultResize();
    return QWidget::eventFilter(watched, event);
}
