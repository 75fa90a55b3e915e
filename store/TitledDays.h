#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <atomic>

// A recorded day with its title and its photo.
struct TitledDay
{
    QDate day;
    QString title; // the stored form, read back when shown
    QString photo; // the photo file name as recorded
};

// Every recorded day whose stored date reads as a date, with its title and photo, in table order;
// or the `newest` newest ones, newest first, when it is not 0. Stops early (with what it has)
// when `stop` becomes true. Opens its own connection; raises the store's errors.
QList<TitledDay> ReadTitledDays(const QString& storePath, const std::atomic<bool>& stop,
                                int newest = 0);
