#pragma once

#include "base/MessageIds.h"
#include "download/DownloadCounts.h"
#include "download/FetchFailure.h"
#include "download/TDownloadInfo.h"

#include <QString>
#include <QtGlobal>

// The texts of the download displays, looked up once from the language file.
struct DownloadTexts
{
    QString workersHead;  // before the worker words
    QString idleWord;     // an idle worker
    QString busyWord;     // a busy worker
    QString waitingWord;  // a worker waiting to try its file again
    QString retryingLine; // a retrying entry: "%1" the seconds left, "%2" why it failed
    QString pausedWord;   // the state of a waiting entry while the downloads are paused
    QString countDetail;  // after the count: "%1" downloading, "%2" waiting to retry
    QString stateName[4]; // waiting, fetching, failed, substituted
    QString countLabel;   // before the number of entries
    // Why a file failed, by TFailReason (index 0 unused); "%1" stands for the HTTP status and
    // "%2" for the seconds a server asked to wait, "%3" for the day a file belongs to, "%4" for the
    // folder that cannot be written and why.
    QString failReason[qToUnderlying(TFailReason::frLastReason) + 1];
};

// The language file's number of the text for a failure reason; 0 for none.
constexpr int FailReasonMessage(TFailReason reason)
{
    switch (reason) {
    case TFailReason::frNone:
        return 0;
    case TFailReason::frNotImage:
        return Msg::FailNotImage;
    case TFailReason::frCutShort:
        return Msg::FailCutShort;
    case TFailReason::frTooLarge:
        return Msg::FailTooLarge;
    case TFailReason::frRedirectLoop:
        return Msg::FailRedirectLoop;
    case TFailReason::frTooSlow:
        return Msg::FailTooSlow;
    case TFailReason::frRetryLater:
        return Msg::FailRetryAfter;
    case TFailReason::frHttpStatus:
        return Msg::FailHttpStatus;
    case TFailReason::frNotFound:
        return Msg::FailNotFound;
    case TFailReason::frNetwork:
        return Msg::FailNetwork;
    case TFailReason::frNotSaved:
        return Msg::FailNotSaved;
    case TFailReason::frHostNotFound:
        return Msg::CauseHostNotFound;
    case TFailReason::frConnectionRefused:
        return Msg::CauseConnectionRefused;
    case TFailReason::frFileClash:
        return Msg::FailFileClash;
    case TFailReason::frNotRegularFile:
        return Msg::FailNotRegularFile;
    case TFailReason::frFolderNotWritable:
        return Msg::FailFolderNotWritable;
    case TFailReason::frRedirectedOffWeb:
        return Msg::FailRedirectedOffWeb;
    }
    return 0;
}

// The language file's number of the name of an entry state, in TDownloadState's order.
constexpr int StateNameMessage(TDownloadState state)
{
    switch (state) {
    case TDownloadState::dsWaiting:
        return Msg::StateWaiting;
    case TDownloadState::dsFetching:
        return Msg::StateDownloading;
    case TDownloadState::dsFailed:
        return Msg::StateFailed;
    case TDownloadState::dsSubstituted:
        return Msg::StateSubstituted;
    }
    return 0;
}

// The worker panel: the head text, then one bracketed word per worker in index order (bit i of
// `busyMask` set = worker i busy, of `waitingMask` = worker i waiting to try again), the
// brackets separated by single blanks.
QString WorkerPanelText(const DownloadTexts& texts, quint8 busyMask, int workerCount,
                        quint8 waitingMask = 0);

// The queue count: the label and the entries still to do; while some are being fetched, how many
// of them download and how many wait to try again.
QString QueueCountText(const DownloadTexts& texts, int toDo, int downloading, int retrying);

// The same two texts for the numbers the download engine reports.
QString WorkerPanelText(const DownloadTexts& texts, const DownloadCounts& counts);
QString QueueCountText(const DownloadTexts& texts, const DownloadCounts& counts);

// Why a file failed, as the list and the unattended run's report show it; empty when no reason
// is known.
QString FailureText(const DownloadTexts& texts, const FetchFailure& failure);

// One line of the queue list: the state's name, " - ", the URL; for a failed entry whose reason
// is known, the reason follows in brackets. An entry being fetched whose worker waits to try it
// again (`retryInSecs` >= 0) reads "retrying in N s (why)" in place of the state; a waiting
// entry while the downloads are `paused` carries the paused word.
QString QueueLineText(const DownloadTexts& texts, TDownloadState state, const QString& url,
                      const FetchFailure& failure = FetchFailure(), qint64 retryInSecs = -1,
                      bool paused = false);
