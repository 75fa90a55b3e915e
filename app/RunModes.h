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

// An unattended run needs no display, and its output holds only the program's own lines.
void PrepareUnattendedRun();

// Moves into the working folder of this run: the one --folder names, else the current
// directory when it is one, else the remembered one, else (for the window) one the user accepts
// to make. When there is none the run stays where it is, and its start-up says what is missing.
// False, with the reason on standard error, when --folder names no folder or the accepted
// folder cannot be made.
bool EnterWorkingFolder(const CommandLine& line, bool window);

// The unattended run: the same start-up, harvest and downloads as the window, without any
// window or widget. Exit status 0 when everything was collected, 1 when something failed, 2 for
// bad usage or a failed start.
int RunCollect(PodApplication& app, const CommandLine& line, const PodOptions& options);

// The window, or the one already open for this folder brought to the front.
int RunWindow(PodApplication& app, const CommandLine& line, const PodOptions& options);
