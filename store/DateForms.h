#pragma once

#include <QDate>
#include <QString>

// The fixed date forms of the program; none depends on the user's regional settings.
QString UsDateText(const QDate& day);      // "MM/dd/yyyy", e.g. 03/13/2001
QString CompactDateText(const QDate& day); // "yyyyMMdd", e.g. 20010313
QString LongUsDateText(const QDate& day);  // "MMMM d, yyyy" in US English, e.g. March 13, 2001
QString StoreDateText(const QDate& day);   // "yyyy-MM-dd", the form of column Pod_Date
QDate DateFromStoreText(const QString& text);
