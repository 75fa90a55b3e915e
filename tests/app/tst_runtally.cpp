/*
 * Checks the run tally and the progress text against fixed numbers. RunTally counts day outcomes
 * and pages given up, and Begin resets those counts and takes a starting photo tally, and
 * optionally the queue's entries, so that later calls report only what changed since then. The
 * days line, the photo line and the failed-photo list are compared to exact strings or sizes. The
 * progress text is checked in two languages, with and without a known end of the run.
 */
#include "run/RunReport.h"
#include "run/RunTally.h"
#include "support/TestSupport.h"
#include "widgets/UiContext.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The states of queue entries, as the tables write them.
constexpr int Waiting = int(TDownloadState::dsWaiting);
constexpr int Failed = int(TDownloadState::dsFailed);

// Builds one queue entry for each given state. The URLs end in the entry's index (photo0, photo1,
// …), so each entry can be told apart by its Url.
QList<TDownloadInfo> entriesIn(const QList<int>& states)
{
    QList<TDownloadInfo> entries;
    for (const int state : states) {
        TDownloadInfo entry;
        entry.Url = u"http://publisher.example/photo"_s + QString::number(entries.size());
        entry.State = TDownloadState(state);
        entries.append(entry);
    }
    return entries;
}

} // namespace

class tst_RunTally : public QObject
{
    Q_OBJECT

private slots:
    void days();
    void photosSince();
    void failedPhotos();
    void photosLine_data();
    void photosLine();
    void progressText_data();
    void progressText();
};

void tst_RunTally::days()
{
    RunTally tally;
    tally.CountDay(RecordOutcome::roRecorded);
    tally.CountDay(RecordOutcome::roRecorded);
    tally.CountDay(RecordOutcome::roAlreadyRecorded);
    tally.CountDay(RecordOutcome::roFailed);
    // The page given up is counted with the failed days: one roFailed day plus this page make the
    // "2 failed" expected below.
    tally.CountPageGivenUp();
    QCOMPARE(tally.DaysLine(), u"days: 2 recorded, 1 already recorded, 2 failed"_s);
    QCOMPARE(tally.days().recorded, 2);

    // A new run counts from nought.
    tally.Begin(PhotoTally());
    QCOMPARE(tally.DaysLine(), u"days: 0 recorded, 0 already recorded, 0 failed"_s);
}

void tst_RunTally::photosSince()
{
    PhotoTally start;
    start.queued = 4;
    start.fetched = 3;
    start.failed = 1;
    RunTally tally;
    tally.Begin(start);

    PhotoTally now = start;
    now.queued = 9;
    now.fetched = 6;
    now.substituted = 1;
    now.pending = 2;
    // Each field is now minus start: queued 9-4=5, fetched 6-3=3, failed 1-1=0. Substituted and
    // pending were never set on start, so 1 and 2 come through unchanged.
    const PhotoTally run = tally.PhotosSince(now);
    QCOMPARE((QList<int>{run.queued, run.fetched, run.substituted, run.failed, run.pending}),
             (QList<int>{5, 3, 1, 0, 2}));
}

void tst_RunTally::failedPhotos()
{
    // The first entry has already failed when the run begins; only the second fails during it.
    const QList<TDownloadInfo> atStart = entriesIn({Failed, Waiting});
    QList<TDownloadInfo> atEnd = atStart;
    atEnd[1].State = TDownloadState::dsFailed;
    RunTally tally;
    tally.Begin(PhotoTally(), atStart);

    // With false every failed entry at the end is listed. With true only those not already failed
    // at Begin are listed, which leaves just the second entry.
    const QList<TDownloadInfo> all = tally.FailedPhotos(atEnd, false);
    QCOMPARE(all.size(), 2);
    const QList<TDownloadInfo> fresh = tally.FailedPhotos(atEnd, true);
    QCOMPARE(fresh.size(), 1);
    QCOMPARE(fresh[0].Url, atEnd[1].Url);
}

void tst_RunTally::photosLine_data()
{
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("missing");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << 0 << 0 << u"photos: 4 fetched, 1 substituted, 2 failed"_s;
    QTest::newRow("kept")
        << 3 << 0 << u"photos: 4 fetched, 1 substituted, 2 failed, 3 kept for the next run"_s;
    QTest::newRow("repair") << 0 << 5
                            << u"photos: 4 fetched, 1 substituted, 2 failed (5 found missing)"_s;
    QTest::newRow("both")
        << 1 << 2
        << u"photos: 4 fetched, 1 substituted, 2 failed, 1 kept for the next run (2 found missing)"_s;
}

void tst_RunTally::photosLine()
{
    QFETCH(int, kept);
    QFETCH(int, missing);
    PhotoTally photos;
    photos.fetched = 4;
    photos.substituted = 1;
    photos.failed = 2;
    RunTally tally;
    // The missing count appears in parentheses only when nonzero, and the kept count only when
    // nonzero, as the rows show.
    tally.CountFoundMissing(missing);
    QTEST(tally.PhotosLine(photos, kept), "line");
}

void tst_RunTally::progressText_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<HarvestProgress>("progress"); // days done, to go (0: no end), ms left, pace
    QTest::addColumn<QString>("text");

    // The pace is milliseconds per day: 4000 gives 60000/4000 = 15 days a minute and 40000 gives
    // 1.5. When the end is known, the time left (125000 ms, about 2 min) is shown instead of the
    // pace. -1 leaves that part out.
    QTest::newRow("end known, time left") << u"ENU"_s << HarvestProgress{19, 72, 125000, 2000}
                                          << u"Day 19 of 72 · photos 30 of 38 · about 2 min left"_s;
    QTest::newRow("end known, no estimate yet")
        << u"ENU"_s << HarvestProgress{2, 72, -1, -1} << u"Day 2 of 72 · photos 30 of 38"_s;
    QTest::newRow("end not known: the pace, no total")
        << u"ENU"_s << HarvestProgress{19, 0, -1, 4000}
        << u"Day 19 · photos 30 of 38 · 15 days a minute"_s;
    QTest::newRow("end not known, a slow publisher")
        << u"ENU"_s << HarvestProgress{19, 0, -1, 40000}
        << u"Day 19 · photos 30 of 38 · 1.5 days a minute"_s;
    QTest::newRow("end not known, no pace yet")
        << u"ENU"_s << HarvestProgress{2, 0, -1, -1} << u"Day 2 · photos 30 of 38"_s;
    QTest::newRow("chs, end known") << u"CHS"_s << HarvestProgress{19, 72, 125000, 2000}
                                    << u"第 19 天，共 72 天 · 照片 30 / 38 · 约剩 2 分钟"_s;
    QTest::newRow("chs, end not known") << u"CHS"_s << HarvestProgress{19, 0, -1, 4000}
                                        << u"第 19 天 · 照片 30 / 38 · 每分钟 15 天"_s;
}

void tst_RunTally::progressText()
{
    QFETCH(QString, code);
    QFETCH(HarvestProgress, progress);
    WorkingFolderFixture folder;
    UiContext context;
    context.LanguageCode = code;
    PhotoTally photos;
    photos.queued = 38;
    // Fetched 29 plus substituted 1 make the "photos 30 of 38" in every row.
    photos.fetched = 29;
    photos.substituted = 1;
    QTEST(ProgressText(context, progress, photos), "text");
}

QTEST_GUILESS_MAIN(tst_RunTally)
#include "tst_runtally.moc"
