#include "download/DownloadStatus.h"

#include "app/FetchCause.h"
#include "download/TDownloadInfo.h"

using namespace Qt::StringLiterals;

QString WorkerPanelText(const DownloadTexts& texts, quint8 busyMask, int workerCount)
{
    QString text = texts.workersHead;
    for (int i = 0; i < workerCount; ++i) {
        if (i > 0)
            text += u' ';
        text += u'[' + ((busyMask >> i) & 1 ? texts.busyWord : texts.idleWord) + u']';
    }
    return text;
}

QString FailureText(const DownloadTexts& texts, const FetchFailure& failure)
{
    if (failure.Reason == frNone || failure.Reason > frLastReason)
        return QString();
    QString text = texts.failReason[failure.Reason];
    // An error status the publisher gave is named with its reason ("404 Not Found").
    text.replace(u"%1"_s, failure.Reason == frHttpStatus ? HttpStatusWithReason(failure.Status)
                                                         : QString::number(failure.Status));
    text.replace(u"%2"_s, QString::number(failure.RetryAfterSecs));
    return text;
}

QString QueueLineText(const DownloadTexts& texts, TDownloadState state, const QString& url,
                      const FetchFailure& failure)
{
    const QString name = state < 4 ? texts.stateName[state] : QString();
    QString line = name + u" - "_s + url;
    if (state == dsFailed) {
        const QString why = FailureText(texts, failure);
        if (!why.isEmpty())
            line += u" ("_s + why + u')';
    }
    return line;
}
