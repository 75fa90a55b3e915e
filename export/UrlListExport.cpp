#include "export/UrlListExport.h"

#include "base/ArchiveCalendar.h"
#include "base/CountText.h"
#include "base/MessageIds.h"
#include "export/TfmExpDate.h"
#include "export/UrlLists.h"
#include "store/PodError.h"
#include "widgets/Resource.h"
#include "widgets/UiContext.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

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

// The addresses a list holds: its lines, one address each.
int addressCount(const QString& path)
{
    QFile list(path);
    if (!list.open(QIODevice::ReadOnly))
        return 0;
    int lines = 0;
    while (!list.atEnd()) {
        if (!list.readLine().trimmed().isEmpty())
            ++lines;
    }
    return lines;
}

} // namespace

UrlListExport::UrlListExport(UiContext& context, QWidget* window)
    : QObject(window), m_context(context), m_window(window)
{
    runExportDateDialog = [](TfmExpDate& dialog) { return dialog.exec(); };
}

void UrlListExport::btnExportPhotoURLClick()
{
    const QString folder = m_context.seams.chooseFolder(
        m_window, m_context.MessageText(Msg::ListFolderTitle), QDir::currentPath());
    if (folder.isEmpty())
        return;

    const QDate latest = LatestRecordedDate(m_context.paths.store());
    if (FirstArchiveDay > latest) {
        m_context.ShowBox(QMessageBox::Information, m_context.MessageText(Msg::InformationCaption),
                          m_context.MessageText(Msg::NothingToExport));
        return;
    }

    TfmExpDate dialog(m_window);
    dialog.FormCreate(m_context.LanguageCode);
    centerOnPrimaryScreen(&dialog);
    dialog.dtpS->setDateRange(FirstArchiveDay, latest);
    dialog.dtpS->setDate(FirstArchiveDay);
    dialog.dtpE->setDateRange(FirstArchiveDay, latest);
    dialog.dtpE->setDate(latest);
    if (runExportDateDialog(dialog) != QDialog::Accepted)
        return;

    try {
        WriteUrlLists(folder, dialog.dtpS->date(), dialog.dtpE->date());
    } catch (const std::exception& e) {
        m_context.ShowBox(QMessageBox::Critical, m_context.MessageText(Msg::ErrorCaption),
                          m_context.MessageText(Msg::ListsNotWritten) + u"\r\n"_s + ErrorText(e));
        return;
    }
    // Where the lists went and what they hold now (a list extended keeps its earlier lines).
    const QDir dir(folder);
    const auto addresses = [this, &dir](const QString& list) {
        return CountText(m_context, addressCount(dir.filePath(list)), Msg::AddressCountOne,
                         Msg::AddressCountMany);
    };
    m_context.ShowBox(QMessageBox::Information, m_context.MessageText(Msg::InformationCaption),
                      m_context.MessageText(Msg::UrlListsWritten)
                          .arg(QDir::toNativeSeparators(dir.absolutePath()),
                               addresses(NormalListFileName), addresses(LargeListFileName)));
}

void UrlListExport::WriteUrlLists(const QString& folder, const QDate& start, const QDate& end)
{
    const QDir dir(folder);
    const QString normalPath = dir.filePath(NormalListFileName);
    const QString largePath = dir.filePath(LargeListFileName);
    const bool newNormal = CheckListFile(normalPath);
    const bool newLarge = CheckListFile(largePath);

    // Both files are closed on every path, also when the store or a write fails.
    QFile normal(normalPath);
    QFile large(largePath);
    openList(normal, newNormal, m_context.MessageText(Msg::ListNotCreated));
    openList(large, newLarge, m_context.MessageText(Msg::ListNotCreated));
    WriteUrlListLines(normal, large, start, end, m_context.options().publisherHost,
                      m_context.paths.store());
    finishList(normal);
    finishList(large);
}

bool UrlListExport::CheckListFile(const QString& path)
{
    if (QFileInfo(path).isFile()) {
        const QString question = u"\""_s + path + u"\" "_s +
                                 m_context.MessageText(Msg::ListExists) + u"\r\n"_s +
                                 m_context.MessageText(Msg::ListReplaceQuestion);
        return m_context.ShowBox(QMessageBox::Question, m_context.MessageText(Msg::ConfirmCaption),
                                 question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw PodError(m_context.MessageText(Msg::ListNotCreated));
    return true;
}
