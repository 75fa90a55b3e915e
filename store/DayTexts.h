#pragma once

#include <QString>

// The eight texts of one day in the column order of table POD.
struct DayTexts
{
    QString Title;   // Pod_Title
    QString Date;    // Pod_Date
    QString Where;   // Pod_Where
    QString When;    // Pod_When
    QString Who;     // Pod_Who
    QString Disc;    // Pod_Disc
    QString Related; // Pod_Related
    QString Photo;   // Pod_Photo

    bool operator==(const DayTexts&) const = default;
};

// The result of recording one day.
enum class RecordOutcome : quint8 { roRecorded = 0, roAlreadyRecorded = 1, roFailed = 2 };
