#pragma once

#include "store/DayTexts.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// The time stamp of a log line: the locale's short date, a blank and its long time; at
// exactly midnight the date alone.
QString LogTimeStamp(const QDateTime& now, const QLocale& locale = QLocale::system());

// One line of the process log (without its line end) for a day's outcome: 0 recorded,
// 1 already recorded, 2 failed. `outcomeText` is the message for the outcome
// (Msg::LogRecorded, Msg::LogSkipped or Msg::LogFailed); the detail follows it directly except
// for outcome 0. Any other outcome gives "".
QString LogLine(const QString& dateText, const QString& outcomeText, const QString& detail,
                RecordOutcome outcome, const QString& timeStamp);

// Appends the line and CR LF to the log file, creating the file when it is missing.
// Raises PodError(createFailedMessage) when the file cannot be created, and PodError with the
// system's reason when it cannot be written.
void AppendLogLine(const QString& path, const QString& line, const QString& createFailedMessage);
