#pragma once

#include <QString>

class QWidget;

// The first start away from any working folder: offers to make one at `proposed`, which the
// user may change (typed, or through a folder dialog). Returns the folder accepted, "" when
// declined. Its texts come from the language files that a new working folder receives.
QString OfferWorkingFolder(const QString& proposed, QWidget* parent = nullptr);
