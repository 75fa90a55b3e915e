#pragma once

#include <QString>

// The saved download queue, "photo.nqf" in the working folder: one line per unfinished entry,
// "URL|FILE|KIND|" ended by CR LF, in queue order. A file that has failed in earlier runs
// carries their number as a fourth field ("URL|FILE|KIND|RUNS|"); lines without it are read as
// never failed, so files of earlier versions load as they are.
inline const QString QueueFileName = QStringLiteral("photo.nqf");
// Lines of a saved queue that could not be read are kept here, beside it.
inline const QString RejectedQueueFileName = QStringLiteral("photo.nqf.bad");
// Present while downloads run, holding the number of the last row recorded when they started;
// found at start, it tells that the run before did not end.
inline const QString RunMarkerFileName = QStringLiteral("photo.nqf.run");

// Where the files of a working folder are. Made with the folder's path it gives absolute
// paths, so that they stay right whatever the process's current folder; a value made with no
// folder gives the bare names, relative to the current folder.
class WorkingPaths
{
public:
    WorkingPaths() = default;
    explicit WorkingPaths(const QString& folder);

    // The folder's absolute path, without a closing slash; empty when none was given.
    QString folder() const { return m_folder; }
    // `relative` inside the folder.
    QString file(const QString& relative) const;

    QString store() const;        // the record store
    QString log() const;          // the process log
    QString pageTemplate() const; // the template the View tab renders a day with
    // The two photo folders, each with a closing slash, ready for a file name to be appended.
    QString normalPhotos() const;
    QString largePhotos() const;
    QString queueFile() const;         // the saved download queue
    QString rejectedQueueFile() const; // its lines that could not be read
    QString runMarkerFile() const;     // present while downloads run

private:
    QString m_folder;
};
