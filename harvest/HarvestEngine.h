#pragma once

#include "store/DayTexts.h"
#include "store/RecordStore.h"

#include <QDate>
#include <QObject>
#include <QUrl>
#include <memory>

class PodContext;
class QTimer;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class TGetPage;
struct PageSnapshot;

// The harvest: loads a day page in its own browser page, reads it into a row, a log line and a
// photo to fetch, then follows the page's next-day link until the archive's last day, a Stop or
// an error. It builds no widget; the Get tab shows its page, an unattended run needs none.
class HarvestEngine : public QObject
{
    Q_OBJECT
public:
    explicit HarvestEngine(PodContext& context, QObject* parent = nullptr);
    ~HarvestEngine() override;

    // The browser page the harvest loads its pages in.
    QWebEnginePage* page() const;

    // A run is going on.
    bool Harvesting = false;
    // The last day a run harvests; the run stops after it (invalid: no limit).
    QDate HarvestLastDay;
    // The pause before a page that could not be read is loaded again (at most three times).
    int pageRetryPauseMs;
    // What a run does with each day: the log line, the row, the photo.
    bool logDays = true;
    bool recordDays = true;
    bool queuePhotos = true;

    // Starts a run at a day page.
    void Start(const QUrl& url);
    // Stops the page being loaded and ends the run.
    void Stop();
    void StopHarvest();
    // True when the page may load `url`: the publisher's own pages only.
    bool wbGetBeforeNavigate2(const QUrl& url);
    void wbGetDocumentComplete(bool ok);

signals:
    // A day page has been handled: the day, its date text, the outcome and its detail.
    void DayProcessed(const QDate& day, const QString& dateText, RecordOutcome outcome,
                      const QString& detail);
    // A run has ended (Stop, the archive's last day, an error).
    void HarvestStopped();
    // A day page's own date is impossible or not the day of its address: the note says what
    // the page claimed and the day it was recorded under (the same text as its log line).
    void PageDateNote(const QDate& day, const QString& note);
    // The status line's text: the day being collected, or ready again after a run.
    void StatusText(const QString& text);
    // A day was handled: the day to collect after it.
    void NextDayProposed(const QDate& day);
    // A day's photo is to be fetched.
    void PhotoFound(const QString& fileName);

private:
    void LoadPage(const QUrl& url);
    void wbGetLoadingChanged(const QWebEngineLoadingInfo& info);
    void PageLoadTimedOut();
    void HarvestLeftTheSite(const QUrl& url);
    void NoteClaimedDate(const QDate& day, const QString& claimedText);
    void RecordPage(const QUrl& url, const PageSnapshot& snapshot);
    void RetryUnreadablePage(const QUrl& url);

    PodContext& m_context;
    StoreConnection WriteConnection;
    QWebEngineProfile* m_profile = nullptr;
    // Destroyed before the profile, which is a child of the engine.
    std::unique_ptr<TGetPage> m_page;
    int m_pageRetries = 0;
    QUrl m_pageUrl;           // the page wbGetDocumentComplete is about
    quint64 m_pageSerial = 0; // changes with every load and stop; stale results are dropped
    QTimer* m_retryTimer = nullptr;
    QUrl m_retryUrl; // the page that could not be read, loaded again after the pause
    // After Stop or any other end of a run no page is read, recorded or followed until Start.
    bool m_runEnded = false;
    QTimer* m_loadTimer = nullptr; // the time limit of the page being loaded
    QUrl m_loadingUrl;
    bool m_loadAbandoned = false; // the load ran out of time; its own end is not reported
};
