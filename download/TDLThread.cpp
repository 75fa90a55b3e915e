#include "download/TDLThread.h"

#include "base/PhotoUrls.h"
#include "download/AttemptOutcome.h"
#include "download/DownloadQueue.h"
#include "download/FixityRecorder.h"
#include "download/PhotoCheck.h"
#include "download/QueueFile.h"
#include "download/SetFile.h"
#include "download/StalePartFiles.h"
#include "store/PhotoFileName.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct CurlEasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct DigestDeleter
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestDeleter>;

// Where one attempt's body goes: the temporary file, with what the checks need kept aside (the
// first and last bytes, the size) and the size limit enforced as the bytes arrive.
struct BodySink
{
    QFile* file = nullptr;
    DownloadQueue* queue = nullptr; // counts the bytes received
    qint64 maxBytes = 0;
    qint64 size = 0;
    QByteArray head;
    QByteArray tail;
    bool tooLarge = false;
    // The SHA-256 of the bytes written, for the file's fixity record: taken as they pass, so the
    // kept file is never read again for it.
    Digest digest{EVP_MD_CTX_new()};

    void reset()
    {
        size = 0;
        head.clear();
        tail.clear();
        tooLarge = false;
        if (digest)
            EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr);
    }
    // The SHA-256 of the body in lowercase hex; empty when it could not be taken.
    QByteArray sha256Hex()
    {
        unsigned char value[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!digest || EVP_DigestFinal_ex(digest.get(), value, &length) != 1)
            return {};
        return QByteArray(reinterpret_cast<const char*>(value), int(length)).toHex();
    }
};

size_t writeToFile(char* data, size_t size, size_t count, void* target)
{
    auto* sink = static_cast<BodySink*>(target);
    const qint64 length = qint64(size * count);
    if (sink->size + length > sink->maxBytes) {
        sink->tooLarge = true;
        return 0; // ends the transfer
    }
    if (sink->head.size() < ImageHeadBytes)
        sink->head.append(data, std::min<qint64>(length, ImageHeadBytes - sink->head.size()));
    if (length >= ImageTailBytes)
        sink->tail = QByteArray(data + length - ImageTailBytes, ImageTailBytes);
    else
        sink->tail = QByteArray(sink->tail + QByteArray(data, length)).right(ImageTailBytes);
    const qint64 written = sink->file->write(data, length);
    if (written > 0) {
        if (sink->digest)
            EVP_DigestUpdate(sink->digest.get(), data, size_t(written));
        sink->size += written;
        if (sink->queue)
            sink->queue->AddReceived(written);
    }
    return written < 0 ? 0 : size_t(written);
}

int abortWhenStopping(void* worker, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const TDLThread*>(worker)->StopRequested() ? 1 : 0;
}

FetchFailure failure(TFailReason reason, int status = 0, qint64 retryAfter = 0)
{
    FetchFailure f;
    f.Reason = reason;
    f.Status = status;
    f.RetryAfterSecs = retryAfter;
    return f;
}

// The temporary file's name pattern beside `target`: the target's name, shortened where needed
// so that the whole name (with its ".XXXXXX.part") still fits in a file name of 255 bytes.
QString partPattern(const QString& target)
{
    constexpr qsizetype MaxNameBytes = 255;
    const QString suffix = PartFileSuffix;
    const qsizetype slash = target.lastIndexOf(u'/');
    const QString folder = target.left(slash + 1);
    QString name = target.mid(slash + 1);
    while (!name.isEmpty() && QFile::encodeName(name + suffix).size() > MaxNameBytes) {
        name.chop(1);
        // Never leave half of a surrogate pair.
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return folder + name + suffix;
}

// Whether a pipe, socket or device stands at `path` (the path itself, a link not followed).
bool isSpecialFile(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode) && !S_ISDIR(info.st_mode);
}

// Whether the file at `path` is an XML document (a caption beside the photos), not a photo.
bool isCaptionFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(64).trimmed();
    return head.startsWith("<?xml") || head.startsWith("<x:xmpmeta");
}

// Whether the file at `path` holds exactly the bytes of the open file `part`.
bool sameBytes(const QString& path, QFile& part)
{
    QFile other(path);
    if (!other.open(QIODevice::ReadOnly) || other.size() != part.size())
        return false;
    if (!part.flush() || !part.seek(0))
        return false;
    constexpr qint64 Chunk = 64 * 1024;
    while (!other.atEnd()) {
        const QByteArray a = other.read(Chunk);
        const QByteArray b = part.read(Chunk);
        if (a.isEmpty() || a != b)
            return false;
    }
    return true;
}

// Puts the finished temporary file under the photo's name: its data reaches the disk first, so
// a power cut cannot leave a name on an empty or partial file.
bool putInPlace(QTemporaryFile& part, const QString& target, curl_off_t stamp)
{
    if (!part.flush() || ::fdatasync(part.handle()) != 0)
        return false;
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    part.close();
    const QString partName = part.fileName();
    if (stamp >= 0)
        SetFileDate(partName, QDateTime::fromSecsSinceEpoch(qint64(stamp), Qt::UTC));
    if (std::rename(QFile::encodeName(partName).constData(),
                    QFile::encodeName(target).constData()) != 0)
        return false;
    part.setAutoRemove(false);
    return true;
}

} // namespace

TDLThread::TDLThread(DownloadQueue& queue, std::function<void()> reported, QObject* parent)
    : QThread(parent), m_queue(queue), m_reported(std::move(reported))
{
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TDLThread::~TDLThread()
{
    Stop();
    wait();
}

void TDLThread::Assign(const TDownloadInfo& entry, const QString& folder)
{
    QMutexLocker lock(&m_mutex);
    Id = entry.Id;
    Url = entry.Url;
    FileName = entry.FileName;
    SizeKind = entry.SizeKind;
    SharedWithDay = entry.SharedWithDay;
    Folder = folder;
    m_hasEntry = true;
    m_busy = true;
    m_wake.wakeAll();
}

void TDLThread::SetLimits(const DownloadLimits& limits)
{
    QMutexLocker lock(&m_mutex);
    m_limits = limits;
}

void TDLThread::Stop()
{
    m_stopping = true;
    QMutexLocker lock(&m_mutex);
    m_wake.wakeAll();
}

void TDLThread::Nudge()
{
    QMutexLocker lock(&m_mutex);
    m_nudged = true;
    m_wake.wakeAll();
}

void TDLThread::run()
{
    Execute();
}

void TDLThread::Execute()
{
    // One HTTP client for the worker's whole life, so connections to the publisher are kept.
    CurlEasy curl(curl_easy_init());
    if (!curl)
        return;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &abortWhenStopping);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, static_cast<void*>(this));

    for (;;) {
        {
            QMutexLocker lock(&m_mutex);
            while (!m_hasEntry && !m_stopping)
                m_wake.wait(&m_mutex);
            if (m_stopping)
                return;
            m_hasEntry = false;
        }
        FetchFailure why;
        const Outcome outcome = FetchEntry(h, why);
        switch (outcome) {
        case Outcome::Abandoned:
            return; // stopping: the entry stays unfinished
        case Outcome::Fetched:
            m_queue.RemoveEntry(EntryId());
            break;
        case Outcome::Substituted:
            m_queue.MarkEntry(EntryId(), true);
            break;
        case Outcome::Failed:
            m_queue.MarkFailed(EntryId(), why);
            break;
        case Outcome::Held:
            break;
        }
        m_busy = false;
        if (m_reported)
            m_reported();
    }
}

bool TDLThread::Pause(int ms)
{
    QDeadlineTimer deadline(ms);
    QMutexLocker lock(&m_mutex);
    while (!m_stopping && !deadline.hasExpired())
        m_wake.wait(&m_mutex, deadline);
    return !m_stopping;
}

bool TDLThread::WaitToRetry(int ms, const FetchFailure& why, const QString& url)
{
    const quint64 id = EntryId();
    m_queue.NoteRetry(id, why, QDateTime::currentMSecsSinceEpoch() + ms);
    m_waitingToRetry = true;
    if (m_reported)
        m_reported();
    // A nudge ends the wait only when the entry is not to be tried again in this run.
    bool goOn = true;
    const QDeadlineTimer deadline(ms);
    for (;;) {
        {
            QMutexLocker lock(&m_mutex);
            while (!m_stopping && !m_nudged && !deadline.hasExpired())
                m_wake.wait(&m_mutex, deadline);
            m_nudged = false;
            goOn = !m_stopping;
        }
        if (!goOn || deadline.hasExpired() || m_queue.Paused() || m_queue.HostGivenUp(url))
            break;
    }
    m_waitingToRetry = false;
    m_queue.NoteRetry(id, FetchFailure(), 0);
    if (m_reported)
        m_reported();
    return goOn;
}

FetchFailure TDLThread::FolderFailure(const QString& folder, int tries, const QString& error) const
{
    QString path = QDir::cleanPath(folder);
    FetchFailure why = failure(TFailReason::frFolderNotWritable);
    // A folder this user may not write in, a read-only disk or a missing folder will not
    // mend within the run; anything else (a full disk, too many open files) is tried again a
    // few times first.
    if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0) {
        why.Detail = path + u": "_s + qt_error_string(errno);
        return why;
    }
    if (tries < MaxCreateTries)
        return FetchFailure();
    why.Detail = path + u": "_s + error;
    return why;
}

TDLThread::Outcome TDLThread::FetchEntry(void* handle, FetchFailure& why)
{
    CURL* h = static_cast<CURL*>(handle);
    QString url;
    QString folder;
    QString fileName;
    TSizeKind sizeKind = TSizeKind::skNormal;
    qint64 sharedWithDay = 0;
    DownloadLimits limits;
    {
        QMutexLocker lock(&m_mutex);
        sharedWithDay = SharedWithDay;
        url = Url;
        folder = Folder;
        fileName = FileName;
        sizeKind = SizeKind;
        limits = m_limits;
    }
    if (!IsPlainPhotoFileName(fileName)) {
        why = failure(TFailReason::frNotSaved);
        return Outcome::Failed;
    }
    const QString target = folder + fileName;
    // A pipe, socket or device under the photo's name is never opened nor replaced: the
    // photo fails at once, with the file named.
    if (isSpecialFile(target)) {
        why = failure(TFailReason::frNotRegularFile);
        why.Detail = QDir::cleanPath(target);
        return Outcome::Failed;
    }

    curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(limits.maxRedirects));
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxPhotoBytes));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, long(limits.lowSpeedBytesPerSecond));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(limits.lowSpeedSeconds));
    // All attempts at the photo share one time limit, so that a publisher trickling bytes
    // just above the low-speed limit cannot hold a worker for hours.
    qint64 timeLeftMs = PhotoTimeLimitMs(limits);

    int createTries = 0;
    for (;;) {
        if (m_stopping)
            return Outcome::Abandoned;
        // The body goes into a temporary file beside the target, which takes the target's
        // place only when complete; a photo already there is never emptied.
        QTemporaryFile part(partPattern(target));
        if (!part.open()) {
            const FetchFailure folderFailure =
                FolderFailure(folder, ++createTries, part.errorString());
            if (folderFailure.Reason != TFailReason::frNone) {
                // No file of the folder can be saved: the run's downloads pause and this one
                // stays queued, untouched, for the next run.
                m_queue.PauseFor(folderFailure);
                m_queue.HoldEntry(EntryId());
                return Outcome::Held;
            }
            if (!Pause(CreateRetryMs))
                return Outcome::Abandoned;
            continue;
        }
        BodySink sink;
        sink.file = &part;
        sink.queue = &m_queue;
        sink.maxBytes = limits.maxPhotoBytes;
        const QByteArray urlBytes = url.toUtf8();
        curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
        curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(&sink));

        bool fetched = false;
        int permanentFailures = 0;
        curl_off_t stamp = -1;
        for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
            part.resize(0);
            part.seek(0);
            sink.reset();
            curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(std::max<qint64>(timeLeftMs, 1000)));
            QElapsedTimer transfer;
            transfer.start();
            const CURLcode code = curl_easy_perform(h);
            timeLeftMs -= transfer.elapsed();
            curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 0L);
            if (m_stopping)
                return Outcome::Abandoned;
            AttemptFacts facts;
            facts.code = code;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &facts.status);
            const char* type = nullptr;
            curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type);
            facts.body.contentType = QByteArray(type);
            curl_off_t length = -1;
            curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            facts.body.declaredLength = qint64(length);
            facts.body.head = sink.head;
            facts.body.tail = sink.tail;
            facts.body.size = sink.size;
            facts.overLimit = sink.tooLarge;
            curl_off_t retryAfter = 0;
            curl_easy_getinfo(h, CURLINFO_RETRY_AFTER, &retryAfter);
            facts.retryAfterSecs = qint64(retryAfter);
            facts.timeLeftMs = timeLeftMs;
            facts.maxRetryAfterSecs = limits.maxRetryAfterSeconds;
            const char* lastUrl = nullptr;
            curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &lastUrl);
            facts.lastUrl = QString::fromUtf8(lastUrl);
            const AttemptOutcome result = ClassifyAttempt(facts);
            if (result.verdict == AttemptVerdict::Photo) {
                curl_easy_getinfo(h, CURLINFO_FILETIME_T, &stamp);
                fetched = true;
                break;
            }
            why = result.failure;
            bool final = result.verdict == AttemptVerdict::GivenUp; // no further attempt can help
            int pauseMs = int(std::max<qint64>(
                RetryPauseMs(attempt, limits.firstRetryPauseMs, limits.maxRetryPauseMs,
                             QRandomGenerator::global()->generateDouble()),
                result.leastPauseMs));
            // What another attempt cannot mend is tried once more only, after a short pause.
            if (!final && !IsTransientFailure(why)) {
                pauseMs = limits.firstRetryPauseMs;
                final = ++permanentFailures >= MaxPermanentAttempts;
            }
            if (final || attempt == MaxAttempts)
                break;
            // Drop the connection and wait before the next attempt.
            curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
            if (!WaitToRetry(pauseMs, why, url))
                return Outcome::Abandoned;
            // The downloads paused meanwhile, or the publisher's host was given up: the entry
            // waits for a later run, untried.
            if (m_queue.Paused() || m_queue.HostGivenUp(url)) {
                m_queue.HoldEntry(EntryId());
                return Outcome::Held;
            }
        }

        if (fetched && isSpecialFile(target)) {
            why = failure(TFailReason::frNotRegularFile);
            why.Detail = QDir::cleanPath(target);
            return Outcome::Failed;
        }
        if (fetched) {
            // Where several recorded days name the file, a photo already under the name is the
            // first day's: the same bytes need no second copy, and other bytes must not take
            // its place.
            // A file there that is cut short, or a caption file, is no photo of anyone's: it is
            // replaced.
            if (sharedWithDay != 0 && QFileInfo(target).size() > 0 && !isCaptionFile(target) &&
                !PhotoFileIsCut(target)) {
                if (sameBytes(target, part))
                    return sizeKind == TSizeKind::skSmallForLarge ? Outcome::Substituted
                                                                  : Outcome::Fetched;
                why = failure(TFailReason::frFileClash);
                why.ClashDay = sharedWithDay;
                return Outcome::Failed;
            }
            if (!putInPlace(part, target, stamp)) {
                why = failure(TFailReason::frNotSaved);
                return Outcome::Failed;
            }
            RecordKept(sizeKind, fileName, sink.size, sink.sha256Hex());
            return sizeKind == TSizeKind::skSmallForLarge ? Outcome::Substituted : Outcome::Fetched;
        }
        if (IsNotFound(why) && sizeKind == TSizeKind::skLarge) {
            // No large wallpaper: the small one goes under the large one's name.
            url = SmallWallpaperUrl(url);
            sizeKind = TSizeKind::skSmallForLarge;
            QMutexLocker lock(&m_mutex);
            Url = url;
            SizeKind = sizeKind;
            continue;
        }
        return Outcome::Failed;
    }
}

void TDLThread::SetFixityRecorder(std::shared_ptr<FixityRecorder> recorder)
{
    QMutexLocker lock(&m_mutex);
    m_recorder = std::move(recorder);
}

void TDLThread::RecordKept(TSizeKind sizeKind, const QString& fileName, qint64 bytes,
                           const QByteArray& sha256)
{
    std::shared_ptr<FixityRecorder> recorder;
    {
        QMutexLocker lock(&m_mutex);
        recorder = m_recorder;
    }
    if (!recorder || sha256.isEmpty())
        return;
    FixityRecord record;
    record.size = sizeKind == TSizeKind::skNormal ? PhotoSize::Normal : PhotoSize::Large;
    record.name = fileName;
    record.bytes = bytes;
    record.sha256 = sha256;
    record.kept = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    record.checked = record.kept;
    record.origin = FixityOrigin::Fetched;
    record.state = FileState::Whole;
    recorder->Add(record);
}

quint64 TDLThread::EntryId() const
{
    QMutexLocker lock(&m_mutex);
    return Id;
}
