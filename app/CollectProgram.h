#pragma once

#include <QString>

// The unattended run is a program of its own (pod-collect, with no widget library): beside
// `pod` in the build folder, or where it is installed relative to `pod`'s folder. "" when
// neither is there.
QString CollectProgramPath();

// Replaces this process with the unattended run's program, given the same arguments: the same
// process, so its signals, output and exit status are those of `pod --collect`. Returns only
// when it could not be started (2, with the reason on standard error), also when the program
// found there is `pod` itself (a link to it or a copy), which would start itself without end.
int ExecCollectProgram(char** argv);
