#include "app/TfmMain.h"

#include "harvest/GetTab.h"

#include "search/DaySearch.h"
#include "search/TResultCellDelegate.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>

using namespace Qt::StringLiterals;

// Search tab: the quick search by photo file name, the full-text search, the result grid and
// the double-click that opens a found day in the View tab.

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

void TfmMain::setupSearch()
{
    sgResult->setItemDelegate(new TResultCellDelegate(sgResult));
    sgResult->verticalHeader()->setDefaultSectionSize(ResultRowHeight);
    sgResult->verticalHeader()->setMinimumSectionSize(ResultRowHeight);
    sgResult->setTabKeyNavigation(false);
    for (int column = 0; column < sgResult->columnCount(); ++column)
        sgResult->setItem(0, column, fixedCell(QString()));
    sgResult->setItem(1, 0, fixedCell(QString()));

    connect(btnQS, &QPushButton::clicked, this, &TfmMain::btnQSClick);
    connect(btnFS, &QPushButton::clicked, this, &TfmMain::btnFSClick);
    connect(edQS, &QLineEdit::returnPressed, this, &TfmMain::btnQSClick);
    connect(edFS, &QLineEdit::returnPressed, this, &TfmMain::btnFSClick);
    connect(sgResult, &QTableWidget::doubleClicked, this, &TfmMain::sgResultDblClick);
}

void TfmMain::tsSearchShow()
{
    for (int column = 0; column < 4; ++column)
        sgResult->item(0, column)->setText(MessageText(61101 + column));
    edQS->setFocus();
}

void TfmMain::btnQSClick()
{
    SearchAndFill(SearchKind::PhotoName, edQS->text());
}

void TfmMain::btnFSClick()
{
    SearchAndFill(SearchKind::FullText, edFS->text());
}

void TfmMain::SearchAndFill(SearchKind kind, const QString& text)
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
        TfmMain* window;
        QPointer<QWidget> focused;
        ~CleanUp()
        {
            window->ReadConnection.close();
            window->EnableControlsAfterSearch();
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
        ShowBox(QMessageBox::Critical, MessageText(60002),
                MessageText(61105) + u"\r\n"_s + e.message());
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

void TfmMain::DisableControlsForSearch()
{
    const std::initializer_list<QWidget*> controls = {pcMain, tsGet, tsView,  tsAbout,
                                                      btnFS,  btnQS, sgResult};
    for (QWidget* control : controls)
        control->setEnabled(false);
}

void TfmMain::EnableControlsAfterSearch()
{
    const std::initializer_list<QWidget*> controls = {pcMain, btnFS,   btnQS,   tsGet,
                                                      tsView, tsAbout, sgResult};
    for (QWidget* control : controls)
        control->setEnabled(true);
}

void TfmMain::sgResultDblClick()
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

    pcMain->setCurrentWidget(tsView);
    {
        // The picker follows the chosen day at once; the page itself is shown below.
        const QSignalBlocker block(dtpView);
        dtpView->setDate(day);
    }
    ShowLocalPage(day);
}
