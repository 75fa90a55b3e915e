#include "app/TfmMain.h"

// View tab handlers. (Being built.)

void TfmMain::setupView() {}
void TfmMain::tsViewShow() {}
void TfmMain::dtpViewChange() {}
void TfmMain::dtpViewCloseUp() {}
void TfmMain::ShowLocalPage(const QDate&) {}
bool TfmMain::wbViewBeforeNavigate2(const QUrl&) { return false; }
void TfmMain::RenderPhotoPage(const QDate&) {}
