#pragma once

#include <QString>

class QWidget;

// The first start away from any working folder: offers to make one at `proposed`, which the
// user may change (typed, or through a folder dialog). Returns the folder accepted, "" when
// declined. Its texts come from the language files that a new working folder receives.
QString OfferWorkingFolder(const QString& proposed, QWidget* parent = nullptr);

// Tells the user, in a box in their language, that no working folder was made after they
// declined the offer, so the program closes.
void TellOfferDeclined(QWidget* parent = nullptr);
