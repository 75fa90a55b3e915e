/*
 * Sizes and paints gallery items from the model's roles. IsHeadingRole chooses between a month
 * heading stretched across the view and a fixed-size tile. StateRole and DecorationRole choose
 * between a centred thumbnail, an empty framed placeholder and a crossed one, and DisplayRole
 * gives the text. The view is kept only to read its viewport width and spacing for headings, and
 * the painter state is saved on entry and restored on both return paths.
 */
#include "gallery/GalleryDelegate.h"

#include "gallery/GalleryModel.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>

namespace {

constexpr int TilePadding = 6;

} // namespace

GalleryDelegate::GalleryDelegate(QListView* view) : QStyledItemDelegate(view), m_view(view) {}

QSize GalleryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int line = option.fontMetrics.height();
    if (index.data(GalleryModel::IsHeadingRole).toBool()) {
        // As wide as the view, so a heading starts a row of its own and ends it.
        const int width = m_view->viewport()->width() - 2 * m_view->spacing() - 1;
        // The height is two text lines plus 8 pixels.
        return {qMax(ThumbnailEdge, width), 2 * line + 8};
    }
    // A tile is 128 + 12 = 140 wide and 128 + line + 18 tall, so 159 tall with a line of 13.
    return {ThumbnailEdge + 2 * TilePadding, ThumbnailEdge + line + 3 * TilePadding};
}

void GalleryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    const QPalette& palette = option.palette;
    // Saved because the font and pens change below; the heading branch restores before its early
    // return.
    painter->save();
    if (index.data(GalleryModel::IsHeadingRole).toBool()) {
        QFont font = option.font;
        font.setBold(true);
        // The window's font may be set in pixels, and then has no point size.
        if (font.pixelSize() > 0)
            font.setPixelSize(qRound(font.pixelSize() * 1.25));
        else
            font.setPointSizeF(font.pointSizeF() * 1.25);
        painter->setFont(font);
        painter->setPen(palette.color(QPalette::Text));
        // The text sits 4 pixels in from each side and bottom-aligned 6 pixels above the item's
        // bottom, which keeps it clear of the rule drawn 2 pixels above the bottom.
        const QRect text = option.rect.adjusted(4, 0, -4, -6);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom,
                          index.data(Qt::DisplayRole).toString());
        painter->setPen(palette.color(QPalette::Mid));
        painter->drawLine(option.rect.left() + 4, option.rect.bottom() - 2, option.rect.right() - 4,
                          option.rect.bottom() - 2);
        painter->restore();
        return;
    }

    // Selection fills the whole tile under the image; the title pen switches to HighlightedText
    // further down.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, palette.color(QPalette::Highlight));
    // The thumbnail box is a 128-pixel square, 6 pixels in from the tile's top-left corner.
    const QRect box(option.rect.left() + TilePadding, option.rect.top() + TilePadding,
                    ThumbnailEdge, ThumbnailEdge);
    const auto state = GalleryModel::ThumbState(index.data(GalleryModel::StateRole).toInt());
    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    if (!image.isNull()) {
        // Example: a 1920×1080 image scales to 128×72, and the target below places it (128 − 72) /
        // 2 = 28 pixels down, centred in the box.
        const QSize size = image.size().scaled(box.size(), Qt::KeepAspectRatio);
        const QRect target(box.left() + (box.width() - size.width()) / 2,
                           box.top() + (box.height() - size.height()) / 2, size.width(),
                           size.height());
        painter->drawImage(target, image);
    } else {
        // Inset 8 pixels at the sides and 16 at the top and bottom, the placeholder is 112×96
        // inside the 128 box.
        painter->fillRect(box.adjusted(8, 16, -8, -16), palette.color(QPalette::AlternateBase));
        painter->setPen(palette.color(QPalette::Mid));
        painter->drawRect(box.adjusted(8, 16, -8, -16));
        // Missing covers both a day with no photo name and a photo that could not be made into a
        // thumbnail; a thumbnail still waiting shows only the frame.
        if (state == GalleryModel::ThumbState::Missing) {
            // The placeholder of a photo that is not there.
            const QRect frame = box.adjusted(8, 16, -8, -16);
            painter->drawLine(frame.topLeft(), frame.bottomRight());
            painter->drawLine(frame.topRight(), frame.bottomLeft());
        }
    }

    // The title row starts TilePadding below the box, is inset 2 pixels on each side and one line
    // high, and is cut with an ellipsis to that width.
    const QRect text(option.rect.left() + 2, box.bottom() + TilePadding, option.rect.width() - 4,
                     option.fontMetrics.height());
    painter->setPen(palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                        : QPalette::Text));
    painter->drawText(text, Qt::AlignHCenter | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                    Qt::ElideRight, text.width()));
    painter->restore();
}
