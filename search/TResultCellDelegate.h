#pragma once

#include <QStyledItemDelegate>

// Paints the cells of the search result grid. Row 0 (the column headings) and column 0 (the
// result numbers) are fixed cells in the button face colour. Data cells are striped: even rows
// light grey, odd rows the grid's own background; a selected cell shows the highlight colour
// while it is not the focused current cell. Text starts 2 pixels right of and below the
// cell's corner and is clipped to the cell.
class TResultCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr QRgb StripeColor = 0xFFEEEEEE;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
