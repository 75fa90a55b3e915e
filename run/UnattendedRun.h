#pragma once

#include "base/StartFolder.h"

class QCoreApplication;
struct CommandLine;
struct PodOptions;

// An unattended run needs no display, and its output holds only the program's own lines.
void PrepareUnattendedRun();

// Drops what Qt and the browser engine say about their own set-up (runtime folders, graphics)
// from the output; the program's own warnings begin with "pod:".
void InstallQuietMessageHandler();

// A folder whose path is no text in the system's encoding would be named as another one (its
// odd bytes each read as U+FFFD), and its files looked for there: false, with the reason on
// standard error, when the current folder is one.
bool CurrentFolderKeepsItsBytes();

// Moves into the working folder of this run: the one --folder names, else the current
// directory when it is one, else the remembered one, else (with an `offer`, for the window) one
// the user accepts to make; `declined`, when given, is set by the offer when the user declined.
// When there is none the run stays where it is, and its start-up says what is missing. False,
// with the reason on standard error, when --folder names no folder or no folder was accepted or
// made.
bool EnterWorkingFolder(const CommandLine& line, const FolderOfferFn& offer = {},
                        const bool* declined = nullptr);

// The unattended run: the same start-up, harvest and downloads as the window, without any
// window or widget. Exit status 0 when everything was collected, 1 when something failed, 2 for
// bad usage or a failed start.
int RunCollect(QCoreApplication& app, const CommandLine& line, const PodOptions& options);
