/*
 * Builds the texts of the download displays from the templates in DownloadTexts, filling each
 * template's %n markers with counts, status names, dates or details. The DownloadCounts overloads
 * only pass the engine's numbers on to the plain functions. QueueLineText calls FailureText for
 * failed entries and for entries whose worker waits to retry.
 */
#include "download/DownloadStatus.h"

#include "base/FetchCause.h"
#include "download/TDownloadInfo.h"

#include <QDate>

using namespace Qt::StringLiterals;

QString WorkerPanelText(const DownloadTexts& texts, quint8 busyMask, int workerCount,
                        quint8 waitingMask)
{
    QString text = texts.workersHead;
    for (int i = 0; i < workerCount; ++i) {
        if (i > 0)
            text += u' ';
        // A busy bit wins over a waiting bit. Example: 3 workers, busyMask 0b001, waitingMask
        // 0b010 give the head, then busy, waiting and idle words in brackets, separated by blanks.
        const QString& word = (busyMask >> i) & 1      ? texts.busyWord
                              : (waitingMask >> i) & 1 ? texts.waitingWord
                                                       : texts.idleWord;
        text += u'[' + word + u']';
    }
    return text;
}

QString QueueCountText(const DownloadTexts& texts, int toDo, int downloading, int retrying)
{
    QString text = texts.countLabel + QString::number(toDo);
    if (downloading > 0 || retrying > 0) {
        QString detail = texts.countDetail;
        detail.replace(u"%1"_s, QString::number(downloading));
        detail.replace(u"%2"_s, QString::number(retrying));
        text += u" ("_s + detail + u')';
    }
    return text;
}

QString WorkerPanelText(const DownloadTexts& texts, const DownloadCounts& counts)
{
    return WorkerPanelText(texts, counts.busyMask, counts.workerCount, counts.waitingMask);
}

QString QueueCountText(const DownloadTexts& texts, const DownloadCounts& counts)
{
    return QueueCountText(texts, counts.toDo, counts.downloading, counts.retrying);
}

QString FailureText(const DownloadTexts& texts, const FetchFailure& failure)
{
    // Rejecting reasons above frLastReason keeps the index inside failReason, whose size is
    // frLastReason + 1.
    if (failure.Reason == TFailReason::frNone || failure.Reason > TFailReason::frLastReason)
        return QString();
    QString text = texts.failReason[qToUnderlying(failure.Reason)];
    // An error status the publisher gave is named with its reason ("404 Not Found").
    text.replace(u"%1"_s, failure.Reason == TFailReason::frHttpStatus
                              ? HttpStatusWithReason(failure.Status)
                              : QString::number(failure.Status));
    // Every reason gets %2 replaced; a template without that marker stays unchanged.
    text.replace(u"%2"_s, QString::number(failure.RetryAfterSecs));
    // A clash day of 0 (unknown) shows as "?" in place of an ISO date.
    if (failure.Reason == TFailReason::frFileClash)
        text.replace(u"%3"_s, failure.ClashDay > 0
                                  ? QDate::fromJulianDay(failure.ClashDay).toString(Qt::ISODate)
                                  : u"?"_s);
    if (failure.Reason == TFailReason::frFolderNotWritable ||
        failure.Reason == TFailReason::frRedirectedOffWeb ||
        failure.Reason == TFailReason::frNotRegularFile)
        text.replace(u"%4"_s, failure.Detail);
    return text;
}

QString QueueLineText(const DownloadTexts& texts, TDownloadState state, const QString& url,
                      const FetchFailure& failure, qint64 retryInSecs, bool paused)
{
    // Only a fetching entry with a non-negative wait is shown as retrying; the default -1 means no
    // retry is pending.
    if (state == TDownloadState::dsFetching && retryInSecs >= 0) {
        QString retrying = texts.retryingLine;
        retrying.replace(u"%1"_s, QString::number(retryInSecs));
        retrying.replace(u"%2"_s, FailureText(texts, failure));
        return retrying + u" - "_s + url;
    }
    if (state == TDownloadState::dsWaiting && paused)
        return texts.pausedWord + u" - "_s + url;
    const int index = qToUnderlying(state);
    // A state past the four names gets an empty name, so its line starts with " - ".
    const QString name = index < 4 ? texts.stateName[index] : QString();
    QString line = name + u" - "_s + url;
    if (state == TDownloadState::dsFailed) {
        const QString why = FailureText(texts, failure);
        if (!why.isEmpty())
            line += u" ("_s + why + u')';
    }
    return line;
}
