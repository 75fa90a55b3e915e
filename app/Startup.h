#pragma once

#include <QString>

class InstanceLock;
class UiContext;

// What the program says when `folder` lacks its language files, so that it is no working
// folder: built-in English on one line (no language file can be read), naming the folder and
// the command that makes a working folder. The box's caption is "pod".
QString MissingLanguageFilesText(const QString& folder);

// The start-up steps that the window and the unattended run share: the language of the user's
// locale, the working files and folders, the one-copy lock and a usable record store, in this
// order. The first failure is shown as its box and the result is false: the program must end,
// and nothing has been changed.
bool RunStartupChecks(UiContext& context, InstanceLock& lock);
