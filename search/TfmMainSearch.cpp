#include "app/TfmMain.h"

// Search tab handlers. (Being built.)

void TfmMain::setupSearch() {}
void TfmMain::tsSearchShow() {}
void TfmMain::btnQSClick() {}
void TfmMain::btnFSClick() {}
void TfmMain::SearchAndFill(bool, const QString&) {}
void TfmMain::DisableControlsForSearch() {}
void TfmMain::EnableControlsAfterSearch() {}
void TfmMain::sgResultDblClick() {}
