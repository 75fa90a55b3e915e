/*
 * Shared state for every run: SetWorkingFolder repoints the log and template paths, and WriteLog
 * maps a day's outcome to its message, builds a time-stamped line and appends it to the process
 * log.
 */
#include "base/PodContext.h"

#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/ProcessLog.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

PodContext::PodContext(const PodOptions& options) : m_options(options) {}

void PodContext::SetWorkingFolder(const QString& folder)
{
    // Both paths are overwritten here, so a test that points them elsewhere has to do so after
    // this call.
    paths = WorkingPaths(folder);
    LogPath = paths.log();
    TemplatePath = paths.pageTemplate();
}

QString PodContext::MessageText(int number) const
{
    return ::MessageText(LanguageCode, number);
}

void PodContext::WriteLog(const QString& dateText, const QString& detail, RecordOutcome outcome)
{
    int number = 0;
    switch (outcome) {
    case RecordOutcome::roRecorded:
        number = Msg::LogRecorded;
        break;
    case RecordOutcome::roAlreadyRecorded:
        number = Msg::LogSkipped;
        break;
    case RecordOutcome::roFailed:
        number = Msg::LogFailed;
        break;
    }
    // An outcome outside the three cases leaves number 0, so an empty line still goes to
    // AppendLogLine.
    const QString line = number == 0 ? QString()
                                     : LogLine(dateText, MessageText(number), detail, outcome,
                                               LogTimeStamp(QDateTime::currentDateTime()));
    AppendLogLine(LogPath, line, MessageText(Msg::LogNotCreated));
}
