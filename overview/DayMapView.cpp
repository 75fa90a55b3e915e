/*
 * Draws the overview as a grid with a row per year and 366 day columns grouped by month. The
 * layout is that of a leap year, so each date keeps its column in every year. layoutCells derives
 * cell size and scroll range from the font and the viewport, and it runs again after every change
 * of overview, size, font or style. cellRect, dayAt and yearAt convert between dates and viewport
 * pixels, taking the scroll bar's value into account. The focus day is clamped into the overview,
 * kept in view, moved by keys and clicks, and reported through focusDayChanged. Enter, Space, or a
 * click released on the pressed day emits activated.
 */
#include "overview/DayMapView.h"

#include "overview/OverviewStyle.h"
#include "store/ArchiveDays.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The first column of each month in a leap year, so that every date has a column of its own.
constexpr int MonthStart[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
// dayAt uses these lengths to reject a point past a month's last column, and each month heading
// uses them for its full width.
constexpr int LeapDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int Columns = 366;
// The widest and narrowest a day is drawn.
constexpr int NarrowestCell = 2;
// Example: a room of 1830 pixels gives 1830 / 366 = 5 per cell; 500 gives 1, raised to 2; 5000
// gives 13, cut to 10.
constexpr int WidestCell = 10;

} // namespace

DayMapView::DayMapView(QWidget* parent)
    : QAbstractScrollArea(parent), m_style(std::make_unique<OverviewStyle>(palette()))
{
    // A click as well as Tab must give the widget the keyboard focus that keyPressEvent needs.
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent fills its whole exposed area with the base colour, so Qt need not clear the
    // background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    layoutCells();
}

DayMapView::~DayMapView() = default;

void DayMapView::setOverview(const CollectionOverview& overview)
{
    m_overview = overview;
    layoutCells();
    // A focus day the new overview lacks moves to today, clamped into it. With an empty overview,
    // clampedDay is invalid and the focus is left as it is.
    if (!m_overview.contains(m_focus))
        setFocusDay(clampedDay(m_overview.today()));
    viewport()->update();
}

void DayMapView::setDescriptions(std::function<QString(const QDate&)> day,
                                 std::function<QString(int year)> year)
{
    m_describeDay = std::move(day);
    m_describeYear = std::move(year);
}

QDate DayMapView::clampedDay(const QDate& day) const
{
    if (m_overview.isEmpty() || !day.isValid())
        return {};
    const QDate last(m_overview.lastYear(), 12, 31);
    // The clamp's bounds are always in order, because the overview's last year is never before the
    // first archive day's year.
    return std::clamp(day, FirstArchiveDay, last);
}

void DayMapView::setFocusDay(const QDate& day)
{
    const QDate wanted = clampedDay(day);
    if (!wanted.isValid())
        return;
    // The view scrolls even when the focus stays the same, so setting the same day again brings it
    // back into view.
    scrollToDay(wanted);
    if (wanted == m_focus)
        return;
    // The old and the new cell are both repainted, so the focus frame moves from one to the other.
    updateDay(m_focus);
    m_focus = wanted;
    updateDay(m_focus);
    if (m_describeDay)
        setAccessibleDescription(m_describeDay(m_focus));
    emit focusDayChanged(m_focus);
}

void DayMapView::layoutCells()
{
    const QFontMetrics metrics(font());
    m_labelWidth = metrics.horizontalAdvance(u"0000"_s) + 10;
    m_headerHeight = metrics.height() + 4;
    m_rowHeight = std::max(12, metrics.height() - 2);
    // This is the width left after the year labels, the 11 gaps between the 12 months, and a
    // 4-pixel margin.
    const int room = viewport()->width() - m_labelWidth - 11 * MonthGap - 4;
    m_cellWidth = std::clamp(room / Columns, NarrowestCell, WidestCell);

    const int years = m_overview.isEmpty() ? 0 : m_overview.lastYear() - m_overview.firstYear() + 1;
    const int height = m_headerHeight + years * rowPitch() + RowSpacing;
    QScrollBar* bar = verticalScrollBar();
    // The range is whatever height exceeds the viewport, and 0 when every year fits.
    bar->setRange(0, std::max(0, height - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(rowPitch());
}

int DayMapView::rowTop(int year) const
{
    return m_headerHeight + (year - m_overview.firstYear()) * rowPitch() -
           verticalScrollBar()->value();
}

int DayMapView::columnLeft(int month, int day) const
{
    // Example: 1 March is column 60 plus two month gaps in every year; in a common year, column 59
    // (29 February) stays empty.
    return m_labelWidth + (MonthStart[month - 1] + day - 1) * m_cellWidth + (month - 1) * MonthGap;
}

QRect DayMapView::cellRect(const QDate& day) const
{
    if (!m_overview.contains(day))
        return {};
    return QRect(columnLeft(day.month(), day.day()), rowTop(day.year()), m_cellWidth, m_rowHeight);
}

int DayMapView::yearAt(const QPoint& point) const
{
    if (m_overview.isEmpty() || point.y() < m_headerHeight)
        return 0;
    const int offset = point.y() - m_headerHeight + verticalScrollBar()->value();
    const int year = m_overview.firstYear() + offset / rowPitch();
    // Points between rows belong to no year. With a pitch of 16 and a row height of 12, an offset
    // of 30 falls 14 pixels into row 1, inside the gap, so 0 is returned.
    if (offset % rowPitch() >= m_rowHeight || year > m_overview.lastYear())
        return 0;
    return year;
}

QDate DayMapView::dayAt(const QPoint& point) const
{
    const int year = yearAt(point);
    if (year == 0)
        return {};
    // Months are tried from December down, and the first whose left edge is at or left of the
    // point holds it. A point in the gap after a month gives a day past its leap length and no
    // date, and so does 29 February of a common year.
    for (int month = 12; month >= 1; --month) {
        const int left = columnLeft(month, 1);
        if (point.x() < left)
            continue;
        const int day = (point.x() - left) / m_cellWidth + 1;
        if (day > LeapDays[month - 1])
            return {};
        const QDate date(year, month, day);
        return m_overview.contains(date) ? date : QDate();
    }
    return {};
}

void DayMapView::updateDay(const QDate& day)
{
    const QRect cell = cellRect(day);
    // A 3-pixel margin around the cell is repainted with it.
    if (!cell.isEmpty())
        viewport()->update(cell.adjusted(-3, -3, 3, 3));
}

void DayMapView::scrollToDay(const QDate& day)
{
    if (!m_overview.contains(day))
        return;
    QScrollBar* bar = verticalScrollBar();
    const int top = m_headerHeight + (day.year() - m_overview.firstYear()) * rowPitch();
    const int shown = viewport()->height() - m_headerHeight;
    // A row above the view is scrolled to the top, with RowSpacing above it. A row below the view
    // is scrolled until its bottom meets the viewport's bottom. Otherwise the view stays put.
    if (top - m_headerHeight < bar->value())
        bar->setValue(top - m_headerHeight - RowSpacing);
    else if (top + rowPitch() > bar->value() + m_headerHeight + shown)
        bar->setValue(top + rowPitch() - m_headerHeight - shown);
}

void DayMapView::paintYears(QPainter& painter, int firstYear, int lastYear, int top) const
{
    painter.setPen(m_style->textColour());
    const int pitch = rowPitch();
    for (int year = firstYear; year <= lastYear; ++year, top += pitch) {
        painter.drawText(QRect(0, top - 2, m_labelWidth - 8, m_rowHeight + 4),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(year));
        for (int month = 1; month <= 12; ++month) {
            // The days of the month in runs of one state.
            const int days = QDate(year, month, 1).daysInMonth();
            // runStart 0 means no run is open, since days count from 1. Example: states A, A, B
            // close a two-cell run at day 3, and the final closeRun paints the remaining one.
            int runStart = 0;
            OverviewState runState = OverviewState::Whole;
            const auto closeRun = [&](int end) {
                if (runStart == 0)
                    return;
                const int left = columnLeft(month, runStart);
                m_style->paintRun(painter,
                                  QRect(left, top, (end - runStart) * m_cellWidth, m_rowHeight),
                                  runState, m_cellWidth);
                runStart = 0;
            };
            for (int day = 1; day <= days; ++day) {
                const QDate date(year, month, day);
                // Days the overview lacks are skipped, and their columns keep the base colour.
                if (!m_overview.contains(date))
                    continue;
                const OverviewState state = m_overview.state(date);
                if (runStart != 0 && state != runState)
                    closeRun(day);
                if (runStart == 0) {
                    runStart = day;
                    runState = state;
                }
            }
            closeRun(days + 1);
        }
    }
}

void DayMapView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, m_style->baseColour());
    if (m_overview.isEmpty())
        return;

    // The rows in view, under the months' heading.
    painter.save();
    painter.setClipRect(QRect(0, m_headerHeight, viewport()->width(), viewport()->height()));
    // Only the years whose rows meet the exposed area are painted, clamped to the overview's
    // years; the clip keeps rows from spilling into the heading.
    const int scrolled = area.top() - m_headerHeight + verticalScrollBar()->value();
    const int firstYear = std::max(m_overview.firstYear(),
                                   m_overview.firstYear() + std::max(0, scrolled) / rowPitch());
    const int lastYear =
        std::min(m_overview.lastYear(),
                 m_overview.firstYear() +
                     (area.bottom() - m_headerHeight + verticalScrollBar()->value()) / rowPitch());
    paintYears(painter, firstYear, lastYear, rowTop(firstYear));
    if (hasFocus() && m_focus.isValid())
        m_style->paintFocus(painter, cellRect(m_focus));
    painter.restore();

    // The months over their columns.
    if (area.top() < m_headerHeight) {
        painter.fillRect(QRect(0, 0, viewport()->width(), m_headerHeight), m_style->baseColour());
        painter.setPen(m_style->textColour());
        const QLocale locale;
        for (int month = 1; month <= 12; ++month) {
            const int left = columnLeft(month, 1);
            painter.drawText(QRect(left, 0, LeapDays[month - 1] * m_cellWidth, m_headerHeight),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             locale.standaloneMonthName(month, QLocale::ShortFormat));
        }
    }
}

void DayMapView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutCells();
}

void DayMapView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::FontChange) {
        // The style is rebuilt from the new palette, and a font change alters the cell sizes, so
        // the layout is redone.
        m_style = std::make_unique<OverviewStyle>(palette());
        layoutCells();
        viewport()->update();
    }
}

void DayMapView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // paintEvent draws the focus frame only while the widget has focus, so gaining or losing focus
    // must repaint the cell.
    updateDay(m_focus);
}

void DayMapView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    updateDay(m_focus);
}

void DayMapView::keyPressEvent(QKeyEvent* event)
{
    if (m_overview.isEmpty() || !m_focus.isValid()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool control = event->modifiers() & Qt::ControlModifier;
    // Example: a 200-pixel viewport with a 20-pixel heading and a pitch of 16 pages by 11 years,
    // and never by fewer than 1.
    const int screenYears = std::max(1, (viewport()->height() - m_headerHeight) / rowPitch());
    const auto sameDayIn = [&](int years) {
        // 29 February has no day in most years: the 28th stands for it.
        const int year = m_focus.year() + years;
        return QDate(year, m_focus.month(),
                     std::min(m_focus.day(), QDate(year, m_focus.month(), 1).daysInMonth()));
    };
    switch (event->key()) {
    case Qt::Key_Left:
        setFocusDay(m_focus.addDays(-1));
        break;
    case Qt::Key_Right:
        setFocusDay(m_focus.addDays(1));
        break;
    case Qt::Key_Up:
        setFocusDay(sameDayIn(-1));
        break;
    case Qt::Key_Down:
        setFocusDay(sameDayIn(1));
        break;
    case Qt::Key_PageUp:
        setFocusDay(sameDayIn(-screenYears));
        break;
    case Qt::Key_PageDown:
        setFocusDay(sameDayIn(screenYears));
        break;
    case Qt::Key_Home:
        setFocusDay(control ? FirstArchiveDay : QDate(m_focus.year(), 1, 1));
        break;
    case Qt::Key_End:
        // Ctrl+End goes to today rather than the last year's end.
        setFocusDay(control ? m_overview.today() : QDate(m_focus.year(), 12, 31));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit activated(m_focus);
        break;
    default:
        // Keys not handled here go to the base class and are not accepted here.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DayMapView::mousePressEvent(QMouseEvent* event)
{
    // The press is forgotten first, so a release activates only after a left press on a day.
    m_pressed = QDate();
    if (event->button() != Qt::LeftButton)
        return;
    const QDate day = dayAt(event->position().toPoint());
    if (!day.isValid())
        return;
    setFocus(Qt::MouseFocusReason);
    setFocusDay(day);
    m_pressed = day;
}

void DayMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed.isValid())
        return;
    const QDate day = dayAt(event->position().toPoint());
    // std::exchange clears the pressed day in every case, and activation needs the release on the
    // same day.
    if (day == std::exchange(m_pressed, QDate()))
        emit activated(day);
}

bool DayMapView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QDate day = dayAt(help->pos());
        const int year = yearAt(help->pos());
        if (day.isValid() && m_describeDay) {
            // The cell rect lets the tip vanish once the pointer leaves that day.
            QToolTip::showText(help->globalPos(), m_describeDay(day), viewport(), cellRect(day));
        } else if (year != 0 && help->pos().x() < m_labelWidth && m_describeYear) {
            QToolTip::showText(help->globalPos(), m_describeYear(year), viewport(),
                               QRect(0, rowTop(year), m_labelWidth, m_rowHeight));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        // Every tool-tip event is consumed here, so the base class never shows its own.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
