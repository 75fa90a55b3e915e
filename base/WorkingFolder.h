#pragma once

#include <QString>
#include <QStringList>

// Where the files of a new working folder are copied from: the installed data folder beside
// the program (share/pod/workfolder) when it is there, else the copies built into the program.
QString WorkingFolderSource();

// Makes a ready working folder in `folder` (created when missing): pod.mdb with table POD,
// the page template pod.htt, the language files, the help pages and the two photo folders,
// copied from `source`. An existing pod.mdb is never touched; other files that already exist
// are left as they are. Returns the paths it created, relative to `folder`. Raises PodError on
// failure.
QStringList CreateWorkingFolder(const QString& folder,
                                const QString& source = WorkingFolderSource());

// Creates an empty record store with table POD at `path`; raises PodError when a file already
// stands there or it cannot be made.
void CreateRecordStore(const QString& path);
