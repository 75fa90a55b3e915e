#pragma once

#include <QString>
#include <QtGlobal>

// The texts of the download displays, looked up once from the language file.
struct DownloadTexts
{
    QString workersHead;  // before the worker words
    QString idleWord;     // an idle worker
    QString busyWord;     // a busy worker
    QString stateName[4]; // waiting, fetching, failed, substituted
    QString countLabel;   // before the number of entries
};

// The worker panel: the head text, then one bracketed word per worker in index order (bit i of
// `busyMask` set = worker i busy), the brackets separated by single blanks.
QString WorkerPanelText(const DownloadTexts& texts, quint8 busyMask, int workerCount);

// One line of the queue list: the state's name, " - ", the URL.
QString QueueLineText(const DownloadTexts& texts, quint8 state, const QString& url);
