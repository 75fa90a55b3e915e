/*
 * Paints each result cell itself: picks a background and text colour from the option's palette by
 * column, selection and focus state and row parity, then fills the cell and draws its display text
 * on one line, elided and aligned as the model says. A focused cell outside column 0 also gets the
 * style's focus frame, drawn after the painter is restored.
 */
#include "search/TResultCellDelegate.h"

#include "widgets/ReadableColours.h"

#include <QPainter>
#include <QStyle>
#include <QWidget>

void TResultCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const QPalette& palette = option.palette;
    // Column 0 counts as fixed: it takes button colours and never gets a focus frame.
    const bool fixed = index.column() == 0;

    QColor background;
    QColor foreground;
    if (fixed) {
        // Fixed cells are never enabled items (they cannot become current), but they read as
        // ordinary text, not greyed out.
        background = palette.color(QPalette::Active, QPalette::Button);
        foreground = palette.color(QPalette::Active, QPalette::ButtonText);
    } else if ((option.state & QStyle::State_Selected) &&
               !(option.state & QStyle::State_HasFocus)) {
        // The highlight shows only while the cell lacks focus; the focused current cell falls
        // through to the striped colours.
        background = palette.color(QPalette::Highlight);
        foreground = palette.color(QPalette::HighlightedText);
    } else {
        // Row 0 gets Base, row 1 the stripe, row 2 Base again.
        background = index.row() % 2 == 1 ? StripeColour(palette) : palette.color(QPalette::Base);
        foreground = palette.color(QPalette::Text);
    }
    // Whatever the desktop's palette pairs, the text reads on its cell.
    foreground = ReadableOn(foreground, background);

    painter->save();
    painter->fillRect(option.rect, background);
    painter->setClipRect(option.rect);
    painter->setFont(option.font);
    painter->setPen(foreground);
    // Three pixels of inset on each side: a 100-pixel cell leaves 94 for the elided text.
    const QRect textRect = option.rect.adjusted(3, 0, -3, 0);
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                       Qt::ElideRight, textRect.width());
    const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    painter->drawText(textRect, alignment | Qt::TextSingleLine, text);
    painter->restore();

    if (!fixed && (option.state & QStyle::State_HasFocus)) {
        QStyleOptionFocusRect frame;
        // Only the base QStyleOption part (rect, state, palette) is copied into the focus-frame
        // option.
        frame.QStyleOption::operator=(option);
        frame.backgroundColor = background;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style)
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, widget);
    }
}
