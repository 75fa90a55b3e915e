/*
 * Builds the text for an HTTP status code: the number, then a space and its standard reason phrase
 * when the code is one of the listed client or server errors.
 */
#include "base/FetchCause.h"

using namespace Qt::StringLiterals;

QString HttpStatusWithReason(int status)
{
    const char* phrase = nullptr;
    switch (status) {
    case 400:
        phrase = "Bad Request";
        break;
    case 401:
        phrase = "Unauthorized";
        break;
    case 403:
        phrase = "Forbidden";
        break;
    case 404:
        phrase = "Not Found";
        break;
    case 405:
        phrase = "Method Not Allowed";
        break;
    case 408:
        phrase = "Request Timeout";
        break;
    case 410:
        phrase = "Gone";
        break;
    case 429:
        phrase = "Too Many Requests";
        break;
    case 500:
        phrase = "Internal Server Error";
        break;
    case 501:
        phrase = "Not Implemented";
        break;
    case 502:
        phrase = "Bad Gateway";
        break;
    case 503:
        phrase = "Service Unavailable";
        break;
    case 504:
        phrase = "Gateway Timeout";
        break;
    // Any other code, such as 418 or 302, leaves phrase null.
    default:
        break;
    }
    const QString number = QString::number(status);
    // Each phrase is plain ASCII, so it is read as Latin-1; 404 gives "404 Not Found", 418 just
    // "418".
    return phrase ? number + u' ' + QLatin1StringView(phrase) : number;
}
