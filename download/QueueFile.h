#pragma once

#include "base/WorkingPaths.h"
#include "download/TDownloadInfo.h"

#include <QString>
#include <QStringList>

class DownloadQueue;

// The saved download queue's file names are the working folder's (base/WorkingPaths.h).
// A file that has failed in this many runs is dropped from the saved queue.
constexpr int MaxRunsFailed = 5;

// The field at `index` (from 0) of a line cut at every `separator`; only pieces followed by a
// separator are fields. Empty when the index is negative or past the last field.
QString SplitField(const QString& line, const QString& separator, int index);

// One line of the saved queue, without its line end; false when the line cannot be read
// (a missing or non-numeric third field, a fourth field that is not a number). The size kind
// is kept in 8 bits (any value, as older files may hold); a missing fourth field gives 0 runs
// failed.
bool ParseQueueLine(const QString& line, QString& url, QString& fileName, TSizeKind& sizeKind);
bool ParseQueueLine(const QString& line, QString& url, QString& fileName, TSizeKind& sizeKind,
                    int& runsFailed);

// Why an entry can never be fetched (an address that is not http or https, a file name that
// could point outside the photo folders); empty when it can.
QString UnfetchableReason(const QString& url, const QString& fileName);

// The saved queue's text for the entries in states waiting, fetching and failed; a failed entry
// counts this run among its failed ones.
QByteArray QueueFileText(const DownloadQueue& queue);
// Writes the entries in states waiting, fetching and failed to `path`, replacing the file as a
// whole (a temporary file flushed to disk and renamed over it). False when the file cannot be
// written; the old file then stays as it was.
bool WriteQueueFile(const DownloadQueue& queue, const QString& path);
// Keeps `path` equal to the unfinished entries while the program runs: written as above, or
// removed when no entry is unfinished. False when that fails.
bool KeepQueueFile(const DownloadQueue& queue, const QString& path);

struct QueueFileLoad
{
    int loaded = 0;   // entries added to the queue
    int rejected = 0; // lines kept in the side file
    bool found = false;
    bool read = false;    // the file was read and its lines taken (or kept aside)
    bool removed = false; // the saved queue was deleted after loading
    // Lines left out because they can never succeed or have failed in too many runs, each as
    // "URL: why"; they are not kept anywhere.
    QStringList dropped;
};

// Appends the lines of `path` to the queue as waiting entries numbered on from its last one,
// then deletes the file unless `keepFile` (the caller then writes it again from the queue).
// Lines that cannot be read are appended to `rejectedPath` and skipped; lines that can never
// succeed, or whose file has failed in MaxRunsFailed runs, are dropped and named in the result;
// a file already queued is not added twice. When the file cannot be read, or its rejected lines
// cannot be kept, nothing is loaded and the file stays for a later start.
QueueFileLoad ReadQueueFile(DownloadQueue& queue, const QString& path, const QString& rejectedPath,
                            bool keepFile = false);
