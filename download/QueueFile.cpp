#include "download/QueueFile.h"
#include "store/PhotoFileName.h"

#include "download/DownloadQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

using namespace Qt::StringLiterals;

QString SplitField(const QString& line, const QString& separator, int index)
{
    if (index < 0 || separator.isEmpty())
        return QString();
    qsizetype start = 0;
    for (int field = 0;; ++field) {
        const qsizetype end = line.indexOf(separator, start);
        if (end < 0)
            return QString(); // what follows the last separator is no field
        if (field == index)
            return line.mid(start, end - start);
        start = end + separator.size();
    }
}

bool ParseQueueLine(const QString& line, QString& url, QString& fileName, TSizeKind& sizeKind,
                    int& runsFailed)
{
    const QString kindText = SplitField(line, u"|"_s, 2);
    bool ok = false;
    const int kind = kindText.toInt(&ok);
    if (!ok)
        return false;
    const QString runsText = SplitField(line, u"|"_s, 3);
    int runs = 0;
    if (!runsText.isEmpty()) {
        runs = runsText.toInt(&ok);
        if (!ok || runs < 0)
            return false;
    }
    url = SplitField(line, u"|"_s, 0);
    fileName = SplitField(line, u"|"_s, 1);
    sizeKind = TSizeKind(quint8(kind));
    runsFailed = runs;
    return true;
}

bool ParseQueueLine(const QString& line, QString& url, QString& fileName, TSizeKind& sizeKind)
{
    int runsFailed = 0;
    return ParseQueueLine(line, url, fileName, sizeKind, runsFailed);
}

QString UnfetchableReason(const QString& url, const QString& fileName)
{
    const QString scheme = QUrl(url).scheme().toLower();
    if (scheme != "http"_L1 && scheme != "https"_L1)
        return u"its address is not http or https"_s;
    if (!IsPlainPhotoFileName(fileName))
        return u"its file name could point outside the photo folders"_s;
    return QString();
}

QByteArray QueueFileText(const DownloadQueue& queue)
{
    QMutexLocker lock(&queue.QueueLock);
    QByteArray text;
    for (const TDownloadInfo& entry : queue.EntriesLocked()) {
        if (entry.State >= TDownloadState::dsSubstituted)
            continue;
        text += entry.Url.toUtf8() + '|' + entry.FileName.toUtf8() + '|' +
                QByteArray::number(qToUnderlying(entry.SizeKind)) + '|';
        const int runsFailed = entry.RunsFailed + (entry.State == TDownloadState::dsFailed ? 1 : 0);
        if (runsFailed > 0)
            text += QByteArray::number(runsFailed) + '|';
        text += "\r\n";
    }
    return text;
}

bool WriteQueueFile(const DownloadQueue& queue, const QString& path)
{
    // The text is taken under the lock; the disk is written without holding it.
    const QByteArray text = QueueFileText(queue);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    // The commit flushes the data to disk before the rename.
    return file.commit();
}

bool KeepQueueFile(const DownloadQueue& queue, const QString& path)
{
    if (queue.CountUnfinished() > 0)
        return WriteQueueFile(queue, path);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return !info.isDir() && QFile::remove(path);
}

QueueFileLoad ReadQueueFile(DownloadQueue& queue, const QString& path, const QString& rejectedPath,
                            bool keepFile)
{
    QueueFileLoad result;
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return result;
    result.found = true;
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray content = file.readAll();
    file.close();

    struct Line
    {
        QString url;
        QString fileName;
        TSizeKind kind = TSizeKind::skNormal;
        int runsFailed;
    };
    QList<Line> good;
    QByteArray rejected;
    QList<QByteArray> lines = content.split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the line end of the last line
    for (QByteArray& raw : lines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        Line line;
        if (ParseQueueLine(QString::fromUtf8(raw), line.url, line.fileName, line.kind,
                           line.runsFailed))
            good.append(line);
        else
            rejected += raw + "\r\n";
    }

    if (!rejected.isEmpty()) {
        QFile side(rejectedPath);
        if (!side.open(QIODevice::WriteOnly | QIODevice::Append) ||
            side.write(rejected) != rejected.size() || !side.flush())
            return result; // keep the saved queue rather than lose its unreadable lines
        result.rejected = int(lines.size() - good.size());
    }

    {
        QMutexLocker lock(&queue.QueueLock);
        for (const Line& line : std::as_const(good)) {
            QString why = UnfetchableReason(line.url, line.fileName);
            if (why.isEmpty() && line.runsFailed >= MaxRunsFailed)
                why = u"it has failed in %1 runs"_s.arg(line.runsFailed);
            if (!why.isEmpty()) {
                result.dropped.append(line.url + u": "_s + why);
                continue;
            }
            if (queue.Append(line.url, line.fileName, line.kind, quint8(line.runsFailed)) != 0)
                ++result.loaded;
        }
    }
    result.read = true;
    if (!keepFile)
        result.removed = QFile::remove(path);
    return result;
}
