#pragma once

#include <QListView>

// The gallery's list view. A thumbnail that arrives changes how a tile looks, never its size:
// it repaints that tile alone, where the list view would lay out every item again (which at
// many thousand days is far longer than a frame). Enter on the current tile is reported as a
// double-click on it would be.
class GalleryView : public QListView
{
    Q_OBJECT
public:
    using QListView::QListView;

signals:
    void enterPressed(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
};
