#pragma once

#include <QDialog>
#include <memory>

class CollectionCheckJob;
class DownloadEngine;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class UiContext;

// "Check the collection...": checks every recorded day's photo files and captions in the
// background (quickly, or reading every photo), shows its progress, then the days with a problem
// and the summary, as `pod --verify` prints them. "Fetch again" queues the photo files found
// missing, empty or cut, and with the box ticked the ones changed since they were fetched, each
// of those kept first beside it as NAME.changed. Closing the dialog stops a check in progress.
class CheckCollectionDialog : public QDialog
{
    Q_OBJECT
public:
    CheckCollectionDialog(UiContext& context, DownloadEngine& downloads, QWidget* parent = nullptr);
    ~CheckCollectionDialog() override;

    void StartCheck();
    void StopCheck();
    // Queues the files the last check found missing, empty or cut (and the changed ones when
    // cbChanged is ticked); returns how many were queued.
    int FetchAgain();
    bool CheckRunning() const;

    // ---- controls; each objectName is its field name ----
    QCheckBox* cbDeep = nullptr;
    QPushButton* btCheck = nullptr;
    QPushButton* btStop = nullptr;
    QProgressBar* pbCheck = nullptr;
    QLabel* stCheck = nullptr;
    QPlainTextEdit* mCheck = nullptr;
    QCheckBox* cbChanged = nullptr;
    QPushButton* btFetch = nullptr;

signals:
    // A check has ended and its lines are shown.
    void CheckFinished();

protected:
    void reject() override;

private:
    void ShowProgress(qint64 done, qint64 total);
    void ShowReport(const QString& error);
    void UpdateButtons();

    UiContext& m_context;
    DownloadEngine& m_downloads;
    std::unique_ptr<CollectionCheckJob> m_job;
    bool m_haveReport = false;
};
