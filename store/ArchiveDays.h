#pragma once

#include <QDate>

// The publisher's archive starts on 13 March 2001 and has no pages from 14 March to
// 20 April 2001.
inline const QDate FirstArchiveDay{2001, 3, 13};
inline const QDate ArchiveResumeDay{2001, 4, 21};
// What an empty table reports as its newest day: the day before the first one.
inline const QDate BeforeFirstArchiveDay{2001, 3, 12};
