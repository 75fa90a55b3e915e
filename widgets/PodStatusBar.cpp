#include "widgets/PodStatusBar.h"

#include "download/DownloadStatus.h"
#include "widgets/ControlMaking.h"
#include "widgets/Resource.h"

#include <QLabel>
#include <QProgressBar>

using namespace Qt::StringLiterals;

namespace {

const int DesignedBarWidth = 120;

} // namespace

PodStatusBar::PodStatusBar(QWidget* parent) : QStatusBar(parent)
{
    named(this, "sbPod");
    // Panels 250, 20, stretching, 50 wide. Panel 2 takes its width from sbPodResize as a
    // maximum, so that the window can still be made smaller.
    const int widths[4] = {250, 20, 350, 50};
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
    sbPanel[2]->setMinimumWidth(0);
    sbPanel[2]->setMaximumWidth(QWIDGETSIZE_MAX);
    sbPanel[2]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(sbPanel[2], 1);
    // The queue count keeps its designed width but is not cut off in a wider font.
    sbPanel[3]->setMinimumWidth(50);
    sbPanel[3]->setMaximumWidth(QWIDGETSIZE_MAX);
    sbPanel[3]->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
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
    const int wanted = pbHarvest->fontMetrics().horizontalAdvance(widest) + 24;
    if (wanted > pbHarvest->width())
        pbHarvest->setFixedWidth(wanted);
    pbHarvest->setToolTip(text);
    pbHarvest->show();
    sbPodResize();
}

void PodStatusBar::HideProgress()
{
    pbHarvest->hide();
    pbHarvest->setFixedWidth(DesignedBarWidth);
    sbPodResize();
}

void PodStatusBar::ShowDownloads(const DownloadTexts& texts, const DownloadCounts& counts)
{
    sbPanel[2]->setText(WorkerPanelText(texts, counts));
    sbPanel[3]->setText(QueueCountText(texts, counts));
    sbPodResize();
}

void PodStatusBar::sbPodResize()
{
    // During a run the workers' panel gives up what the progress bar and the queue count take
    // beyond their designed widths, so that both stay whole; otherwise the designed widths hold.
    const bool running = !pbHarvest->isHidden();
    const int barExtra = running ? pbHarvest->width() - DesignedBarWidth : 0;
    const int queueExtra = running ? qMax(0, sbPanel[3]->sizeHint().width() - 50) : 0;
    sbPanel[2]->setMaximumWidth(qMax(0, width() - ScaleByDpi(442) - barExtra - queueExtra));
}

void PodStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    sbPodResize();
}
