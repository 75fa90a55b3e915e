#pragma once

#include <QString>

class DownloadQueue;

// The saved download queue, "photo.nqf" in the working folder: one line per unfinished entry,
// "URL|FILE|KIND|" ended by CR LF, in queue order.
inline const QString QueueFileName = QStringLiteral("photo.nqf");
// Lines of a saved queue that could not be read are kept here, beside it.
inline const QString RejectedQueueFileName = QStringLiteral("photo.nqf.bad");

// The field at `index` (from 0) of a line cut at every `separator`; only pieces followed by a
// separator are fields. Empty when the index is negative or past the last field.
QString SplitField(const QString& line, const QString& separator, int index);

// One line of the saved queue, without its line end; false when the line cannot be read
// (a missing or non-numeric third field). The size kind is kept in 8 bits.
bool ParseQueueLine(const QString& line, QString& url, QString& fileName, quint8& sizeKind);

// Writes the entries in states waiting, fetching and failed to `path`, replacing the file as a
// whole. False when the file cannot be written; the old file then stays as it was.
bool WriteQueueFile(const DownloadQueue& queue, const QString& path);

struct QueueFileLoad
{
    int loaded = 0;   // entries added to the queue
    int rejected = 0; // lines kept in the side file
    bool found = false;
    bool removed = false; // the saved queue was deleted after loading
};

// Appends the lines of `path` to the queue as waiting entries numbered on from its last one,
// then deletes the file. Lines that cannot be read are appended to `rejectedPath` and skipped.
// When the file cannot be read, or its rejected lines cannot be kept, nothing is loaded and
// the file stays for a later start.
QueueFileLoad ReadQueueFile(DownloadQueue& queue, const QString& path, const QString& rejectedPath);
