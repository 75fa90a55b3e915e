#pragma once

#include <QString>
#include <QStringList>

// What writing sidecars came to: the files written, and those that could not be written with
// the distinct reasons why, in the order they first came.
struct CaptionTally
{
    int written = 0;
    int failed = 0;
    QStringList causes;
    QStringList causeFiles; // for each reason, the first file that could not be written for it

    // Counts a sidecar that could not be written; true when its reason is a new one.
    bool CountFailure(const QString& file, const QString& cause);
    // Adds another tally's counts; the reasons new to this one are returned.
    QStringList Add(const CaptionTally& other);
    // "captions: 3 written", with ", 2 not written: No space left on device" after failures, in
    // the user's language.
    QString SummaryLine() const;
};
