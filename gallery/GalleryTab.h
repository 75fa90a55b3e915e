#pragma once

#include <QDate>
#include <QWidget>

class GalleryModel;
class UiContext;
class QListView;
class Thumbnailer;

// The Gallery tab (tsGallery): every recorded day as a thumbnail with its title, newest first
// and grouped by month. A double-click on a day reports it; showing it is the window's
// business.
class GalleryTab : public QWidget
{
    Q_OBJECT
public:
    explicit GalleryTab(UiContext& context, QWidget* parent = nullptr);
    ~GalleryTab() override;

    // Reads the recorded days afresh.
    void tsGalleryShow();

    QListView* lvGallery = nullptr;
    GalleryModel* Model = nullptr;
    Thumbnailer* Thumbnails = nullptr;

signals:
    void dayChosen(const QDate& day);

private:
    void prefetchBelowScreen();

    UiContext& m_context;
};
