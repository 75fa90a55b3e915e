/*
 * Counts what one run does: the outcome of each day, pages given up and files found missing, and
 * it remembers which photo URLs had already failed at the start, so that only new failures can be
 * listed. Begin resets all of this and must come before any count. Its lines are fixed English.
 */
#include "app/RunTally.h"

using namespace Qt::StringLiterals;

void RunTally::Begin(const PhotoTally& photos, const QList<TDownloadInfo>& entries)
{
    m_days = HarvestTally();
    m_photosAtStart = photos;
    // The URLs failed at the start are a snapshot taken here; later failures are not added to it.
    m_failedAtStart.clear();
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
    // Every outcome other than the two above, roFailed included, counts as a failed day.
    default:
        ++m_days.failed;
        break;
    }
}

// A page given up counts as one failed day, the same as a failed record.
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
        // With newOnly, a URL that had already failed at Begin is skipped: if A failed before and
        // B fails now, only B is listed.
        if (entry.State == TDownloadState::dsFailed &&
            !(newOnly && m_failedAtStart.contains(entry.Url)))
            failed.append(entry);
    }
    return failed;
}

QString RunTally::DaysLine() const
{
    return u"days: "_s + QString::number(m_days.recorded) + u" recorded, "_s +
           QString::number(m_days.already) + u" already recorded, "_s +
           QString::number(m_days.failed) + u" failed"_s;
}

QString RunTally::PhotosLine(const PhotoTally& photos, int kept) const
{
    QString text = u"photos: "_s + QString::number(photos.fetched) + u" fetched, "_s +
                   QString::number(photos.substituted) + u" substituted, "_s +
                   QString::number(photos.failed) + u" failed"_s;
    // The kept and found-missing parts appear only when their count is above zero.
    if (kept > 0)
        text += u", "_s + QString::number(kept) + u" kept for the next run"_s;
    if (m_foundMissing > 0)
        text += u" ("_s + QString::number(m_foundMissing) + u" found missing)"_s;
    return text;
}
