#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What a photo file is now against what was recorded when it was kept. Pure: the same rule
// serves the collection check (`pod --verify`), the mending and the view of the whole
// collection, whichever of them looked at the disk.

// The two photo files of a day: the normal photo and the large wallpaper.
enum class PhotoSize : quint8 { Normal = 0, Large = 1 };

// The state of one photo file. The numbers are kept in table PodFixity (column Fix_State).
enum class FileState : quint8 {
    Whole = 0,    // there, whole by its format, and (as far as was looked) the bytes recorded
    Missing = 1,  // nothing under the name
    Empty = 2,    // a file of no bytes
    Cut = 3,      // an image without its end (a JPEG's end marker, a PNG's IEND, a GIF's trailer)
    Changed = 4,  // a whole image, but not the bytes recorded: another size, or (in a deep
                  // check) another SHA-256; the user may have edited it
    NotAFile = 5, // a link, a folder or anything but a regular file stands under the name;
                  // it is never followed
    NotRecorded = 6, // a whole file without a record (kept before records were kept)
};
constexpr int FileStateCount = 7;

// What is on disk under a photo file's name, as far as a check looked.
struct FileFacts
{
    enum class Kind : quint8 { Absent, Regular, Other };
    Kind kind = Kind::Absent; // Other: a link (even to a photo), a folder, a device, ...
    qint64 size = 0;
    bool cut = false;  // the image lacks its format's end (looked at only for a regular file)
    QByteArray sha256; // lowercase hex; empty when the bytes were not read (a quick check)
};

// What the record says of the file: its size and SHA-256 (lowercase hex) when it was kept.
struct RecordedFacts
{
    qint64 size = 0;
    QByteArray sha256;
};

// The state of a file from what is on disk and its record (nullptr: no record). A quick check
// compares the size; a deep one (facts.sha256 set) the SHA-256 as well. A present file that is
// neither empty nor cut but has no record is NotRecorded.
FileState ClassifyFile(const FileFacts& onDisk, const RecordedFacts* record);

// The state of a day, from its two files: the worst of them, in this order.
enum class DayState : quint8 {
    Whole = 0,
    NotRecorded = 1, // a file has no record (or was not looked at yet); nothing found wrong
    Changed = 2,     // a file changed since it was fetched
    Cut = 3,         // a file is empty or cut short
    Missing = 4,     // a file is missing, or something that is not a file stands in its place
};
constexpr int DayStateCount = 5;

DayState DayStateOfFile(FileState file);
DayState ClassifyDay(FileState normal, FileState large);

// True for the states `pod --repair` fetches again without being asked: missing, empty, cut.
// A file that is not a regular file is reported but never replaced (it is the user's).
bool NeedsFetching(FileState state);
