#pragma once

#include <QString>
#include <QtGlobal>

// Why the last attempt at a file failed.
enum class TFailReason : quint8 {
    frNone = 0,
    frNotImage,          // the body is not a photo (wrong type or no image signature)
    frCutShort,          // fewer bytes than announced, or a JPEG without its end marker
    frTooLarge,          // the body is over the size limit
    frRedirectLoop,      // more redirects than allowed
    frTooSlow,           // the transfer crawled below the speed limit
    frRetryLater,        // 429 or 503 asking for a wait longer than the program waits
    frHttpStatus,        // any other error status
    frNotFound,          // 404 or 410: the publisher says the file does not exist
    frNetwork,           // the server could not be reached or the connection broke
    frNotSaved,          // the file could not be written or put in place
    frHostNotFound,      // the server's name could not be resolved
    frConnectionRefused, // the server did not take the connection
    frFileClash,         // another recorded day's photo is on disk under the name, other bytes
    frFolderNotWritable, // no file can be made in the photo folder (Detail says which and why)
    frRedirectedOffWeb,  // redirected to an address that is not http or https (Detail: "file:")
    frNotRegularFile,    // a pipe, socket or device stands under the name (Detail: the file)
    frLastReason = frNotRegularFile
};

// A failure as the queue keeps it for the list and the unattended run's report.
struct FetchFailure
{
    TFailReason Reason = TFailReason::frNone;
    int Status = 0;            // the HTTP status, where one was given
    qint64 RetryAfterSecs = 0; // frRetryLater: the wait the server asked for
    qint64 ClashDay = 0;       // frFileClash: the Julian day the file belongs to, 0 unknown
    // frFolderNotWritable: the folder and the system's reason; frNotRegularFile: the file.
    QString Detail;

    bool operator==(const FetchFailure&) const = default;
};

// Whether another attempt in this run can help: a refused or broken connection, a time-out, a
// stall, a body cut short, 408, 429 and the 5xx statuses are passing troubles; an answer that is
// not an image, 404, 410, any other 4xx, a body over the limit, a redirect loop, a redirect to
// an address that is no web address or a file that belongs to another day will be the same on
// the next attempt.
bool IsTransientFailure(const FetchFailure& failure);
// Whether the publisher said the file does not exist (404, 410): an answer about that file
// alone, no sign of a publisher in trouble.
bool IsNotFound(const FetchFailure& failure);
