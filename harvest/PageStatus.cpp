#include "harvest/PageStatus.h"

#include <curl/curl.h>

namespace {

int abortWhenStopped(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* stop = static_cast<const std::function<bool()>*>(data);
    return *stop && (*stop)() ? 1 : 0;
}

} // namespace

long PageStatus(const QString& url, const std::function<bool()>& stop)
{
    struct Easy
    {
        CURL* handle = curl_easy_init();
        ~Easy() { curl_easy_cleanup(handle); }
    } easy;
    if (!easy.handle)
        return 0;
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(easy.handle, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy.handle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy.handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.handle, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(easy.handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy.handle, CURLOPT_XFERINFOFUNCTION, &abortWhenStopped);
    curl_easy_setopt(easy.handle, CURLOPT_XFERINFODATA, &stop);
    if (curl_easy_perform(easy.handle) != CURLE_OK)
        return 0;
    long status = 0;
    curl_easy_getinfo(easy.handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}
