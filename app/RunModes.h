#pragma once

#include <QString>

struct CommandLine;
struct PodOptions;
class PodApplication;

// Makes a working folder without starting the window (no display needed).
int RunSetup(int argc, char** argv, const CommandLine& line);

// Whether the window can be opened: the platform Qt would use (-platform, QT_QPA_PLATFORM or
// the default) is one that needs no display server, or its display server is named in the
// environment. Qt itself would abort without one.
bool GraphicalSessionReachable(int argc, char** argv);
// The one line for a window start without a graphical session, in the user's language when the
// current folder has its language file.
QString NoGraphicalSessionLine();

// A window start writes nothing to standard error by itself: the browser engine's report of
// its set-up and its own log lines stay out, unless the user asked for them (QT_LOGGING_RULES,
// a --log-level or --enable-logging of their own in QTWEBENGINE_CHROMIUM_FLAGS).
void PrepareWindowRun();

// Moves into the working folder of a window's run (run/UnattendedRun.h, EnterWorkingFolder),
// offering to make one when there is none; a declined offer is told in a box too.
bool EnterWindowFolder(const CommandLine& line);

// The window, or the one already open for this folder brought to the front.
int RunWindow(PodApplication& app, const CommandLine& line, const PodOptions& options);
