/*
 * Provides a temporary working folder that is the current directory while the fixture lives, along
 * with small file helpers.
 */
#include "support/TestSupport.h"

#include "base/WorkingFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

WorkingFolderFixture::WorkingFolderFixture(bool ready) : m_previous(QDir::currentPath())
{
    if (ready)
        CreateWorkingFolder(m_dir.path());
    // Changes into the folder whether or not it was set up, so relative paths in the test resolve
    // inside it.
    QDir::setCurrent(m_dir.path());
}

WorkingFolderFixture::~WorkingFolderFixture()
{
    QDir::setCurrent(m_previous);
}

void WriteTextFile(const QString& path, const QByteArray& content)
{
    // Creates any missing parent folders first; a file that cannot be opened is left unwritten
    // without any error.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be read gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
