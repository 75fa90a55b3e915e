#include "widgets/PodStatusBar.h"

#include "download/DownloadStatus.h"
#include "widgets/ControlMaking.h"
#include "widgets/Resource.h"

#include <QLabel>
#include <QProgressBar>

using namespace Qt::StringLiterals;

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
    pbHarvest->setFixedWidth(120);
    pbHarvest->setMaximumHeight(16);
    pbHarvest->setFormat(u"%v / %m"_s);
    pbHarvest->hide();
    addPermanentWidget(pbHarvest);
}

void PodStatusBar::ShowProgress(int done, int toGo, const QString& text)
{
    pbHarvest->setRange(0, qMax(1, toGo));
    pbHarvest->setValue(qMin(done, qMax(1, toGo)));
    pbHarvest->setToolTip(text);
    pbHarvest->show();
}

void PodStatusBar::HideProgress()
{
    pbHarvest->hide();
}

void PodStatusBar::ShowDownloads(const DownloadTexts& texts, const DownloadCounts& counts)
{
    sbPanel[2]->setText(WorkerPanelText(texts, counts));
    sbPanel[3]->setText(QueueCountText(texts, counts));
}

void PodStatusBar::sbPodResize()
{
    sbPanel[2]->setMaximumWidth(qMax(0, width() - ScaleByDpi(442)));
}

void PodStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    sbPodResize();
}
