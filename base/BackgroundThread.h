#pragma once

// Puts the calling thread below every ordinary thread of the system (nice 19 on Linux, where
// each thread has a nice value of its own), so that work in the background never holds up the
// window. Qt's thread priorities other than "idle" change nothing under Linux's normal
// scheduler, and "idle" would stop the work altogether while anything else runs.
void LowerThreadPriority();
