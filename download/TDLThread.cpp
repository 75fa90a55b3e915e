#include "download/TDLThread.h"

#include "download/DownloadQueue.h"
#include "download/SetFile.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryFile>
#include <cstdio>
#include <curl/curl.h>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

struct CurlEasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

size_t writeToFile(char* data, size_t size, size_t count, void* target)
{
    auto* file = static_cast<QFile*>(target);
    const qint64 written = file->write(data, qint64(size * count));
    return written < 0 ? 0 : size_t(written);
}

int abortWhenStopping(void* worker, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const TDLThread*>(worker)->StopRequested() ? 1 : 0;
}

// A name that stays inside the photo folder.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != "."_L1 && name != ".."_L1 && !name.contains(u'/') &&
           !name.contains(QChar(0));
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
    Folder = folder;
    m_hasEntry = true;
    m_busy = true;
    m_wake.wakeAll();
}

void TDLThread::Stop()
{
    m_stopping = true;
    QMutexLocker lock(&m_mutex);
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
    // No byte for 30 seconds ends the attempt.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(ReadTimeoutSeconds));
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
        const Outcome outcome = FetchEntry(h);
        switch (outcome) {
        case Outcome::Abandoned:
            return; // stopping: the entry stays unfinished
        case Outcome::Fetched:
            RemoveEntry();
            break;
        case Outcome::Substituted:
            MarkEntry(true);
            break;
        case Outcome::Failed:
            MarkEntry(false);
            break;
        }
        m_busy = false;
        if (m_reported)
            m_reported();
    }
}

bool TDLThread::PauseBeforeRetry()
{
    QMutexLocker lock(&m_mutex);
    if (!m_stopping)
        m_wake.wait(&m_mutex, QDeadlineTimer(CreateRetryMs));
    return !m_stopping;
}

TDLThread::Outcome TDLThread::FetchEntry(void* handle)
{
    CURL* h = static_cast<CURL*>(handle);
    QString url;
    QString folder;
    QString fileName;
    quint8 sizeKind;
    {
        QMutexLocker lock(&m_mutex);
        url = Url;
        folder = Folder;
        fileName = FileName;
        sizeKind = SizeKind;
    }
    if (!isPlainFileName(fileName))
        return Outcome::Failed;
    const QString target = folder + fileName;

    for (;;) {
        if (m_stopping)
            return Outcome::Abandoned;
        // The body goes into a temporary file beside the target, which takes the target's
        // place only when complete; a photo already there is never emptied.
        QTemporaryFile part(target + u".XXXXXX.part"_s);
        if (!part.open()) {
            if (!PauseBeforeRetry())
                return Outcome::Abandoned;
            continue;
        }
        const QByteArray urlBytes = url.toUtf8();
        curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
        curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(&part));

        bool failed = true;
        bool notFound = false;
        curl_off_t stamp = -1;
        for (int attempts = 0; failed && attempts < MaxAttempts; ++attempts) {
            part.resize(0);
            part.seek(0);
            const CURLcode code = curl_easy_perform(h);
            curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 0L);
            long status = 0;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
            if (code == CURLE_OK && status >= 200 && status < 300 && part.flush()) {
                curl_easy_getinfo(h, CURLINFO_FILETIME_T, &stamp);
                failed = false;
            } else if (m_stopping) {
                return Outcome::Abandoned;
            } else if (status == 404) {
                notFound = true;
                break;
            } else {
                // Drop the connection before the next attempt.
                curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
            }
        }

        if (!failed) {
            part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                QFileDevice::ReadGroup | QFileDevice::ReadOther);
            part.close();
            const QString partName = part.fileName();
            if (stamp >= 0)
                SetFileDate(partName, QDateTime::fromSecsSinceEpoch(qint64(stamp), Qt::UTC));
            if (std::rename(QFile::encodeName(partName).constData(),
                            QFile::encodeName(target).constData()) != 0)
                return Outcome::Failed;
            part.setAutoRemove(false);
            return sizeKind == skSmallForLarge ? Outcome::Substituted : Outcome::Fetched;
        }
        if (notFound && sizeKind == skLarge) {
            // No large wallpaper: the small one goes under the large one's name.
            url.replace(u"lg_wallpaper"_s, u"sm_wallpaper"_s);
            sizeKind = skSmallForLarge;
            QMutexLocker lock(&m_mutex);
            Url = url;
            SizeKind = sizeKind;
            continue;
        }
        return Outcome::Failed;
    }
}

quint16 TDLThread::EntryId() const
{
    QMutexLocker lock(&m_mutex);
    return quint16(Id);
}

void TDLThread::MarkEntry(bool substituted)
{
    m_queue.MarkEntry(EntryId(), substituted);
}

void TDLThread::RemoveEntry()
{
    m_queue.RemoveEntry(EntryId());
}
