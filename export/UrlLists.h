#pragma once

#include "store/RecordStore.h"

#include <QDate>
#include <QString>

class QIODevice;

// The names of the two URL list files in the folder the user chooses.
inline const QString NormalListFileName = QStringLiteral("normal.lst");
inline const QString LargeListFileName = QStringLiteral("large.lst");

// Writes one line per recorded day from `start` to `end` (both included), in date order: the
// normal photo's URL to `normal` and the large wallpaper's URL to `large`, so that line n of
// both lists belongs to the same day. Each line is the publisher's URL base followed by the
// day's photo file name (UTF-8) and CR LF. Opens and closes its own connection to the record
// store. Raises StoreProviderError or StoreEngineError when the store fails, PodError when a
// list cannot be written.
void WriteUrlListLines(QIODevice& normal, QIODevice& large, const QDate& start, const QDate& end,
                       const QString& publisherHost, const QString& storePath = DefaultStorePath);
