#include "app/TfmMain.h"

#include <QDateEdit>

// Harvest handlers of the Get tab. (Being built.)

void TfmMain::setupHarvest() {}
void TfmMain::tsGetShow() {}
void TfmMain::dtpGetChange() {}
void TfmMain::dtpGetCloseUp() {}
void TfmMain::btnGetClick() {}
void TfmMain::StopHarvest() {}
bool TfmMain::wbGetBeforeNavigate2(const QUrl&) { return false; }
void TfmMain::wbGetDocumentComplete(bool) {}
void TfmMain::CheckPickerDate(QDateEdit*) {}
