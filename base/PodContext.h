#pragma once

#include "base/PodOptions.h"
#include "base/WorkingPaths.h"
#include "store/DayTexts.h"

#include <QString>

// What every part of the program shares, whether or not a window is shown: the language, the
// options, the working folder's files and the process log. The engines take this; the parts
// that show boxes take the window's context (widgets/UiContext.h), which adds the desktop's
// seams.
class PodContext
{
public:
    explicit PodContext(const PodOptions& options = PodOptions());

    const PodOptions& options() const { return m_options; }
    PodOptions& options() { return m_options; }

    // The language code of the user's locale (ENU, CHS, ...; "" falls back to English).
    QString LanguageCode;
    // Where the working folder's files are; relative to the current folder until
    // SetWorkingFolder.
    WorkingPaths paths;
    // The process log and the page template (the working folder's, unless a test points
    // them elsewhere).
    QString LogPath = paths.log();
    QString TemplatePath = paths.pageTemplate();
    // Takes the working folder's files from `folder` from now on.
    void SetWorkingFolder(const QString& folder);

    QString MessageText(int number) const;
    // Appends the line of one harvested day to the process log.
    void WriteLog(const QString& dateText, const QString& detail, RecordOutcome outcome);

private:
    PodOptions m_options;
};
