#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh working folder in a temporary directory that the test makes the current directory
// while it lives; the previous current directory comes back afterwards.
class WorkingFolderFixture
{
public:
    // With `ready`, the folder is set up as the program's setup command makes it.
    explicit WorkingFolderFixture(bool ready = true);
    ~WorkingFolderFixture();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Writes a file (UTF-8) relative to the current directory, making its folders.
void WriteTextFile(const QString& path, const QByteArray& content);
QByteArray ReadFileBytes(const QString& path);
