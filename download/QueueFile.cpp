#include "download/QueueFile.h"
#include "store/PhotoFileName.h"

#include "base/SafeFileWrite.h"
#include "download/DownloadQueue.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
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

namespace {

// The last field of a line whose address and name are percent-encoded.
const QString EncodedMark = u"%"_s;

// Whether a byte of an address or name must be encoded to keep the line whole: the separator,
// the escape itself and the control characters (a line end among them).
bool mustEncode(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    return b == '%' || b == '|' || b < 0x20 || b == 0x7f;
}

bool needsEncoding(const QByteArray& text)
{
    return std::any_of(text.cbegin(), text.cend(), mustEncode);
}

QByteArray encodeField(const QByteArray& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size());
    for (const char byte : text) {
        if (mustEncode(byte)) {
            const auto b = static_cast<unsigned char>(byte);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xf];
        } else {
            out += byte;
        }
    }
    return out;
}

// An encoded field read back; false unless it is exactly what the writer makes of its value
// (valid UTF-8, every "%" an escape of a byte that needs one, in capitals).
bool decodeField(const QString& field, QString& value)
{
    const QByteArray encoded = field.toUtf8();
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
    value = QString::fromUtf8(bytes);
    return value.toUtf8() == bytes && encodeField(bytes) == encoded;
}

// A whole number of at most three digits, nothing else (no sign, no blank).
bool readSmallNumber(const QString& text, int& value)
{
    if (text.isEmpty() || text.size() > 3)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    value = text.toInt();
    return true;
}

} // namespace

QByteArray QueueLineText(const QString& url, const QString& fileName, TSizeKind sizeKind,
                         int runsFailed)
{
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray nameBytes = fileName.toUtf8();
    const QByteArray kind = QByteArray::number(qToUnderlying(sizeKind));
    if (needsEncoding(urlBytes) || needsEncoding(nameBytes))
        return encodeField(urlBytes) + '|' + encodeField(nameBytes) + '|' + kind + '|' +
               QByteArray::number(runsFailed) + '|' + EncodedMark.toLatin1() + '|';
    QByteArray line = urlBytes + '|' + nameBytes + '|' + kind + '|';
    if (runsFailed > 0)
        line += QByteArray::number(runsFailed) + '|';
    return line;
}

bool ParseQueueLine(const QString& line, QString& url, QString& fileName, TSizeKind& sizeKind,
                    int& runsFailed)
{
    // Every field ends with "|": nothing may follow the last one.
    if (!line.endsWith(u'|'))
        return false;
    const QStringList fields = line.chopped(1).split(u'|');
    const bool encoded = fields.size() == 5 && fields.at(4) == EncodedMark;
    if (!encoded && fields.size() != 3 && fields.size() != 4)
        return false;
    int kind = 0;
    int runs = 0;
    if (!readSmallNumber(fields.at(2), kind) || kind > 255)
        return false;
    if (fields.size() > 3 && (!readSmallNumber(fields.at(3), runs) || runs > 255))
        return false;
    QString readUrl = fields.at(0);
    QString readName = fields.at(1);
    if (encoded) {
        // An encoded line holds only the kinds this version writes.
        if (kind > qToUnderlying(TSizeKind::skSmallForLarge) ||
            !decodeField(fields.at(0), readUrl) || !decodeField(fields.at(1), readName))
            return false;
    }
    url = readUrl;
    fileName = readName;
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
    const auto lock = queue.Lock();
    QByteArray text;
    for (const TDownloadInfo& entry : queue.EntriesLocked()) {
        if (entry.State >= TDownloadState::dsSubstituted)
            continue;
        const int runsFailed = entry.RunsFailed + (entry.State == TDownloadState::dsFailed ? 1 : 0);
        text += QueueLineText(entry.Url, entry.FileName, entry.SizeKind, runsFailed) + "\r\n";
    }
    return text;
}

bool WriteQueueFile(const DownloadQueue& queue, const QString& path)
{
    // The text is taken under the lock; the disk is written without holding it.
    return WriteFileReplacing(path, QueueFileText(queue));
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

namespace {

// The first `limit` characters of `text`, never half of one.
QString startOf(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype cut = limit;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

} // namespace

QString QuotedExcerpt(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    return startOf(text, limit) + u"... (%1 characters in all)"_s.arg(text.size());
}

namespace {

// Opens `path` for reading unless it is a link or not a regular file.
bool openPlainFile(QFile& file, const QString& path, bool& isLink)
{
    isLink = IsSymbolicLink(path);
    if (isLink)
        return false;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

// The next line of `file` without its line end, read with a bound: a longer line is skipped to
// its end and comes back cut to its first MaxQueueLineBytes, with `tooLong` set and its length
// in `length`. False at the end of the file or on a read error (`failed`).
bool readBoundedLine(QFile& file, QByteArray& line, bool& tooLong, qint64& length, bool& failed)
{
    line.clear();
    tooLong = false;
    failed = false;
    if (file.atEnd())
        return false;
    line = file.readLine(MaxQueueLineBytes + 2);
    length = line.size();
    if (line.isEmpty() && !file.atEnd()) {
        failed = true;
        return false;
    }
    if (line.endsWith('\n')) {
        line.chop(1);
        --length;
    } else if (!file.atEnd()) {
        // Over the bound: the rest of the line is read in pieces and not kept.
        tooLong = true;
        char last = line.back();
        for (;;) {
            const QByteArray piece = file.readLine(MaxQueueLineBytes);
            if (piece.isEmpty()) {
                failed = !file.atEnd();
                break;
            }
            length += piece.size();
            if (piece.endsWith('\n')) {
                // The line end is not part of the line.
                const bool crlf =
                    piece.size() > 1 ? piece.at(piece.size() - 2) == '\r' : last == '\r';
                length -= crlf ? 2 : 1;
                break;
            }
            last = piece.back();
        }
        line.truncate(MaxQueueLineBytes);
        return !failed;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > MaxQueueLineBytes) {
        tooLong = true;
        line.truncate(MaxQueueLineBytes);
    }
    return true;
}

} // namespace

QueueFileLoad ReadQueueFile(DownloadQueue& queue, const QString& path, const QString& rejectedPath,
                            bool keepFile)
{
    QueueFileLoad result;
    QFile file;
    bool isLink = false;
    if (!openPlainFile(file, path, isLink)) {
        // A link under the queue's name is no saved queue: it is not read, and the next write
        // replaces it. Anything else that stands there but cannot be opened stays for later.
        result.found = !isLink && QFileInfo::exists(path);
        result.isLink = isLink;
        return result;
    }
    result.found = true;

    struct Line
    {
        QString url;
        QString fileName;
        TSizeKind kind = TSizeKind::skNormal;
        int runsFailed;
    };
    QList<Line> good;
    QByteArray rejected;
    QByteArray raw;
    bool tooLong = false;
    bool failed = false;
    qint64 length = 0;
    while (readBoundedLine(file, raw, tooLong, length, failed)) {
        Line line;
        const QString text = QString::fromUtf8(raw);
        if (tooLong) {
            // Never a real entry: its start is kept, to tell what it was.
            const QString excerpt = startOf(text, 200) + u"... (%1 bytes in all)"_s.arg(length);
            rejected += excerpt.toUtf8() + "\r\n";
            result.rejectedLines.append(excerpt);
        } else if (text.toUtf8() == raw &&
                   ParseQueueLine(text, line.url, line.fileName, line.kind, line.runsFailed)) {
            good.append(line);
        } else {
            rejected += raw + "\r\n";
            result.rejectedLines.append(QuotedExcerpt(text));
        }
    }
    file.close();
    if (failed) {
        result.rejectedLines.clear();
        return result;
    }

    if (!rejected.isEmpty()) {
        if (!AppendToFileNoFollow(rejectedPath, rejected)) {
            result.rejectedLines.clear();
            return result; // keep the saved queue rather than lose its unreadable lines
        }
        result.rejected = int(result.rejectedLines.size());
    }

    {
        const auto lock = queue.Lock();
        for (const Line& line : std::as_const(good)) {
            QString why = UnfetchableReason(line.url, line.fileName);
            if (why.isEmpty() && line.runsFailed >= MaxRunsFailed)
                why = u"it has failed in %1 runs"_s.arg(line.runsFailed);
            if (!why.isEmpty()) {
                result.dropped.append(QuotedExcerpt(line.url) + u": "_s + why);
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
