#include "download/DownloadStatus.h"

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

QString QueueLineText(const DownloadTexts& texts, quint8 state, const QString& url)
{
    const QString name = state < 4 ? texts.stateName[state] : QString();
    return name + u" - "_s + url;
}
