#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Sets one of a file's times to the instant `when`: `which` 0 is the last-access time and 1 the
// last-write time; the other time is left as it is. The creation time (2) cannot be set on this
// system and any other value selects nothing: both give false. False too when the file does not
// exist, `when` is not valid or the system refuses.
bool SetFileTimeFromDate(const QString& fileName, quint8 which, const QDateTime& when);

// Sets the last-write time.
bool SetFileDate(const QString& fileName, const QDateTime& when);
