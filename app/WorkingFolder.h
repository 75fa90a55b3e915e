#pragma once

#include <QString>
#include <QStringList>

// Makes a ready working folder in `folder` (created when missing): pod.mdb with table POD,
// the page template pod.htt, the language files, the help pages and the two photo folders.
// An existing pod.mdb is never touched; other files that already exist are left as they are.
// Returns the paths it created, relative to `folder`. Raises PodError on failure.
QStringList CreateWorkingFolder(const QString& folder);

// Creates an empty record store with table POD at `path`; raises PodError when a file already
// stands there or it cannot be made.
void CreateRecordStore(const QString& path);
