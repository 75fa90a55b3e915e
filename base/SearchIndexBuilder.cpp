#include "base/SearchIndexBuilder.h"

#include "base/BackgroundThread.h"

#include "store/PodError.h"
#include "store/SearchIndex.h"

#include <QDebug>
#include <QFileInfo>
#include <thread>

namespace {

// What the index holds of each row, made on a thread of the lowest priority that holds no part
// of the store.
QList<IndexedRow> makeRowsInBackground(const QList<DayTexts>& stored)
{
    QList<IndexedRow> rows;
    rows.reserve(stored.size());
    std::thread maker([&] {
        LowerThreadPriority();
        for (const DayTexts& texts : stored)
            rows.append(IndexedRowOf(texts));
    });
    maker.join();
    return rows;
}

} // namespace

SearchIndexBuilder::SearchIndexBuilder(QString path, bool rebuild, QObject* parent)
    : QThread(parent), m_path(QFileInfo(path).absoluteFilePath()), m_rebuild(rebuild)
{
    // Fixed now: the work must not follow the process into another folder.
    // A request that came as the work ended runs now.
    connect(this, &QThread::finished, this, [this] {
        if (m_again.load() && !m_stop.load())
            start();
    });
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

void SearchIndexBuilder::Again()
{
    m_again = true;
    if (!isRunning())
        Begin();
}

void SearchIndexBuilder::Stop()
{
    m_stop = true;
    // A write, or a stretch of the comparison, takes well under a second; the store's busy
    // timeout bounds a wait for its lock.
    if (isRunning() && QThread::currentThread() != this && !wait(QDeadlineTimer(15000)))
        qWarning("The search index was still being written 15 s after it was asked to stop");
}

void SearchIndexBuilder::run()
{
    bool rebuild = m_rebuild;
    do {
        m_again = false;
        bool inStep = false;
        QString error;
        try {
            inStep = SyncSearchIndex(
                m_path,
                [this](qint64 done, qint64 total) {
                    emit Progress(done, total);
                    return !m_stop.load();
                },
                rebuild, makeRowsInBackground);
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
        rebuild = false;
        emit Finished(inStep, error);
    } while (m_again.load() && !m_stop.load());
}
