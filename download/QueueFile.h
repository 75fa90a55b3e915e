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

// Longest line of a saved queue that is read (far above any real entry); longer ones are kept
// aside, cut.
constexpr qsizetype MaxQueueLineBytes = 64 * 1024;

// One entry as a line of the saved queue, without its line end: "URL|FILE|KIND|" with
// "RUNS|" after it when the file has failed in earlier runs. An address or name holding "%",
// "|" or a control character is written percent-encoded, with the runs always present and a
// last field "%" that marks the line as encoded: "URL|FILE|KIND|RUNS|%|". Lines of plain
// addresses stay as earlier versions wrote and read them.
QByteArray QueueLineText(const QString& url, const QString& fileName, TSizeKind sizeKind,
                         int runsFailed);

// One line of the saved queue, without its line end; false when the line is not one whole
// entry: fields missing or too many, text after the last "|", a kind or count that is not a
// number, an encoded field that does not read back as itself. The size kind of a plain line is
// kept in 8 bits (any value, as older files may hold); a missing fourth field gives 0 runs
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
// whole (a temporary file flushed to disk and renamed over it; a link under the name is
// replaced, never written through). False when the file cannot be
// written; the old file then stays as it was.
bool WriteQueueFile(const DownloadQueue& queue, const QString& path);
// Keeps `path` equal to the unfinished entries while the program runs: written as above, or
// removed when no entry is unfinished. False when that fails.
bool KeepQueueFile(const DownloadQueue& queue, const QString& path);

struct QueueFileLoad
{
    int loaded = 0;   // entries added to the queue
    int rejected = 0; // lines kept in the side file
    // Each line kept aside, quoted for a message (at most 200 characters, or its length).
    QStringList rejectedLines;
    bool found = false;
    bool isLink = false;  // a link stood under the queue's name: not read
    bool read = false;    // the file was read and its lines taken (or kept aside)
    bool removed = false; // the saved queue was deleted after loading
    // Lines left out because they can never succeed or have failed in too many runs, each as
    // "URL: why"; they are not kept anywhere.
    QStringList dropped;
};

// `text` for a message: at most `limit` characters, with what was left out counted.
QString QuotedExcerpt(const QString& text, qsizetype limit = 200);

// Appends the lines of `path` to the queue as waiting entries numbered on from its last one,
// then deletes the file unless `keepFile` (the caller then writes it again from the queue).
// Lines that cannot be read are appended to `rejectedPath` (a line over MaxQueueLineBytes cut to
// its start) and skipped; the side file is never written through a link; lines that can never
// succeed, or whose file has failed in MaxRunsFailed runs, are dropped and named in the result;
// a file already queued is not added twice. When the file cannot be read, or its rejected lines
// cannot be kept, nothing is loaded and the file stays for a later start.
QueueFileLoad ReadQueueFile(DownloadQueue& queue, const QString& path, const QString& rejectedPath,
                            bool keepFile = false);
