#include "widgets/PodStatusBar.h"

#include "download/DownloadStatus.h"
#include "widgets/ControlMaking.h"
#include "widgets/Resource.h"

#include <QLabel>
#include <QProgressBar>

using namespace Qt::StringLiterals;

namespace {

const int DesignedBarWidth = 120;
// The state panel's designed width; narrower only when the window has no room for it.
const int StatePanelWidth = 250;

// The width a panel needs to show `text` whole: the text, the indent and the frame.
int panelWidthFor(const QLabel* panel, const QString& text)
{
    return panel->fontMetrics().horizontalAdvance(text) + 2 * panel->indent() +
           2 * panel->frameWidth() + 4;
}

// The widest of the texts a panel shows in turn.
QString widestOf(const QLabel* panel, const QStringList& texts)
{
    QString widest;
    for (const QString& text : texts) {
        if (panel->fontMetrics().horizontalAdvance(text) >
            panel->fontMetrics().horizontalAdvance(widest))
            widest = text;
    }
    return widest;
}

} // namespace

void PodStatusBar::SetPanelText(int index, const QString& text)
{
    // A text wider than its panel is cut at the panel's edge; the tool-tip has it whole.
    sbPanel[index]->setText(text);
    sbPanel[index]->setToolTip(text);
}

PodStatusBar::PodStatusBar(QWidget* parent) : QStatusBar(parent)
{
    named(this, "sbPod");
    // Panels 250, 20, stretching, 50 wide. Panel 2 takes its width from sbPodResize as a
    // maximum, so that the window can still be made smaller.
    const int widths[4] = {StatePanelWidth, 20, 350, 50};
    for (int i = 0; i < 4; ++i) {
        sbPanel[i] = new QLabel(this);
        sbPanel[i]->setObjectName(u"sbPodPanel"_s + QString::number(i));
        sbPanel[i]->setFixedWidth(widths[i]);
        sbPanel[i]->setFrameShape(QFrame::Panel);
        sbPanel[i]->setFrameShadow(QFrame::Sunken);
        sbPanel[i]->setIndent(2);
    }
    addWidget(sbPanel[0]);
    addWidget(sbPanel[1]);
    // Its text never widens it past what sbPodResize gives it (a label's own smallest width is
    // its text's), so a long workers' line cannot push the panels after it out of the window.
    sbPanel[2]->setMinimumWidth(0);
    sbPanel[2]->setMaximumWidth(QWIDGETSIZE_MAX);
    sbPanel[2]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(sbPanel[2], 1);
    // The queue count: its designed width, wider once its texts are known (ShowDownloads).
    sbPanel[3]->setFixedWidth(ScaleByDpi(50));
    addWidget(sbPanel[3]);
    // After the panels, so that they keep their places and widths.
    pbHarvest = new QProgressBar(this);
    pbHarvest->setObjectName(u"pbHarvest"_s);
    pbHarvest->setFixedWidth(DesignedBarWidth);
    pbHarvest->setMaximumHeight(16);
    pbHarvest->setFormat(u"%v / %m"_s);
    pbHarvest->hide();
    addPermanentWidget(pbHarvest);
}

void PodStatusBar::ShowProgress(int done, int toGo, const QString& timeLeft, const QString& text)
{
    // Without a known end the bar stays empty and tells the days done alone: no total to fill.
    const int maximum = qMax(1, toGo);
    pbHarvest->setRange(0, maximum);
    pbHarvest->setValue(toGo > 0 ? qMin(done, maximum) : 0);
    // The time left (or the pace) goes with the count in the bar itself, so both change in the
    // same step.
    QString format = toGo > 0 ? u"%v / %m"_s : QString::number(done);
    if (!timeLeft.isEmpty())
        format += u" \u00b7 "_s + timeLeft;
    pbHarvest->setFormat(format);
    // Wide enough for the whole text at the font in use; it never shrinks during a run, so the
    // panels beside it stay put while the numbers change.
    QString widest = format;
    widest.replace(u"%v"_s, QString::number(maximum)).replace(u"%m"_s, QString::number(maximum));
    m_barWidth = qMax(m_barWidth, pbHarvest->fontMetrics().horizontalAdvance(widest) + 24);
    pbHarvest->setToolTip(text);
    pbHarvest->show();
    sbPodResize();
}

void PodStatusBar::HideProgress()
{
    pbHarvest->hide();
    m_barWidth = DesignedBarWidth;
    sbPodResize();
}

void PodStatusBar::ShowDownloads(const DownloadTexts& texts, const DownloadCounts& counts)
{
    // Each panel is as wide as the widest text it can show, so that it keeps its width while
    // the numbers and the workers' states change: all workers in the widest state; the queue
    // count with as many digits as it has now (four at least) and the most workers that can
    // download or wait at once.
    const QString word = widestOf(sbPanel[2], {texts.idleWord, texts.busyWord, texts.waitingWord});
    DownloadTexts widestTexts = texts;
    widestTexts.idleWord = word;
    const QString workersWidest = WorkerPanelText(widestTexts, 0, counts.workerCount);
    const int digits = qMax(4, int(QString::number(counts.toDo).size()));
    const int workers = qMax(1, counts.workerCount);
    const QString queueWidest =
        QueueCountText(texts, QString(digits, u'8').toInt(), workers, workers);
    m_workersWidth = panelWidthFor(sbPanel[2], workersWidest);
    m_queueWidth = qMax(ScaleByDpi(50), panelWidthFor(sbPanel[3], queueWidest));
    SetPanelText(2, WorkerPanelText(texts, counts));
    SetPanelText(3, QueueCountText(texts, counts));
    sbPodResize();
}

void PodStatusBar::sbPodResize()
{
    // Everything stays inside the status bar, however large the font: the progress bar takes
    // the width its text needs where the room allows and otherwise what the first panels and
    // the smallest queue count leave (its text is then cut; the tool-tip has it whole); the
    // state panel gives up room only when even that is not enough. The workers' panel and the
    // queue count are as wide as their widest texts where the room allows; in less room they
    // share it in that proportion, so that neither goes.
    const bool running = !pbHarvest->isHidden();
    const int gaps = ScaleByDpi(48); // between the panels, and the size grip
    const int smallestQueue = ScaleByDpi(50);
    const int inside = qMax(0, width() - gaps);
    int state = StatePanelWidth;
    int bar = 0;
    if (running) {
        bar = qMin(m_barWidth, qMax(0, inside - state - sbPanel[1]->width() - smallestQueue));
        state = qMin(state, qMax(0, inside - sbPanel[1]->width() - bar - smallestQueue));
        if (pbHarvest->width() != bar || pbHarvest->minimumWidth() != bar)
            pbHarvest->setFixedWidth(bar);
    }
    if (sbPanel[0]->width() != state || sbPanel[0]->minimumWidth() != state)
        sbPanel[0]->setFixedWidth(state);
    const int room = qMax(0, inside - state - sbPanel[1]->width() - bar);
    const int wanted = m_workersWidth + m_queueWidth;
    int queue = smallestQueue;
    int workers = room - queue;
    if (wanted > 0) {
        queue = room >= wanted ? m_queueWidth : int(qint64(room) * m_queueWidth / wanted);
        workers = room >= wanted ? m_workersWidth : room - queue;
    }
    if (sbPanel[3]->width() != queue || sbPanel[3]->minimumWidth() != queue)
        sbPanel[3]->setFixedWidth(qMax(0, queue));
    if (sbPanel[2]->maximumWidth() != workers)
        sbPanel[2]->setMaximumWidth(qMax(0, workers));
}

void PodStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    sbPodResize();
}
