/*
 * Judges a photo file from what a check saw on disk against its record, and folds the states of a
 * day's two files into the worse one.
 */
#include "store/FixityState.h"

#include <algorithm>

FileState ClassifyFile(const FileFacts& onDisk, const RecordedFacts* record)
{
    switch (onDisk.kind) {
    case FileFacts::Kind::Absent:
        return FileState::Missing;
    case FileFacts::Kind::Other:
        return FileState::NotAFile;
    case FileFacts::Kind::Regular:
        break;
    }
    // The order settles overlaps: an empty file reports Empty, not Cut or Changed, and a cut file
    // without a record reports Cut, not NotRecorded.
    if (onDisk.size == 0)
        return FileState::Empty;
    if (onDisk.cut)
        return FileState::Cut;
    if (!record)
        return FileState::NotRecorded;
    if (onDisk.size != record->size)
        return FileState::Changed;
    // An empty checksum marks a quick check, which compares only sizes.
    if (!onDisk.sha256.isEmpty() && onDisk.sha256 != record->sha256)
        return FileState::Changed;
    return FileState::Whole;
}

DayState DayStateOfFile(FileState file)
{
    switch (file) {
    case FileState::Whole:
        return DayState::Whole;
    case FileState::NotRecorded:
        return DayState::NotRecorded;
    case FileState::Changed:
        return DayState::Changed;
    case FileState::Empty:
    case FileState::Cut:
        return DayState::Cut;
    case FileState::Missing:
    case FileState::NotAFile:
        return DayState::Missing;
    }
    return DayState::Missing;
}

DayState ClassifyDay(FileState normal, FileState large)
{
    // max works because DayState lists states from best to worst; e.g. Whole and Cut give Cut.
    return std::max(DayStateOfFile(normal), DayStateOfFile(large));
}

bool NeedsFetching(FileState state)
{
    return state == FileState::Missing || state == FileState::Empty || state == FileState::Cut;
}
