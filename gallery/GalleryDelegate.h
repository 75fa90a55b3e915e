#pragma once

#include <QStyledItemDelegate>

class QListView;

// Paints the gallery: a month heading across the whole width, or a day's tile with its
// thumbnail (a framed placeholder while it is being made, a crossed frame for a missing
// photo) and the title under it, elided to one line.
class GalleryDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GalleryDelegate(QListView* view);

    static constexpr int ThumbnailEdge = 128;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QListView* m_view;
};
