#pragma once

#include <QString>
#include <functional>

struct PodSettings;

// True when `folder` holds a working folder's record store or page template: a folder the
// program was meant to work in, even when something else of it is missing.
bool IsWorkingFolder(const QString& folder);

// The folder proposed for a first working folder: "Photo of the day" in the user's pictures
// folder (the locale's name for it, as the desktop sets it).
QString DefaultWorkingFolder();

// Asks the user where to make a working folder, proposing `proposed`; "" when declined.
using FolderOfferFn = std::function<QString(const QString& proposed)>;

// The folder a run started in `current` works in: `current` itself when it is a working
// folder; else the remembered one when it still is one; else, when `offer` is given, the folder
// the user accepts, made ready as `pod --setup` makes it, and remembered. "" when there is none
// or the user declined: the run then stays in `current`, whose start-up says what is missing.
// Raises PodError when the accepted folder cannot be made.
QString ChooseWorkingFolder(const QString& current, PodSettings& settings,
                            const FolderOfferFn& offer);
