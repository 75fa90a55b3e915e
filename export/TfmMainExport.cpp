#include "app/TfmMain.h"

#include "app/PodError.h"
#include "export/TfmExpDate.h"
#include "export/UrlLists.h"
#include "harvest/ArchiveCalendar.h"
#include "harvest/GetTab.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

using namespace Qt::StringLiterals;

// The export of photo URL lists: the folder and the range of days are asked, then the two list
// files are written in that folder.

namespace {

// Opens a list file to be written from its start or extended at its end.
void openList(QFile& list, bool fromStart, const QString& errorText)
{
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | (fromStart ? QIODevice::Truncate : QIODevice::Append);
    if (!list.open(mode))
        throw PodError(errorText);
}

// Makes sure everything written has reached the file.
void finishList(QFile& list)
{
    if (!list.flush())
        throw PodError(u"\""_s + list.fileName() + u"\": "_s + list.errorString());
    list.close();
}

} // namespace

void TfmMain::setupExport()
{
    runExportDateDialog = [](TfmExpDate& dialog) { return dialog.exec(); };
    connect(tsGet->btnExportPhotoURL, &QPushButton::clicked, this,
            &TfmMain::btnExportPhotoURLClick);
}

void TfmMain::btnExportPhotoURLClick()
{
    const QString folder = seams.chooseFolder(this, MessageText(60801), QDir::currentPath());
    if (folder.isEmpty())
        return;

    const QDate latest = LatestRecordedDate();
    if (FirstArchiveDay > latest) {
        ShowBox(QMessageBox::Information, MessageText(60003), MessageText(60802));
        return;
    }

    TfmExpDate dialog(this);
    dialog.FormCreate(LanguageCode);
    CenterOnMonitor(&dialog);
    dialog.dtpS->setDateRange(FirstArchiveDay, latest);
    dialog.dtpS->setDate(FirstArchiveDay);
    dialog.dtpE->setDateRange(FirstArchiveDay, latest);
    dialog.dtpE->setDate(latest);
    if (runExportDateDialog(dialog) != QDialog::Accepted)
        return;

    try {
        WriteUrlLists(folder, dialog.dtpS->date(), dialog.dtpE->date());
    } catch (const std::exception& e) {
        ShowBox(QMessageBox::Critical, MessageText(60002),
                MessageText(60803) + u"\r\n"_s + ErrorText(e));
        return;
    }
    ShowBox(QMessageBox::Information, MessageText(60003), MessageText(60804));
}

void TfmMain::WriteUrlLists(const QString& folder, const QDate& start, const QDate& end)
{
    const QDir dir(folder);
    const QString normalPath = dir.filePath(NormalListFileName);
    const QString largePath = dir.filePath(LargeListFileName);
    const bool newNormal = CheckListFile(normalPath);
    const bool newLarge = CheckListFile(largePath);

    // Both files are closed on every path, also when the store or a write fails.
    QFile normal(normalPath);
    QFile large(largePath);
    openList(normal, newNormal, MessageText(60701));
    openList(large, newLarge, MessageText(60701));
    WriteUrlListLines(normal, large, start, end, options().publisherHost);
    finishList(normal);
    finishList(large);
}

bool TfmMain::CheckListFile(const QString& path)
{
    if (QFileInfo(path).isFile()) {
        const QString question =
            u"\""_s + path + u"\" "_s + MessageText(60702) + u"\r\n"_s + MessageText(60703);
        return ShowBox(QMessageBox::Question, MessageText(60006), question,
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw PodError(MessageText(60701));
    return true;
}
