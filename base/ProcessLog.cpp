#include "base/ProcessLog.h"

#include "base/SafeFileWrite.h"
#include "store/PodError.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

QString LogTimeStamp(const QDateTime& now, const QLocale& locale)
{
    const QString date = locale.toString(now.date(), QLocale::ShortFormat);
    if (now.time() == QTime(0, 0))
        return date;
    return date + u' ' + locale.toString(now.time(), QLocale::LongFormat);
}

QString LogLine(const QString& dateText, const QString& outcomeText, const QString& detail,
                RecordOutcome outcome, const QString& timeStamp)
{
    switch (outcome) {
    case RecordOutcome::roRecorded:
        return dateText + u' ' + outcomeText + u"  "_s + timeStamp;
    case RecordOutcome::roAlreadyRecorded:
    case RecordOutcome::roFailed:
        return dateText + u' ' + outcomeText + detail + u"  "_s + timeStamp;
    default:
        return QString();
    }
}

void AppendLogLine(const QString& path, const QString& line, const QString& createFailedMessage)
{
    // Opened without following a link: a link or anything but a file under that name (a folder,
    // say) means the log cannot be created; nothing is written into what a link points to.
    const bool wasFile = QFileInfo(path).isFile() && !IsSymbolicLink(path);
    const QByteArray bytes = line.isEmpty() ? QByteArray() : line.toUtf8() + "\r\n";
    QString error;
    if (!AppendToFileNoFollow(path, bytes, &error))
        throw PodError(wasFile ? error : createFailedMessage);
}
