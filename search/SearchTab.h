#pragma once

#include "store/RecordStore.h"

#include <QDate>
#include <QWidget>

class UiContext;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class SearchResultModel;
enum class SearchKind;

// The Search tab (tsSearch): the quick search by photo file name, the full-text search and
// the grid of the days found. A double-click on a found day, or Enter on it, reports the day;
// showing it is the window's business.
class SearchTab : public QWidget
{
    Q_OBJECT
public:
    explicit SearchTab(UiContext& context, QWidget* parent = nullptr);

    void tsSearchShow();
    // Runs one search and fills sgResult with the days found, in the database's order (No.
    // ascending), and says below the grid how many were found or that none matched. Controls
    // are enabled and the connection closed on every path.
    void SearchAndFill(SearchKind kind, const QString& text);

    bool HasSearchResult = false;
    // The connection the searches read through; open only while a search runs.
    StoreConnection ReadConnection;

    // ---- controls; each objectName is its field name ----
    QFrame* plSearchTop = nullptr;
    QLabel* stQuick = nullptr;
    QLineEdit* edQS = nullptr;
    QPushButton* btnQS = nullptr;
    QLabel* stFS = nullptr;
    QLineEdit* edFS = nullptr;
    QPushButton* btnFS = nullptr;
    QFrame* plSearchResult = nullptr;
    QTableView* sgResult = nullptr;
    SearchResultModel* ResultModel = nullptr;
    // How many days the last search found, or that none matched.
    QLabel* stFound = nullptr;

signals:
    // A search starts (true) or has ended (false): the rest of the window is not usable
    // meanwhile.
    void searchRunning(bool running);
    // The user double-clicked a found day or pressed Enter on it.
    void dayChosen(const QDate& day);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void btnQSClick();
    void btnFSClick();
    void DisableControlsForSearch();
    void EnableControlsAfterSearch();
    void sgResultDblClick();
    void plSearchResultResize();
    void buildControls();
    void sizeColumns();
    // The column headings in the user's language.
    void setHeadings();

    UiContext& m_context;
    bool m_columnsSized = false;
    bool m_userSized = false;
    bool m_sizingColumns = false;
};
