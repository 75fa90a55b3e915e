#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// What the page of one archive day carries. Every text but the title is inner HTML exactly as a
// browser gives it back (lower-case tags, double-quoted attributes, literal UTF-8 letters).
struct SampleDay
{
    QDate date;
    QString title;       // plain text of <title>
    QString dateText;    // the first SPAN, e.g. "Tuesday, March 13, 2001"
    QString where;       // SPAN 1
    QString when;        // SPAN 2
    QString who;         // SPAN 3
    QString description; // SPAN 4
    // SPAN 5 with class "titlesbody" when non-empty; otherwise SPAN 5 has another class or none.
    QString related;
    QString photoFileName; // e.g. "20010313_harbour.jpg"
};

// A small publisher web site on loopback: day pages of a photo-of-the-day archive, its index,
// generated photos in three sizes, and the home and donation pages. It serves on threads of its
// own, so a caller's event loop keeps running, and it can be told to misbehave in the ways a real
// server does (missing files, transient errors, cut or slow responses, odd pages).
class SamplePublisher
{
public:
    explicit SamplePublisher(const QDate& lastDay = QDate(2001, 4, 25));
    ~SamplePublisher();
    SamplePublisher(const SamplePublisher&) = delete;
    SamplePublisher& operator=(const SamplePublisher&) = delete;

    // Listens on `address`:`port` (0 = any free port) and serves until stop(). False when it
    // cannot listen or is already serving.
    bool start(quint16 port = 0, const QString& address = QStringLiteral("127.0.0.1"));
    // Stops listening, ends every response in progress and joins the serving threads.
    void stop();
    bool isRunning() const;
    quint16 port() const;
    QString hostPort() const; // "127.0.0.1:PORT"

    // The archive's last day: its page has no next link, later days are not served.
    void setLastDay(const QDate& day);
    QDate lastDay() const;

    // The texts of any day, the same on every call.
    static SampleDay dayFor(const QDate& day);
    // The days the archive serves: 13 March 2001, then 21 April 2001 to `lastDay`.
    static QList<QDate> archiveDays(const QDate& lastDay);
    // True when the archive ending on `lastDay` has a page for `day`.
    static bool isArchiveDay(const QDate& day, const QDate& lastDay);
    // The archive day after `day`, or an invalid date when `day` is the last one.
    static QDate nextArchiveDay(const QDate& day, const QDate& lastDay);
    // The site path (with query) of a day's page.
    static QString dayPagePath(const QDate& day);

    // The texts a day's page carries now (dayFor() with the overrides set below).
    SampleDay pageTexts(const QDate& day) const;

    // Faults. Paths are compared with the request's path and query as sent, or with the path
    // alone; all of these may be called from any thread at any time.
    void setMissingLarge(const QString& photoFileName, bool smallMissingToo = false);
    void setMissingPath(const QString& path);
    // The next `count` requests for `path` answer `status` (with a Retry-After header when
    // `retryAfter`, seconds or an HTTP date, is given).
    void setTransientErrors(const QString& path, int count, int status = 503,
                            const QString& retryAfter = QString());
    void setCutBodies(const QString& path, int count);
    void setDelayMs(int ms);
    // An extra wait before the answer to every day page (the index and photos answer at once).
    void setPageDelayMs(int ms);
    void setPathDelayMs(const QString& path, int ms);
    void setTooFewSpans(const QDate& day, bool on = true);
    void setNoNextLink(const QDate& day, bool on = true);
    void setDateText(const QDate& day, const QString& text);
    void setPageTexts(const QDate& day, const SampleDay& texts);
    // Last-Modified of every photo from now on; an invalid value sends no such header. Until
    // this is called (and after resetFaults) each photo carries noon UTC of its day.
    void setLastModified(const QDateTime& utc);
    // The page of `day` links to `href` as its next day (any address; empty: the usual link).
    void setNextLinkHref(const QDate& day, const QString& href);
    // The answer for `path` comes in two halves with a pause of `ms` between them.
    void setDripMs(const QString& path, int ms);
    void resetFaults();

    // What a photo path answers in place of the photo, for its next `count` requests.
    struct PhotoFault
    {
        enum Kind {
            HtmlPage,         // 200 with a short HTML error page
            CutWithoutLength, // the first half of the photo, no length, then the connection closes
            WithoutLength,    // the whole photo, no length, then the connection closes
            Oversize,         // 200 image/jpeg: a JPEG start followed by `bytes` in all
            RedirectLoop,     // 302 back to the same address
            RetryAfter,       // `status` with a Retry-After header of `retryAfter`
            Trickle,          // the photo, with its length, at `bytesPerSecond`
            CutWithLength,    // the first half of the photo, announced as a whole (its length)
            Redirect,         // `status` (a redirect) to `location`, any address
        };
        Kind kind = HtmlPage;
        int count = 1;
        int status = 429;
        QString retryAfter;       // seconds, or an HTTP date
        qint64 bytes = 0;         // Oversize
        bool withLength = true;   // Oversize, Trickle: whether the length is sent
        int bytesPerSecond = 100; // Trickle
        QString location;         // Redirect
    };
    void setPhotoFault(const QString& path, const PhotoFault& fault);

    // What a day page's path answers in place of its page, on every request until resetFaults.
    struct PageFault
    {
        enum Kind {
            Attachment,   // the page with "Content-Disposition: attachment"
            OctetStream,  // the page as application/octet-stream
            NoContent,    // 204 No Content
            Status,       // `status` (401, 403, ...) with a short HTML page
            DeepNesting,  // a small page of `depth` nested SPANs around `textBytes` of text
            Refresh,      // the page, refreshing itself at once (<meta http-equiv="refresh">)
            ScriptReload, // the page, with a script that loads it again at once
            // `status` (301 unless set) to `location`; an empty location is the address asked
            // for with canonicalParam() added, and a request that carries it gets its page.
            Redirect,
        };
        Kind kind = Attachment;
        int status = 401;
        QString location; // Redirect
        int depth = 500;
        int textBytes = 300000;
    };
    void setPageFault(const QString& path, const PageFault& fault);
    // The query parameter a day page's canonical address carries ("&canonical=1").
    static QString canonicalParam();
    // When each request for a path (with its query, or without one for every query) came, in
    // milliseconds of a steady clock.
    QList<qint64> requestTimesMs(const QString& pathWithQuery) const;

    // How often a path (with its query, or without one to count every query) was asked for.
    int requestCount(const QString& pathWithQuery) const;
    int totalRequests() const;
    // The most day pages the publisher was answering at one time.
    int mostDayPagesAtOnce() const;
    // Whether each request's path and time are kept for requestCount() and requestTimesMs() (the
    // default). A server that runs for long keeps only the totals, so that its memory does not
    // grow with the requests it answers.
    void setKeepRequestLog(bool keep);

    // Download faults of the whole archive: every photo (any folder) answers with `fault` for as
    // long as it is set (its count is not used); nullopt serves the photos again.
    void setEveryPhotoFault(const std::optional<PhotoFault>& fault);
    // How many requests for photos (any folder under /pod/pictures/) came in all.
    int photoRequests() const;

    // The encoded JPEG served for a photo path such as "/pod/pictures/normal/NAME"; empty for an
    // unknown photo.
    QByteArray photoBytes(const QString& path) const;

private:
    struct Answer;
    void handle(const httplib::Request& req, httplib::Response& res);
    Answer answerFor(const QString& path, const QString& query) const;
    QByteArray dayPage(const QDate& day) const;
    QByteArray indexPage() const;
    QDate photoDay(const QString& fileName) const;
    QByteArray cachedPhoto(const QString& folder, const QString& fileName) const;
    bool waitMs(int ms); // false when stop() cut the wait short
    // Answers with `fault` in place of the photo whose bytes are `photo`.
    void answerWithFault(const PhotoFault& fault, const QByteArray& photo,
                         const httplib::Request& req, httplib::Response& res);
    // Answers with `fault` in place of the day page whose bytes are `page`.
    static void answerWithPageFault(const PageFault& fault, const QByteArray& page,
                                    httplib::Response& res);

    mutable std::mutex m_mutex; // guards every member below up to the server ones
    QDate m_lastDay;
    QHash<QString, bool> m_missing; // path or path+query -> 404
    struct Transient
    {
        int remaining = 0;
        int status = 503;
        QString retryAfter;
    };
    QHash<QString, Transient> m_transient;
    QHash<QString, int> m_cut; // path -> remaining
    QHash<QString, int> m_pathDelay;
    int m_delayMs = 0;
    int m_pageDelayMs = 0;
    QHash<QDate, bool> m_tooFewSpans;
    QHash<QDate, bool> m_noNextLink;
    QHash<QDate, QString> m_dateText;
    QHash<QDate, SampleDay> m_pageTexts;
    QHash<QDate, QString> m_nextHref;
    QHash<QString, int> m_drip; // path -> pause in the middle of the body
    enum class Stamp { PerDay, Fixed, None } m_stampMode = Stamp::PerDay;
    QDateTime m_stamp;
    QHash<QString, int> m_counts;
    int m_total = 0;
    bool m_keepRequestLog = true;
    int m_dayPagesNow = 0;  // day pages being answered
    int m_mostDayPages = 0; // ... at most, so far
    QHash<QString, PhotoFault> m_photoFaults;
    QHash<QString, QList<qint64>> m_times;
    std::optional<PhotoFault> m_everyPhotoFault;
    int m_photoRequests = 0;
    QHash<QString, PageFault> m_pageFaults;

    mutable std::mutex m_photoMutex; // guards the cache and serialises image making
    // The photos made last, a bounded number of them (oldest out first): a photo is made the
    // same way every time, so one dropped is made again when asked for, and serving a long
    // archive does not hold every photo in memory.
    static constexpr qsizetype MaxCachedPhotos = 64;
    mutable QHash<QString, QByteArray> m_photoCache;
    mutable std::deque<QString> m_photoCacheOrder;

    std::mutex m_stopMutex;
    std::condition_variable m_stopWake;
    bool m_stopping = false;

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    quint16 m_port = 0;
    QString m_address;
};
