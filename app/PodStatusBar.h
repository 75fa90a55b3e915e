#pragma once

#include <QStatusBar>

class QLabel;

// The main window's status bar (sbPod) and its four panels: the harvest's state, a spare
// panel, the download workers (stretching) and the queue count.
class PodStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit PodStatusBar(QWidget* parent = nullptr);

    void sbPodResize();

    QLabel* sbPanel[4] = {nullptr, nullptr, nullptr, nullptr};

protected:
    void resizeEvent(QResizeEvent* event) override;
};
