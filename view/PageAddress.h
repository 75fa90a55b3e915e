#pragma once

#include <QDate>
#include <QString>
#include <QUrl>

// The name of a day's rendered page: "POD" + yyyyMMdd + ".HTM", e.g. POD20010313.HTM.
QString PageFileName(const QDate& day);

// The local address of a day's page: the working folder (the current directory) as an absolute
// path, "/" and the page's name.
QUrl LocalPageUrl(const QDate& day, const QString& folder = QString());

// The date a page address names. The file name is the address's last path component (after
// the last "/" or "\"); its characters 4 to 7 are the year, 8 and 9 the month and 10 and 11
// the day (counting from 1). The prefix and the extension are not checked. Raises PodError
// when a part is not a decimal number or the three do not form a date.
QDate PageDateFromAddress(const QString& address);
