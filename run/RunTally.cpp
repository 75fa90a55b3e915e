/*
 * Keeps the counts of one run: Begin sets the starting point, CountDay, CountPageGivenUp and
 * CountFoundMissing add to it as the run goes, and FailedPhotos, DaysLine and PhotosLine report
 * against what Begin saw.
 */
#include "run/RunTally.h"

#include "base/Language.h"
#include "base/MessageIds.h"

using namespace Qt::StringLiterals;

void RunTally::Begin(const PhotoTally& photos, const QList<TDownloadInfo>& entries)
{
    // Begin resets every count, so a tally can be used again for the next run.
    m_days = HarvestTally();
    m_photosAtStart = photos;
    m_failedAtStart.clear();
    // The URLs of entries failed at start are kept so that FailedPhotos can leave them out when
    // `newOnly` is set.
    for (const TDownloadInfo& entry : entries) {
        if (entry.State == TDownloadState::dsFailed)
            m_failedAtStart.insert(entry.Url);
    }
    m_foundMissing = 0;
}

void RunTally::CountDay(RecordOutcome outcome)
{
    switch (outcome) {
    case RecordOutcome::roRecorded:
        ++m_days.recorded;
        break;
    case RecordOutcome::roAlreadyRecorded:
        ++m_days.already;
        break;
    // Any outcome other than recorded or already recorded counts as a failed day.
    default:
        ++m_days.failed;
        break;
    }
}

void RunTally::CountPageGivenUp()
{
    ++m_days.failed;
}

void RunTally::CountFoundMissing(int files)
{
    m_foundMissing += files;
}

QList<TDownloadInfo> RunTally::FailedPhotos(const QList<TDownloadInfo>& entries, bool newOnly) const
{
    QList<TDownloadInfo> failed;
    for (const TDownloadInfo& entry : entries) {
        // An entry is kept when it has failed and, under `newOnly`, its URL was not among those
        // failed at Begin.
        if (entry.State == TDownloadState::dsFailed &&
            !(newOnly && m_failedAtStart.contains(entry.Url)))
            failed.append(entry);
    }
    return failed;
}

QString RunTally::DaysLine() const
{
    return ShippedMessageText(Msg::TerminalDaysLine)
        .arg(m_days.recorded)
        .arg(m_days.already)
        .arg(m_days.failed);
}

QString RunTally::PhotosLine(const PhotoTally& photos, int kept) const
{
    QString text = ShippedMessageText(Msg::TerminalPhotosLine)
                       .arg(photos.fetched)
                       .arg(photos.substituted)
                       .arg(photos.failed);
    // The kept and found-missing parts are added only when their count is above 0.
    if (kept > 0)
        text += ShippedMessageText(Msg::TerminalPhotosKept).arg(kept);
    if (m_foundMissing > 0)
        text += ShippedMessageText(Msg::TerminalPhotosFoundMissing).arg(m_foundMissing);
    return text;
}
