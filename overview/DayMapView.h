#pragma once

#include "overview/CollectionOverview.h"

#include <QAbstractScrollArea>
#include <QDate>
#include <functional>

class OverviewStyle;

// Every day of the collection's overview as one small cell, a row of cells for each year
// (January at the left, each day in the column of its date, so that a date is in the same
// column every year), with the year at the left of its row and the months over the columns.
// Only the rows in view are drawn, a run of days of one state at a time. One day has the
// focus: the arrow keys move it (left and right a day, up and down a year), Home and End go to
// the ends of its year, Ctrl+Home and Ctrl+End to the archive's first day and to today, Page Up
// and Page Down a screen of years; Enter, Space or a click activates it.
class DayMapView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit DayMapView(QWidget* parent = nullptr);
    ~DayMapView() override;

    void setOverview(const CollectionOverview& overview);
    const CollectionOverview& overview() const { return m_overview; }
    // What the tool-tips say of a day and of a year (the tab gives the words).
    void setDescriptions(std::function<QString(const QDate&)> day,
                         std::function<QString(int year)> year);

    QDate focusDay() const { return m_focus; }
    // Moves the focus to `day` (brought into the overview) and scrolls it into view.
    void setFocusDay(const QDate& day);
    // The cell of a day in the viewport's coordinates (empty for a day not shown); the day at
    // a point of the viewport (invalid where there is none); the year of the row at a point
    // (0 where there is none).
    QRect cellRect(const QDate& day) const;
    QDate dayAt(const QPoint& point) const;
    int yearAt(const QPoint& point) const;
    // Draws the rows of the years from `firstYear` to `lastYear` with their top at `top` (the
    // whole overview in an image, say), the way the viewport draws the rows it shows.
    void paintYears(QPainter& painter, int firstYear, int lastYear, int top) const;
    // The height of a row with its spacing.
    int rowPitch() const { return m_rowHeight + RowSpacing; }

signals:
    void focusDayChanged(const QDate& day);
    // A day was clicked, or Enter or Space pressed on it.
    void activated(const QDate& day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    static constexpr int RowSpacing = 4;
    static constexpr int MonthGap = 2;

    void layoutCells();
    int rowTop(int year) const; // in the viewport's coordinates
    int columnLeft(int month, int day) const;
    void updateDay(const QDate& day);
    QDate clampedDay(const QDate& day) const;
    void scrollToDay(const QDate& day);

    CollectionOverview m_overview;
    std::unique_ptr<OverviewStyle> m_style;
    std::function<QString(const QDate&)> m_describeDay;
    std::function<QString(int)> m_describeYear;
    QDate m_focus;
    QDate m_pressed;
    int m_labelWidth = 40;
    int m_headerHeight = 16;
    int m_cellWidth = 2;
    int m_rowHeight = 12;
};
