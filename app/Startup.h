#pragma once

#include "run/StartupChecks.h"

class InstanceLock;
class UiContext;

// The shared start-up checks (run/StartupChecks.h) at the window: the first failure is shown
// as its box.
bool RunStartupChecks(UiContext& context, InstanceLock& lock);
