#include "overview/OverviewStyle.h"

#include <QPainter>

namespace {

// A colour between `a` and `b`: `share` of the way towards `b`.
QColor mixed(const QColor& a, const QColor& b, double share)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share),
                            float(a.greenF() + (b.greenF() - a.greenF()) * share),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

} // namespace

OverviewStyle::OverviewStyle(const QPalette& palette)
    : m_base(palette.color(QPalette::Base)), m_text(palette.color(QPalette::Text)),
      m_highlight(palette.color(QPalette::Highlight))
{
    m_dark = m_base.lightness() < 128;
    // Hues from a set that stays apart for the common kinds of colour blindness (bluish
    // green, vermillion, yellow), at lightnesses that keep the states' order in grey: whole
    // furthest from the base, then the missing photo, the changed one nearest to it.
    if (m_dark) {
        m_whole = QColor(0x5f, 0xd3, 0xa8);
        m_missing = QColor(0xff, 0x70, 0x2e);
        m_missingStripes = QColor(0x3a, 0x12, 0x00);
        m_changed = QColor(0x7a, 0x5f, 0x10);
        m_changedChecks = QColor(0x20, 0x18, 0x00);
    } else {
        m_whole = QColor(0x0b, 0x5e, 0x43);
        m_missing = QColor(0xe8, 0x55, 0x10);
        m_missingStripes = QColor(0x5c, 0x1d, 0x00);
        m_changed = QColor(0xf2, 0xd0, 0x4b);
        m_changedChecks = QColor(0x8a, 0x6a, 0x00);
    }
    // The lines of the empty days follow the palette's text, softened towards the base.
    m_frame = mixed(m_text, m_base, 0.35);
    m_line = mixed(m_text, m_base, 0.55);
}

void OverviewStyle::paintRun(QPainter& painter, const QRect& rect, OverviewState state,
                             int cellWidth) const
{
    switch (state) {
    case OverviewState::Whole:
        painter.fillRect(rect, m_whole);
        break;
    case OverviewState::PhotoMissing:
        painter.fillRect(rect, m_missing);
        painter.fillRect(rect, QBrush(m_missingStripes, Qt::HorPattern));
        break;
    case OverviewState::Changed:
        painter.fillRect(rect, m_changed);
        painter.fillRect(rect, QBrush(m_changedChecks, Qt::Dense6Pattern));
        break;
    case OverviewState::NotRecorded: {
        // An empty frame: its top and bottom lines, and an upright line between days wide
        // enough to part.
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), m_frame);
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), m_frame);
        const int step = cellWidth >= 4 ? cellWidth : rect.width();
        for (int x = rect.left(); x <= rect.right(); x += step)
            painter.fillRect(QRect(x, rect.top(), 1, rect.height()), m_frame);
        painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), m_frame);
        break;
    }
    case OverviewState::NoPage:
        painter.fillRect(QRect(rect.left(), rect.center().y() - 1, rect.width(), 2), m_line);
        break;
    case OverviewState::NotPublished:
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1),
                         QBrush(m_line, Qt::Dense4Pattern));
        break;
    }
}

QPixmap OverviewStyle::swatch(OverviewState state, const QSize& size) const
{
    QPixmap pixmap(size);
    pixmap.fill(m_base);
    QPainter painter(&pixmap);
    const int cell = qMax(4, size.width() / 3);
    paintRun(painter, QRect(QPoint(0, 0), size), state, cell);
    return pixmap;
}

void OverviewStyle::paintFocus(QPainter& painter, const QRect& cell) const
{
    // Two rings, the highlight outside the base, so the frame shows on every state.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_highlight, 2));
    painter.drawRect(cell.adjusted(-2, -2, 1, 1));
    painter.setPen(QPen(m_base, 1));
    painter.drawRect(cell.adjusted(-1, -1, 0, 0));
}
