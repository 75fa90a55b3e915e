#include "base/ProcessLog.h"

#include "store/PodError.h"

#include <QFile>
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
    QFile file(path);
    // Anything but a file under that name (a folder, say) means the log cannot be created.
    if (!QFileInfo(path).isFile()) {
        if (!file.open(QIODevice::WriteOnly))
            throw PodError(createFailedMessage);
        file.close();
    }
    if (line.isEmpty())
        return;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw PodError(file.errorString());
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (file.write(bytes) != bytes.size())
        throw PodError(file.errorString());
}
