/*
 * Runs the URL list export for one window. It asks for a folder, checks that the store has a day
 * from FirstArchiveDay on, asks for the range with the date dialog, then writes the normal and
 * large lists and reports the folder and each list's address count. Each list is checked first: a
 * missing one is created empty, and for an existing file or link a Yes answer means it is
 * rewritten from its start while No means it is extended. All lines are built in memory before any
 * list changes. A link that would be extended is left alone and named in the report, and a
 * std::exception from the writing is shown in an error box.
 */
#include "export/UrlListExport.h"

#include "base/ArchiveCalendar.h"
#include "base/CountText.h"
#include "base/MessageIds.h"
#include "base/SafeFileWrite.h"
#include "export/TfmExpDate.h"
#include "export/UrlLists.h"
#include "store/PodError.h"
#include "widgets/Resource.h"
#include "widgets/UiContext.h"

#include <QBuffer>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The addresses a list holds: its lines, one address each.
int addressCount(const QString& path)
{
    // A link or a file that cannot be opened counts as 0. Lines holding only whitespace are not
    // counted.
    QFile list(path);
    if (IsSymbolicLink(path) || !list.open(QIODevice::ReadOnly))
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
    // An empty folder means the folder chooser was cancelled.
    if (folder.isEmpty())
        return;

    const QDate latest = LatestRecordedDate(m_context.paths.store());
    // When the latest recorded day lies before FirstArchiveDay there is no range to offer, so no
    // date dialog is shown.
    if (FirstArchiveDay > latest) {
        m_context.ShowBox(QMessageBox::Information, m_context.MessageText(Msg::InformationCaption),
                          m_context.MessageText(Msg::NothingToExport));
        return;
    }

    TfmExpDate dialog(m_window);
    dialog.FormCreate(m_context.LanguageCode);
    centerOnPrimaryScreen(&dialog);
    // Both pickers are limited to FirstArchiveDay through the latest day and start out spanning
    // all of it; the dialog's close fixes an end that lies before the start.
    dialog.dtpS->setDateRange(FirstArchiveDay, latest);
    dialog.dtpS->setDate(FirstArchiveDay);
    dialog.dtpE->setDateRange(FirstArchiveDay, latest);
    dialog.dtpE->setDate(latest);
    if (runExportDateDialog(dialog) != QDialog::Accepted)
        return;

    // The list is emptied for each export, so the report names only this run's links.
    m_leftAlone.clear();
    try {
        WriteUrlLists(folder, dialog.dtpS->date(), dialog.dtpE->date());
    } catch (const std::exception& e) {
        m_context.ShowBox(QMessageBox::Critical, m_context.MessageText(Msg::ErrorCaption),
                          m_context.MessageText(Msg::ListsNotWritten) + u"\r\n"_s + ErrorText(e));
        return;
    }
    // Where the lists went and what they hold now (a list extended keeps its earlier lines).
    const QDir dir(folder);
    // Counted from the files after writing, so an extended list reports its earlier lines plus the
    // new ones.
    const auto addresses = [this, &dir](const QString& list) {
        return CountText(m_context, addressCount(dir.filePath(list)), Msg::AddressCountOne,
                         Msg::AddressCountMany);
    };
    // The message takes three arguments: the folder in native form, then the normal and large
    // counts.
    QString text = m_context.MessageText(Msg::UrlListsWritten)
                       .arg(QDir::toNativeSeparators(dir.absolutePath()),
                            addresses(NormalListFileName), addresses(LargeListFileName));
    for (const QString& list : std::as_const(m_leftAlone))
        text += u"\r\n"_s + m_context.MessageText(Msg::ListLinkLeftAlone).arg(list);
    m_context.ShowBox(QMessageBox::Information, m_context.MessageText(Msg::InformationCaption),
                      text);
}

void UrlListExport::WriteUrlLists(const QString& folder, const QDate& start, const QDate& end)
{
    const QDir dir(folder);
    const QString normalPath = dir.filePath(NormalListFileName);
    const QString largePath = dir.filePath(LargeListFileName);
    const bool newNormal = CheckListFile(normalPath);
    const bool newLarge = CheckListFile(largePath);

    // The lines are gathered first: when the store fails, no list is touched.
    QBuffer normal;
    QBuffer large;
    // Each buffer gathers its lines in memory; data() later hands them on whole to writeList.
    normal.open(QIODevice::WriteOnly);
    large.open(QIODevice::WriteOnly);
    WriteUrlListLines(normal, large, start, end, m_context.options().publisherHost,
                      m_context.paths.store());
    writeList(normalPath, newNormal, normal.data());
    writeList(largePath, newLarge, large.data());
}

void UrlListExport::writeList(const QString& path, bool fromStart, const QByteArray& lines)
{
    QString error;
    if (fromStart) {
        // A new file renamed into place: a link standing there is replaced, its file untouched.
        if (!WriteFileReplacing(path, lines, &error))
            throw PodError(u"\""_s + path + u"\": "_s + error);
        return;
    }
    // Checked only for a list being extended, since the replacing write above puts a new file in
    // place of a link.
    if (IsSymbolicLink(path)) {
        // Extending would write into the file the link points to: the list is left as it is.
        m_leftAlone << QDir::toNativeSeparators(path);
        return;
    }
    if (!AppendToFileNoFollow(path, lines, &error))
        throw PodError(u"\""_s + path + u"\": "_s + error);
}

bool UrlListExport::CheckListFile(const QString& path)
{
    const QFileInfo info(path);
    // isFile follows links, so a link to nothing is caught only by IsSymbolicLink; it is then
    // asked about rather than created over.
    if (info.isFile() || IsSymbolicLink(path)) {
        const QString question = u"\""_s + path + u"\" "_s +
                                 m_context.MessageText(Msg::ListExists) + u"\r\n"_s +
                                 m_context.MessageText(Msg::ListReplaceQuestion);
        return m_context.ShowBox(QMessageBox::Question, m_context.MessageText(Msg::ConfirmCaption),
                                 question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
    }
    // Made empty here, as a new file only: never opened through a link or over something else.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // O_CREAT with O_EXCL fails when anything exists at the path, including something that
    // appeared after the check above, and that failure raises ListNotCreated.
    if (fd < 0)
        throw PodError(m_context.MessageText(Msg::ListNotCreated));
    ::close(fd);
    return true;
}
