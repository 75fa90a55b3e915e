/*
 * Recognizes the temporary files of interrupted transfers by their name alone and deletes them
 * from one folder.
 */
#include "download/StalePartFiles.h"

#include <QDir>

using namespace Qt::StringLiterals;

bool IsPartFileName(const QString& name)
{
    // The name must be longer than the suffix, so at least one character of the photo's name comes
    // before the backslash.
    constexpr qsizetype suffix = 12; // "\\XXXXXX.part"
    if (name.size() <= suffix || !name.endsWith(u".part"_s) ||
        name.at(name.size() - suffix) != u'\\')
        return false;
    // Checks the six characters between the backslash and ".part"; each must be an ASCII letter or
    // digit.
    for (qsizetype i = name.size() - suffix + 1; i < name.size() - 5; ++i) {
        const QChar c = name.at(i);
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return false;
    }
    return true;
}

int RemoveStalePartFiles(const QString& folder)
{
    int removed = 0;
    const QDir dir(folder);
    // Hidden files are listed too; only the names that pass the check are deleted, and failed
    // removals are not counted.
    const QStringList names =
        dir.entryList({u"*.part"_s}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (IsPartFileName(name) && QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}
