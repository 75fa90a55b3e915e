#include "app/TfmMain.h"

#include "download/DownloadQueue.h"
#include "download/TManageThread.h"

// Download handlers of the main window. (Being built.)

void TfmMain::setupDownloads() {}
void TfmMain::StartDownloads() {}
void TfmMain::StopDownloads() {}
void TfmMain::EnqueuePhoto(const QString&) {}
bool TfmMain::ConfirmUnfinishedDownloads() { return true; }
void TfmMain::TimerMTTimer() {}
void TfmMain::UpdateStatus() {}
void TfmMain::SaveQueue() {}
void TfmMain::LoadQueue() {}
