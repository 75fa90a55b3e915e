#pragma once

#include "store/FixityStore.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QString>

// Writes the fixity records of the files the download workers keep into the record store. The
// workers hand each record over once its file is in place; the records are written in batches
// (a few dozen files, or what came in the last two seconds, and whatever waits when Flush is
// called), so that a busy run commits to the store now and then rather than after every file.
// A record the store refuses (busy, read-only) waits for the next batch; one never written
// leaves its file to be recorded as "first seen" by the next check. Any thread may call it.
class FixityRecorder
{
public:
    explicit FixityRecorder(QString storePath);
    FixityRecorder(const FixityRecorder&) = delete;
    FixityRecorder& operator=(const FixityRecorder&) = delete;

    void Add(const FixityRecord& record);
    // Writes what waits; false when the store refused it (it waits on).
    bool Flush();
    int Waiting() const;

    static constexpr int BatchFiles = 32;
    static constexpr int BatchMs = 2000;
    // More records than this waiting for a store that keeps refusing are dropped, oldest first.
    static constexpr int MaxWaiting = 100000;

private:
    const QString m_storePath;
    mutable QMutex m_mutex; // guards m_waiting and m_since
    QList<FixityRecord> m_waiting;
    QElapsedTimer m_since;
    QMutex m_writing; // one batch at a time
};
