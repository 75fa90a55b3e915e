#include "base/SearchIndexBuilder.h"

#include "base/BackgroundThread.h"

#include "store/PodError.h"
#include "store/SearchIndex.h"

#include <QDebug>
#include <QFileInfo>

SearchIndexBuilder::SearchIndexBuilder(QString path, bool rebuild, QObject* parent)
    : QThread(parent), m_path(QFileInfo(path).absoluteFilePath()), m_rebuild(rebuild)
{
    // Fixed now: the work must not follow the process into another folder.
}

SearchIndexBuilder::~SearchIndexBuilder()
{
    Stop();
}

void SearchIndexBuilder::Begin()
{
    m_stop = false;
    start();
}

void SearchIndexBuilder::Stop()
{
    m_stop = true;
    // A batch, or a stretch of the comparison, takes well under a second; the store's busy
    // timeout bounds a wait for its lock.
    if (isRunning() && QThread::currentThread() != this && !wait(QDeadlineTimer(15000)))
        qWarning("The search index was still being written 15 s after it was asked to stop");
}

void SearchIndexBuilder::run()
{
    LowerThreadPriority();
    bool inStep = false;
    QString error;
    try {
        inStep = SyncSearchIndex(
            m_path,
            [this](qint64 done, qint64 total) {
                emit Progress(done, total);
                return !m_stop.load();
            },
            m_rebuild);
    } catch (const std::exception& e) {
        error = ErrorText(e);
    }
    emit Finished(inStep, error);
}
