#pragma once

#include <QStatusBar>

struct DownloadCounts;
struct DownloadTexts;
class QLabel;
class QProgressBar;

// The main window's status bar (sbPod) and its four panels: the harvest's state, a spare
// panel, the download workers (stretching) and the queue count.
class PodStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit PodStatusBar(QWidget* parent = nullptr);

    void sbPodResize();
    // Shows how far a harvest has come beside the panels: the days done of the days to go and
    // `timeLeft` ("about 3 min left", empty while not known) in the bar, or the days done alone
    // and the pace in `timeLeft` when `toGo` is 0 (no known end); `text` says it in full
    // (tool-tip).
    void ShowProgress(int done, int toGo, const QString& timeLeft, const QString& text);
    void HideProgress();
    // Shows the download workers (panel 2) and the queue count (panel 3) in `texts`' words.
    void ShowDownloads(const DownloadTexts& texts, const DownloadCounts& counts);
    // Sets a panel's text, and its tool-tip: the panel keeps its width, so a text wider than
    // the panel is cut at its edge and the tool-tip shows it whole.
    void SetPanelText(int index, const QString& text);

    QLabel* sbPanel[4] = {nullptr, nullptr, nullptr, nullptr};
    // The harvest's progress, shown only while a harvest runs.
    QProgressBar* pbHarvest = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The widths of the workers' panel and the queue count for their widest texts; 0 until
    // the texts are known.
    int m_workersWidth = 0;
    int m_queueWidth = 0;
    // The progress bar's width for its widest text in this run (it never shrinks during a
    // run, so the panels beside it stay put while the numbers change).
    int m_barWidth = 120;
};
