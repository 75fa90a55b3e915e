#pragma once

#include "download/PhotoRepair.h"
#include "overview/CollectionOverview.h"

#include <QDate>
#include <QIcon>
#include <QList>
#include <QTimer>
#include <QWidget>

class DayMapView;
class OverviewReader;
class UiContext;
class QFrame;
class QLabel;

// The Overview tab (tsOverview): the whole collection at a glance. Every day from the
// archive's first day to the end of this year as a cell (DayMapView), coloured and patterned
// by its state, with a legend that counts the days of each state in the year of the day that
// has the focus and in all, and a line that names that day and its state. Activating a day
// (a click, Enter) reports it: a recorded day whose photos are whole (or changed) is to be
// shown; for a day not recorded, or one whose photo is missing, empty or cut, the tab offers
// to fetch it and reports the answer. Carrying it out is the window's business.
class OverviewTab : public QWidget
{
    Q_OBJECT
public:
    explicit OverviewTab(UiContext& context, QWidget* parent = nullptr);
    ~OverviewTab() override;

    // The tab's image: a few days' cells.
    static QIcon TabIcon();

    // The tab is shown: the collection is looked at in the background, the former overview
    // staying in view until the new one comes.
    void tsOverviewShow();
    // A day was recorded or a photo fetched: while the tab is shown it looks again shortly
    // (changes close together are looked at once); otherwise when it is shown next.
    void collectionChanged();
    // What a day's cell says in its tool-tip and in the line under the cells.
    QString dayDescription(const QDate& day) const;
    // What a year's label says in its tool-tip: the year's days by state.
    QString yearDescription(int year) const;
    // The overview shown now.
    const CollectionOverview& overview() const;

    DayMapView* gdDays = nullptr;
    QLabel* stDay = nullptr;     // the day with the focus and its state
    QLabel* stReading = nullptr; // shown while the first overview is being made
    QFrame* plLegend = nullptr;
    OverviewReader* Reader = nullptr;

signals:
    // Show this recorded day.
    void dayChosen(const QDate& day);
    // The user asked to fetch this day from the publisher (it is not recorded).
    void dayFetchAsked(const QDate& day);
    // The user asked to fetch these photo files of a recorded day again.
    void photosFetchAsked(const QList<MissingPhoto>& photos);
    // The overview in view has changed (a read has ended).
    void overviewShown();

private:
    void buildLegend();
    void showOverview(const CollectionOverview& overview);
    void showLegendCounts();
    void dayActivated(const QDate& day);
    void offerPhotos(const QDate& day);
    void offerDay(const QDate& day);
    QString stateName(OverviewState state) const;
    QString faultsText(FileState normal, FileState large) const;

    UiContext& m_context;
    bool m_changed = false;
    QTimer m_lookAgain;
    QLabel* m_yearHeading = nullptr;
    QList<QLabel*> m_yearCounts;
    QList<QLabel*> m_allCounts;
    QList<QLabel*> m_stateNames;
    QList<QLabel*> m_swatches;
    int m_legendYear = 0;
};
