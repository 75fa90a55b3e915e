#include "base/RenderedPages.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

bool IsAllDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool IsRenderedPageName(const QString& name)
{
    // The wildcard "*.HTM" of the classic directory listing matches without regard to case.
    if (!name.endsWith(u".HTM"_s, Qt::CaseInsensitive))
        return false;
    return name.startsWith(u"POD"_s) && IsAllDigits(name.mid(3, 8));
}

QStringList DeleteRenderedPagesIn(const QString& folder)
{
    QStringList deleted;
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // Only plain files: links and other special entries are left alone.
        if (entry.isSymLink() || !IsRenderedPageName(entry.fileName()))
            continue;
        if (QFile::remove(entry.filePath()))
            deleted << entry.fileName();
    }
    return deleted;
}
