#pragma once

class InstanceLock;
class PodContext;

// The start-up steps that the window and the unattended run share: the language of the user's
// locale, the working files and folders, the one-copy lock and a usable record store, in this
// order. The first failure is shown as its box and the result is false: the program must end,
// and nothing has been changed.
bool RunStartupChecks(PodContext& context, InstanceLock& lock);
