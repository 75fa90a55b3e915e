#pragma once

#include <QStyledItemDelegate>

// Paints the cells of the search result grid. Column 0 (the result numbers) is drawn in the
// button face colour. The other cells are striped: the first row in the grid's own background,
// the second in the palette's stripe colour (widgets/ReadableColours.h) and so on; a selected
// cell shows the highlight colour while it is not the focused current cell. Every colour comes
// from the grid's palette, and the text is made readable on its cell where the palette's own
// pair is not. Text is one line, centred vertically, elided to the cell's width.
class TResultCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
