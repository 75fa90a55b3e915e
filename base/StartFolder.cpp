/*
 * Decides which folder a run works in: the current one, else the remembered one, else a folder the
 * user accepts through `offer`, which is then made ready and saved in the settings. A folder
 * counts when it holds pod.mdb or pod.htt.
 */
#include "base/StartFolder.h"

#include "base/PodSettings.h"
#include "base/WorkingFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

bool IsWorkingFolder(const QString& folder)
{
    const QDir dir(folder);
    // An empty string would make QDir name the current folder, so an empty string is refused
    // first.
    return !folder.isEmpty() && (QFileInfo(dir.filePath(u"pod.mdb"_s)).isFile() ||
                                 QFileInfo(dir.filePath(u"pod.htt"_s)).isFile());
}

QString DefaultWorkingFolder()
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // When Qt reports no pictures location, ~/Pictures is used instead.
    if (pictures.isEmpty())
        pictures = QDir::homePath() + u"/Pictures"_s;
    return QDir(pictures).filePath(u"Photo of the day"_s);
}

QString ChooseWorkingFolder(const QString& current, PodSettings& settings,
                            const FolderOfferFn& offer)
{
    if (IsWorkingFolder(current))
        return current;
    if (IsWorkingFolder(settings.workingFolder))
        return settings.workingFolder;
    if (!offer)
        return QString();
    // A remembered folder that has gone is proposed again, where the user had it.
    const QString proposed =
        settings.workingFolder.isEmpty() ? DefaultWorkingFolder() : settings.workingFolder;
    const QString chosen = offer(proposed);
    if (chosen.isEmpty())
        return QString();
    // The path is made absolute so the remembered folder does not depend on the current folder. If
    // CreateWorkingFolder throws, the settings are left unchanged.
    const QString folder = QDir(chosen).absolutePath();
    CreateWorkingFolder(folder);
    settings.workingFolder = folder;
    settings.Save();
    return folder;
}
