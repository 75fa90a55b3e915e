#pragma once

struct CommandLine;
struct PodOptions;

// `pod --verify [--deep]`: checks the collection of the current working folder without a
// window (CheckCollection), printing what is said once, one line for each day with a problem
// and the summary, with a progress line on a terminal. SIGINT and SIGTERM stop it between
// files. Exit status 0 when all is whole, 1 when not (or stopped), 2 when the check cannot run.
int RunVerify(const CommandLine& line, const PodOptions& options);
