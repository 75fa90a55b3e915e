#pragma once

#include "download/PhotoTally.h"
#include "download/TDownloadInfo.h"
#include "harvest/HarvestProgress.h"
#include "store/DayTexts.h"

#include <QList>
#include <QSet>
#include <QString>

// What one run did with its days and its photos, counted the same way for the window's end box
// and for the unattended run's summary.
class RunTally
{
public:
    // A run begins: the days count from nought, the photos from the downloads' tally and queue
    // entries as they are now.
    void Begin(const PhotoTally& photos, const QList<TDownloadInfo>& entries = {});

    void CountDay(RecordOutcome outcome);
    // A day page that could not be had: a day not collected.
    void CountPageGivenUp();
    // Photo files a repair found missing and queued.
    void CountFoundMissing(int files);

    const HarvestTally& days() const { return m_days; }

    // The run's photos from the downloads' tally now: what was queued, fetched, substituted and
    // failed since the run began, and every file still to fetch. A run in a process of its own
    // begins with an empty tally, so that the files found queued at start (those queued again
    // for a run that did not end among them) count once, as the downloads fetch them.
    PhotoTally PhotosSince(const PhotoTally& now) const { return now.Since(m_photosAtStart); }
    // The failed entries; with `newOnly`, those that had failed already when the run began are
    // left out.
    QList<TDownloadInfo> FailedPhotos(const QList<TDownloadInfo>& entries, bool newOnly) const;

    // The unattended run's summary: "days: ..." and "photos: ..." with the files `kept` for the
    // next run and those a repair found missing, when there are any.
    QString DaysLine() const;
    QString PhotosLine(const PhotoTally& photos, int kept) const;

private:
    HarvestTally m_days;
    PhotoTally m_photosAtStart;
    QSet<QString> m_failedAtStart;
    int m_foundMissing = 0;
};
