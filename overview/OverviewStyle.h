#pragma once

#include "overview/OverviewState.h"

#include <QColor>
#include <QPalette>
#include <QPixmap>

class QPainter;
class QRect;

// How each state of a day is drawn, chosen against the palette of the window (light or dark).
// The states differ in their shape and pattern and in their lightness, not only in their hue,
// so that they are told apart without colour vision, and in grey:
//   whole            a solid block, the darkest on a light background (the lightest on a dark one)
//   photo missing    a bright block striped across
//   changed          a light block with a checker pattern
//   not recorded     an empty frame
//   no page          a thin line through the middle
//   not published    a dotted line along the bottom
class OverviewStyle
{
public:
    explicit OverviewStyle(const QPalette& palette);

    // Whether the palette's base is dark.
    bool isDark() const { return m_dark; }
    // Draws a run of days of one state in `rect` (as high as a row), `cellWidth` pixels each
    // (the days of an empty frame are parted where they are wide enough).
    void paintRun(QPainter& painter, const QRect& rect, OverviewState state, int cellWidth) const;
    // A small picture of a state for the legend, on the palette's base.
    QPixmap swatch(OverviewState state, const QSize& size) const;
    // The frame around the day that has the focus.
    void paintFocus(QPainter& painter, const QRect& cell) const;
    // The colour of the lines of the grid's texts (years, months).
    QColor textColour() const { return m_text; }
    QColor baseColour() const { return m_base; }

private:
    bool m_dark = false;
    QColor m_base;
    QColor m_text;
    QColor m_highlight;
    QColor m_whole;
    QColor m_missing;
    QColor m_missingStripes;
    QColor m_changed;
    QColor m_changedChecks;
    QColor m_frame;
    QColor m_line;
};
