#include "app/TfmMain.h"

// URL list export. (Being built.)

void TfmMain::setupExport() {}
void TfmMain::btnExportPhotoURLClick() {}
void TfmMain::WriteUrlLists(const QString&, const QDate&, const QDate&) {}
bool TfmMain::CheckListFile(const QString&) { return true; }
