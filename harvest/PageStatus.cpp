/*
 * Asks a server for a page's head with libcurl. AskPageHead sends a HEAD request that follows up
 * to ten redirects over http or https, ends early when `stop` returns true, and keeps the final
 * answer's Retry-After through the header callback. PageStatus is the same request with a
 * 30-second limit, keeping only the status.
 */
#include "harvest/PageStatus.h"

#include <curl/curl.h>

namespace {

constexpr long MaxRedirects = 10;

int abortWhenStopped(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* stop = static_cast<const std::function<bool()>*>(data);
    // An empty `stop` never aborts. A nonzero return makes curl_easy_perform fail, so the answer
    // is dropped.
    return *stop && (*stop)() ? 1 : 0;
}

// Keeps the Retry-After of the last answer: a redirect's own headers come first.
size_t keepRetryAfter(char* buffer, size_t size, size_t count, void* data)
{
    auto* head = static_cast<PageHead*>(data);
    const QByteArray line(buffer, qsizetype(size * count));
    if (line.startsWith("HTTP/")) {
        // Each status line starts a new answer, so a value from an earlier hop does not carry
        // over.
        head->retryAfter.clear();
    } else {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 &&
            line.left(colon).trimmed().compare("Retry-After", Qt::CaseInsensitive) == 0)
            head->retryAfter = line.mid(colon + 1).trimmed();
    }
    // Returning fewer bytes than were given would make libcurl end the transfer with an error.
    return size * count;
}

} // namespace

PageHead AskPageHead(const QString& url, const std::function<bool()>& stop, long timeoutMs)
{
    struct Easy
    {
        CURL* handle = curl_easy_init();
        ~Easy() { curl_easy_cleanup(handle); }
    } easy;
    PageHead head;
    if (!easy.handle)
        return head;
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(easy.handle, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy.handle, CURLOPT_NOBODY, 1L);
    // A publisher's redirects are followed a few times, and only to web addresses.
    curl_easy_setopt(easy.handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.handle, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(easy.handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.handle, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy.handle, CURLOPT_NOSIGNAL, 1L);
    // Progress callbacks are off by default; without this, `stop` would never be asked.
    curl_easy_setopt(easy.handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy.handle, CURLOPT_XFERINFOFUNCTION, &abortWhenStopped);
    curl_easy_setopt(easy.handle, CURLOPT_XFERINFODATA, &stop);
    curl_easy_setopt(easy.handle, CURLOPT_HEADERFUNCTION, &keepRetryAfter);
    curl_easy_setopt(easy.handle, CURLOPT_HEADERDATA, &head);
    if (curl_easy_perform(easy.handle) != CURLE_OK)
        return PageHead();
    curl_easy_getinfo(easy.handle, CURLINFO_RESPONSE_CODE, &head.status);
    return head;
}

long PageStatus(const QString& url, const std::function<bool()>& stop)
{
    return AskPageHead(url, stop, 30000).status;
}
