#pragma once

#include <QString>
#include <functional>

class InstanceLock;
class PodContext;

// What the program says when `folder` lacks its language files, so that it is no working
// folder: built-in English on one line (no language file can be read), naming the folder and
// the command that makes a working folder. The box's caption is "pod".
QString MissingLanguageFilesText(const QString& folder);

// Told the caption and text of a start-up check that failed.
using StartupFailure = std::function<void(const QString& caption, const QString& text)>;

// The start-up steps that every run shares: the language of the user's locale, the working
// files and folders, the one-copy lock and a usable record store, in this order. The first
// failure is told to `failed` and the result is false: the program must end, and nothing has
// been changed.
bool RunStartupChecks(PodContext& context, InstanceLock& lock, const StartupFailure& failed);
