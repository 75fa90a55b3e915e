#include "download/QueueFile.h"

#include "download/DownloadQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

bool ParseQueueLine(const QString& line, QString& url, QString& fileName, quint8& sizeKind)
{
    const QString kindText = SplitField(line, u"|"_s, 2);
    bool ok = false;
    const int kind = kindText.toInt(&ok);
    if (!ok)
        return false;
    url = SplitField(line, u"|"_s, 0);
    fileName = SplitField(line, u"|"_s, 1);
    sizeKind = quint8(kind);
    return true;
}

bool WriteQueueFile(const DownloadQueue& queue, const QString& path)
{
    QMutexLocker lock(&queue.QueueLock);
    QByteArray text;
    for (const TDownloadInfo& entry : queue.EntriesLocked()) {
        if (entry.State >= dsSubstituted)
            continue;
        text += entry.Url.toUtf8() + '|' + entry.FileName.toUtf8() + '|' +
                QByteArray::number(entry.SizeKind) + "|\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QueueFileLoad ReadQueueFile(DownloadQueue& queue, const QString& path, const QString& rejectedPath)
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
        quint8 kind;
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
        if (ParseQueueLine(QString::fromUtf8(raw), line.url, line.fileName, line.kind))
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
        for (const Line& line : std::as_const(good))
            queue.Append(line.url, line.fileName, line.kind);
    }
    result.loaded = int(good.size());
    result.removed = QFile::remove(path);
    return result;
}
