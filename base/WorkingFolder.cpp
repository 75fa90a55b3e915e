/*
 * Makes a working folder ready. It creates the folder and three subfolders, then copies each file
 * of a source tree where no file of that name exists yet. It creates an empty record store when
 * pod.mdb is missing. It returns the sorted relative paths it made, and any failure raises
 * PodError.
 */
#include "base/WorkingFolder.h"

#include "store/PodError.h"
#include "store/RecordStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

static void initAssets()
{
    // Registers the built-in resource named assets so that ":/workfolder/" paths can be read. It
    // is called at the start of each function that may read them.
    Q_INIT_RESOURCE(assets);
}

void CreateRecordStore(const QString& path)
{
    // An existing file is refused, so a store is never overwritten. If any later step fails, the
    // empty file made here is removed and no half-made pod.mdb is left behind.
    if (QFileInfo::exists(path))
        throw PodError(u"A file already stands at "_s + path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw PodError(u"Cannot create "_s + path + u": "_s + file.errorString());
    file.close();
    try {
        StoreConnection connection(path);
        connection.open();
        CreateDayTable(connection);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

QString WorkingFolderSource()
{
    initAssets();
    if (QCoreApplication::instance()) {
        // The installed folder is used only when a QCoreApplication exists to give
        // applicationDirPath, and only when pod.htt is present in it.
        const QDir installed(QCoreApplication::applicationDirPath() + u'/' +
                             QString::fromUtf8(POD_WORKFOLDER_FROM_BINDIR));
        if (QFileInfo(installed.filePath(u"pod.htt"_s)).isFile())
            return installed.absolutePath() + u'/';
    }
    return u":/workfolder/"_s;
}

QStringList CreateWorkingFolder(const QString& folder, const QString& source)
{
    initAssets();
    QStringList created;
    QDir dir(folder);
    if (!dir.mkpath(u"."_s))
        throw PodError(u"Cannot create the folder "_s + folder);
    for (const QString& sub :
         {u"pod/pictures/normal"_s, u"pod/pictures/lg_wallpaper"_s, u"language"_s}) {
        if (!dir.exists(sub)) {
            if (!dir.mkpath(sub))
                throw PodError(u"Cannot create the folder "_s + dir.filePath(sub));
            created << sub + u'/';
        }
    }
    // The trailing slash makes mid() give a clean relative path: with root ":/workfolder/", the
    // file ":/workfolder/language/en.txt" gives "language/en.txt".
    const QString root = source.endsWith(u'/') ? source : source + u'/';
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString relative = from.mid(root.size());
        const QString target = dir.filePath(relative);
        if (QFileInfo::exists(target))
            continue;
        // A subfolder that cannot be made shows up as the copy below failing.
        dir.mkpath(QFileInfo(relative).path());
        if (!QFile::copy(from, target))
            throw PodError(u"Cannot write "_s + target);
        // Each copy gets rw-r--r--, whatever permissions its source carried.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
        created << relative;
    }
    const QString store = dir.filePath(u"pod.mdb"_s);
    if (!QFileInfo::exists(store)) {
        CreateRecordStore(store);
        created << u"pod.mdb"_s;
    }
    // Sorting makes the list's order independent of the directory iteration order.
    created.sort();
    return created;
}
