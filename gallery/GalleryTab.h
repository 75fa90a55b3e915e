#pragma once

#include "store/DayTexts.h"

#include <QDate>
#include <QPersistentModelIndex>
#include <QTimer>
#include <QWidget>

class GalleryModel;
class UiContext;
class QListView;
class Thumbnailer;

// The Gallery tab (tsGallery): every recorded day as a thumbnail with its title, newest first
// and grouped by month. A double-click on a day, or Enter on it, reports it; showing it is the
// window's business.
class GalleryTab : public QWidget
{
    Q_OBJECT
public:
    explicit GalleryTab(UiContext& context, QWidget* parent = nullptr);
    ~GalleryTab() override;

    // The tab is shown: the first time the days are read in the background as the view asks
    // for them; afterwards only what changed meanwhile is applied, and the place is kept, and
    // the placeholders of photos that have come on disk since are tried again.
    void tsGalleryShow();
    // A day was just recorded: it takes its place without the other days being read again.
    // `row` is the day's row as written; without it, the row is read from the store.
    void dayRecorded(const QDate& day, const DayTexts& row);
    void dayRecorded(const QDate& day);
    // A normal photo has just come on disk: its tile's placeholder gives way to the thumbnail.
    void photoArrived(const QString& fileName);

    QListView* lvGallery = nullptr;
    GalleryModel* Model = nullptr;
    Thumbnailer* Thumbnails = nullptr;

signals:
    void dayChosen(const QDate& day);

private:
    void prefetchBelowScreen();
    void notePlace();
    void keepPlace();

    UiContext& m_context;
    // The day at the top of the screen and how far below the top it was, while rows change.
    QPersistentModelIndex m_placeDay;
    int m_placeOffset = 0;
    int m_placeTries = 0;
    QTimer m_placeTimer;
};
