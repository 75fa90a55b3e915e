/*
 * Tests the download queue and the helpers around it. DownloadQueue is checked for numbering,
 * hand-out order, states, counts, duplicate refusal, pausing and hosts given up. The saved queue
 * file is checked for writing, reading, setting unreadable lines aside in a side file, dropping
 * entries and refusing links. QueueKeeper is checked for its write timing, the list model and
 * status texts for what they show, and there are checks for the small wallpaper address, the photo
 * body check, retry pauses, file times and the failure streak. ReferenceQueue is a plain-scan
 * model that the randomized test compares the real queue against step by step. Every test that
 * touches files runs inside a WorkingFolderFixture, so relative names such as QueueFileName land
 * in a fresh folder.
 */
#include "base/PhotoUrls.h"
#include "download/DownloadQueue.h"
#include "download/DownloadStatus.h"
#include "download/FailureStreak.h"
#include "download/PhotoCheck.h"
#include "download/QueueFile.h"
#include "download/QueueKeeper.h"
#include "download/QueueListModel.h"
#include "download/SetFile.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// saveThenLoad spells out addresses under this base in its expected file text, so that text
// changes with it.
const QString NormalBase = u"http://pub.test/pod/pictures/normal/"_s;
const QString LargeBase = u"http://pub.test/pod/pictures/lg_wallpaper/"_s;

// The queue as the plain rules describe it: hand-out scans from the start every time.
struct ReferenceQueue
{
    // Entries are kept in queue order. The Id is one more than the last entry's Id, or 1 when the
    // list is empty, and the randomized test compares Ids, so DownloadQueue must number the same
    // way.
    QList<TDownloadInfo> entries;

    void append(const QString& url, const QString& name, TSizeKind kind)
    {
        TDownloadInfo e;
        // The Id is derived from the last entry rather than from a counter, so an emptied list
        // starts again at 1, matching numberingRestartsWhenEmptied.
        e.Id = entries.isEmpty() ? 1 : entries.constLast().Id + 1;
        e.Url = url;
        e.FileName = name;
        e.SizeKind = kind;
        entries.append(e);
    }
    // take gives out the first waiting entry in list order and marks it fetching. It knows nothing
    // of failed runs, held hosts or pausing, so the randomized test only queues new files.
    bool take(TDownloadInfo& out)
    {
        for (TDownloadInfo& e : entries) {
            if (e.State == TDownloadState::dsWaiting) {
                e.State = TDownloadState::dsFetching;
                out = e;
                return true;
            }
        }
        return false;
    }
    // find returns the entry's index in the list, or -1 when no entry has that Id.
    int find(quint64 id) const
    {
        for (int i = 0; i < entries.size(); ++i) {
            if (entries.at(i).Id == id)
                return i;
        }
        return -1;
    }
};

// sameEntries compares the entries position by position on Id, address, name, size kind and state.
// Failure details and RunsFailed are not compared.
bool sameEntries(const QList<TDownloadInfo>& a, const QList<TDownloadInfo>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const TDownloadInfo& x = a.at(i);
        const TDownloadInfo& y = b.at(i);
        if (x.Id != y.Id || x.Url != y.Url || x.FileName != y.FileName ||
            x.SizeKind != y.SizeKind || x.State != y.State)
            return false;
    }
    return true;
}

// stateName is indexed by state, and the expected texts show index 2 used for failed entries. The
// frRetryLater text takes the status for %1 and the seconds for %2, and only two reasons are given
// a text here.
DownloadTexts sampleTexts()
{
    DownloadTexts t;
    t.workersHead = u"Workers:"_s;
    t.idleWord = u"idle"_s;
    t.busyWord = u"busy"_s;
    t.stateName[0] = u"Waiting"_s;
    t.stateName[1] = u"Fetching"_s;
    t.stateName[2] = u"Failed"_s;
    t.stateName[3] = u"Small"_s;
    t.countLabel = u"Queued: "_s;
    t.failReason[qToUnderlying(TFailReason::frNotImage)] = u"not an image"_s;
    t.failReason[qToUnderlying(TFailReason::frRetryLater)] = u"%1, retry after %2 s"_s;
    return t;
}

} // namespace

class tst_DownloadQueue : public QObject
{
    Q_OBJECT
private slots:
    void failureStreak_data();
    void failureStreak();
    void pausedQueueHandsNothingOut();
    void failedBeforeWaitBehindNew();
    void givenUpHostKeepsItsEntries();
    void enqueueNumbersAndOrders();
    void numberingRestartsWhenEmptied();
    void handOutMatchesPlainScan();
    void numbersNeverWrap();
    void sameFileQueuedOnce();
    void listModelFollowsQueue();
    void failureInListText();
    void workerPanel_data();
    void workerPanel();
    void splitField_data();
    void splitField();
    void saveThenLoad();
    void unreadableLinesKeptAside();
    void missingOrEmptyQueueFile();
    void runsFailedKeptAndLimited();
    void keeperFollowsQueue();
    void queueFieldsReadBackAsThemselves_data();
    void queueFieldsReadBackAsThemselves();
    void queueLinesNotWholeKeptAside_data();
    void queueLinesNotWholeKeptAside();
    void overlongQueueLineBounded();
    void queueFilesNeverWrittenThroughLinks();
    void smallWallpaperUrl_data();
    void smallWallpaperUrl();
    void photoBody_data();
    void photoBody();
    void retryPauses_data();
    void retryPauses();
    void fileTimes_data();
    void fileTimes();
};

// EnqueueDownload adds two entries per file, the normal one and then the large one, and returns
// how many it added. Ids count up from 1.
void tst_DownloadQueue::enqueueNumbersAndOrders()
{
    DownloadQueue q;
    QCOMPARE(q.LastId(), quint64(0));
    QCOMPARE(q.EnqueueDownload(u"a.jpg"_s, NormalBase, LargeBase), 2);
    QCOMPARE(q.EnqueueDownload(u"b.jpg"_s, NormalBase, LargeBase), 2);
    const QList<TDownloadInfo> e = q.Entries();
    QCOMPARE(e.size(), 4);
    QCOMPARE(e[0].Id, quint64(1));
    QCOMPARE(e[0].Url, NormalBase + u"a.jpg"_s);
    QCOMPARE(e[0].SizeKind, TSizeKind::skNormal);
    QCOMPARE(e[1].Id, quint64(2));
    QCOMPARE(e[1].Url, LargeBase + u"a.jpg"_s);
    QCOMPARE(e[1].SizeKind, TSizeKind::skLarge);
    QCOMPARE(e[3].Id, quint64(4));
    QCOMPARE(q.CountWaiting(), 4);
    QCOMPARE(q.LastId(), quint64(4));

    TDownloadInfo got;
    QVERIFY(q.TakeOldestWaiting(got));
    QCOMPARE(got.Id, quint64(1));
    // MarkEntry with true marks entry 1 substituted, while entry 2 below is marked failed. An
    // unknown Id makes MarkEntry and RemoveEntry return false.
    QVERIFY(q.MarkEntry(1, true));
    QVERIFY(q.TakeOldestWaiting(got));
    QVERIFY(q.MarkEntry(2, false));
    QVERIFY(!q.MarkEntry(99, false));
    QVERIFY(!q.RemoveEntry(99));
    QCOMPARE(q.CountWaiting(), 2);
    // Only entries 3 and 4, both still waiting, are active here. Neither the substituted nor the
    // failed entry counts.
    QCOMPARE(q.CountActive(), 2);
    QCOMPARE(q.CountUnfinished(), 3); // failed counts, substituted does not
}

void tst_DownloadQueue::numberingRestartsWhenEmptied()
{
    DownloadQueue q;
    // Four files make eight entries, and the single Append makes Id 9.
    for (int i = 0; i < 4; ++i)
        q.EnqueueDownload(u"d%1.jpg"_s.arg(i), NormalBase, LargeBase);
    q.Append(u"x"_s, u"x"_s, TSizeKind::skNormal);
    QCOMPARE(q.LastId(), quint64(9));
    TDownloadInfo got;
    while (q.TakeOldestWaiting(got))
        QVERIFY(q.RemoveEntry(got.Id));
    QCOMPARE(q.Count(), 0);
    // Once every entry is removed, LastId returns to 0 and the next file is numbered from 1 again.
    QCOMPARE(q.LastId(), quint64(0));
    q.EnqueueDownload(u"n.jpg"_s, NormalBase, LargeBase);
    QCOMPARE(q.Entries().at(0).Id, quint64(1));
    QCOMPARE(q.Entries().at(1).Id, quint64(2));
    QVERIFY(q.TakeOldestWaiting(got));
    QCOMPARE(got.Id, quint64(1));
}

// The hand-out keeps its place in the queue instead of scanning from the start; whatever
// mix of queueing, hand-outs and reports comes, it must give what a scan from the start gives.
void tst_DownloadQueue::handOutMatchesPlainScan()
{
    DownloadQueue q;
    ReferenceQueue ref;
    // A fixed seed makes the 4000 steps the same on every run, so a failing step can be replayed.
    QRandomGenerator rng(20260313);
    QList<quint64> fetching;
    for (int step = 0; step < 4000; ++step) {
        // Operations 0 to 2 queue a file, 3 to 5 hand an entry out, 6 and 7 remove a fetching
        // entry, 8 marks one substituted and 9 marks one failed.
        const int op = int(rng.bounded(10));
        if (op < 3) {
            const QString name = u"p%1.jpg"_s.arg(step);
            q.EnqueueDownload(name, NormalBase, LargeBase);
            ref.append(NormalBase + name, name, TSizeKind::skNormal);
            ref.append(LargeBase + name, name, TSizeKind::skLarge);
        } else if (op < 6) {
            TDownloadInfo a;
            TDownloadInfo b;
            const bool gotA = q.TakeOldestWaiting(a);
            // Both queues must agree on whether anything was handed out at all, and when something
            // was, on which Id.
            QCOMPARE(gotA, ref.take(b));
            if (gotA) {
                QCOMPARE(a.Id, b.Id);
                fetching.append(a.Id);
            }
        } else if (!fetching.isEmpty()) {
            // Reports come back in a random order rather than in hand-out order. This is what
            // tests that the queue's remembered hand-out place stays right after entries before it
            // change.
            const quint64 id = fetching.takeAt(rng.bounded(int(fetching.size())));
            const int i = ref.find(id);
            QVERIFY(i >= 0);
            if (op < 8) {
                QVERIFY(q.RemoveEntry(id));
                ref.entries.removeAt(i);
            } else {
                QVERIFY(q.MarkEntry(id, op == 8));
                ref.entries[i].State =
                    op == 8 ? TDownloadState::dsSubstituted : TDownloadState::dsFailed;
            }
        }
        // The step number in the message identifies the failing step for a replay with the same
        // seed.
        QVERIFY2(sameEntries(q.Entries(), ref.entries), qPrintable(u"step %1"_s.arg(step)));
        const auto waiting =
            std::count_if(ref.entries.cbegin(), ref.entries.cend(), [](const TDownloadInfo& e) {
                return e.State == TDownloadState::dsWaiting;
            });
        QCOMPARE(q.CountWaiting(), int(waiting));
    }
}

// Numbers do not wrap however many entries come: past 65,535 every report still reaches its
// own entry.
void tst_DownloadQueue::numbersNeverWrap()
{
    DownloadQueue q;
    // 70000 is past 65,535, so numbers kept in 16 bits would repeat and reports would reach the
    // wrong entry.
    constexpr int Total = 70000;
    for (int i = 0; i < Total; ++i)
        QCOMPARE(q.Append(u"u"_s, u"f%1"_s.arg(i), TSizeKind::skNormal), quint64(i + 1));
    QCOMPARE(q.LastId(), quint64(Total));
    TDownloadInfo got;
    for (int i = 0; i < Total; ++i) {
        QVERIFY(q.TakeOldestWaiting(got));
        // Every other entry is done; the rest fail.
        QVERIFY(i % 2 ? q.MarkEntry(got.Id, false) : q.RemoveEntry(got.Id));
    }
    const QList<TDownloadInfo> e = q.Entries();
    QCOMPARE(e.size(), Total / 2);
    for (int i = 0; i < e.size(); ++i) {
        // Even i (odd Ids) were removed, so entry i holds Id 2i+2 and file f(2i+1). For example,
        // e[0] is Id 2 with file f1.
        QCOMPARE(e[i].Id, quint64(2 * i + 2));
        QCOMPARE(e[i].FileName, u"f%1"_s.arg(2 * i + 1));
        QCOMPARE(e[i].State, TDownloadState::dsFailed);
    }
    // All 35000 remaining entries failed, so none is active.
    QCOMPARE(q.CountActive(), 0);
}

// A file waiting, being fetched or failed in this run is not queued a second time; once it is
// done (or replaced by the small wallpaper) it may be queued again.
void tst_DownloadQueue::sameFileQueuedOnce()
{
    DownloadQueue q;
    QCOMPARE(q.EnqueueDownload(u"a.jpg"_s, NormalBase, LargeBase), 2);
    // The second queueing of a.jpg adds nothing and returns 0.
    QCOMPARE(q.EnqueueDownload(u"a.jpg"_s, NormalBase, LargeBase), 0);
    QCOMPARE(q.Append(NormalBase + u"b.jpg"_s, u"b.jpg"_s, TSizeKind::skNormal), quint64(3));
    // b.jpg's normal entry is already queued as Id 3, so only its large entry is added (Id 4), and
    // the call returns 1.
    QCOMPARE(q.EnqueueDownload(u"b.jpg"_s, NormalBase, LargeBase), 1); // only the wallpaper
    QCOMPARE(q.Count(), 4);
    TDownloadInfo got;
    QVERIFY(q.TakeOldestWaiting(got)); // 1 fetching
    // The address "x" differs from the queued one, yet the Append is refused: a duplicate is found
    // by file name and size kind, not by address.
    QCOMPARE(q.Append(u"x"_s, u"a.jpg"_s, TSizeKind::skNormal), quint64(0));
    QVERIFY(q.MarkEntry(1, false)); // failed: kept for the next run, not tried again now
    QCOMPARE(q.Append(u"x"_s, u"a.jpg"_s, TSizeKind::skNormal), quint64(0));
    QVERIFY(q.TakeOldestWaiting(got)); // 2 fetching
    QVERIFY(q.MarkEntry(2, true));     // substituted: finished
    QVERIFY(q.IsQueued(u"b.jpg"_s, TSizeKind::skLarge));
    QVERIFY(!q.IsQueued(u"a.jpg"_s, TSizeKind::skLarge));
    // Once entry 2 was substituted, a.jpg's large photo can be queued again and gets Id 5.
    QCOMPARE(q.Append(LargeBase + u"a.jpg"_s, u"a.jpg"_s, TSizeKind::skLarge), quint64(5));
    QVERIFY(q.TakeOldestWaiting(got)); // 3 fetching
    QVERIFY(q.RemoveEntry(3));
    // Entry 3 was removed (done), so b.jpg's normal photo can be queued again as Id 6.
    QCOMPARE(q.Append(NormalBase + u"b.jpg"_s, u"b.jpg"_s, TSizeKind::skNormal), quint64(6));
}

void tst_DownloadQueue::listModelFollowsQueue()
{
    DownloadQueue q;
    QueueListModel model;
    // The tester checks every signal the model emits during Sync against its row counts and
    // indexes, and fails the test on any inconsistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const DownloadTexts texts = sampleTexts();
    model.SetTexts(texts);
    QRandomGenerator rng(7);
    QList<quint64> fetching;
    for (int step = 0; step < 600; ++step) {
        // Eleven chooses an emptying and refill, in addition to the queue, hand-out and report
        // operations of the randomized test above.
        const int op = int(rng.bounded(12));
        if (op < 3) {
            q.EnqueueDownload(u"m%1.jpg"_s.arg(step), NormalBase, LargeBase);
        } else if (op < 6) {
            TDownloadInfo got;
            if (q.TakeOldestWaiting(got))
                fetching.append(got.Id);
        } else if (op == 11) {
            // The queue emptied and refilled between two refreshes: numbers start again.
            TDownloadInfo got;
            // The loop hands out every waiting entry, so that nothing is left waiting before all
            // entries are removed below.
            while (q.TakeOldestWaiting(got)) {
            }
            for (const TDownloadInfo& e : q.Entries())
                q.RemoveEntry(e.Id);
            fetching.clear();
            q.EnqueueDownload(u"m%1.jpg"_s.arg(step), NormalBase, LargeBase);
        } else if (!fetching.isEmpty()) {
            const quint64 id = fetching.takeAt(rng.bounded(int(fetching.size())));
            // Operations 6 to 8 remove the entry, 9 marks it substituted, and 10 marks it failed.
            if (op < 9)
                q.RemoveEntry(id);
            else
                q.MarkEntry(id, op == 9);
        }
        // The model syncs on about one step in three and on the last one, so several changes,
        // including renumbering, pile up between two syncs.
        if (rng.bounded(3) == 0 || step == 599) {
            // The lock is held across Sync and the reads, so EntriesLocked gives the same list to
            // both.
            const auto lock = q.Lock();
            model.Sync(q.EntriesLocked());
            const QList<TDownloadInfo>& e = q.EntriesLocked();
            QCOMPARE(model.rowCount(), int(e.size()));
            for (int i = 0; i < e.size(); ++i)
                QCOMPARE(model.data(model.index(i)).toString(),
                         QueueLineText(texts, e[i].State, e[i].Url, e[i].Failure));
        }
    }
    // A row reads "state - address", so the part after " - " is the entry's address.
    QCOMPARE(model.data(model.index(0)).toString().section(u" - "_s, 1), q.Entries()[0].Url);
}

void tst_DownloadQueue::failureInListText()
{
    DownloadQueue q;
    QueueListModel model;
    model.SetTexts(sampleTexts());
    q.EnqueueDownload(u"a.jpg"_s, NormalBase, LargeBase);
    TDownloadInfo got;
    // Both of a.jpg's entries are handed out, making Id 1 the normal one and Id 2 the large one.
    q.TakeOldestWaiting(got);
    q.TakeOldestWaiting(got);
    FetchFailure later;
    later.Reason = TFailReason::frRetryLater;
    later.Status = 429;
    later.RetryAfterSecs = 3600;
    QVERIFY(q.MarkFailed(1, later));
    FetchFailure notImage;
    notImage.Reason = TFailReason::frNotImage;
    QVERIFY(q.MarkFailed(2, notImage));
    {
        const auto lock = q.Lock();
        model.Sync(q.EntriesLocked());
    }
    QCOMPARE(model.data(model.index(0)).toString(),
             u"Failed - "_s + NormalBase + u"a.jpg (429, retry after 3600 s)"_s);
    QCOMPARE(model.data(model.index(1)).toString(),
             u"Failed - "_s + LargeBase + u"a.jpg (not an image)"_s);
    // A failure whose reason is not known shows the plain line.
    QCOMPARE(QueueLineText(sampleTexts(), TDownloadState::dsFailed, u"u"_s), u"Failed - u"_s);
}

void tst_DownloadQueue::workerPanel_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("text");
    // Bit i of the mask stands for worker i, starting at bit 0. 0b01010 therefore marks workers 1
    // and 3 busy. Each worker is shown as its word in brackets after the head, separated by
    // spaces.
    QTest::newRow("all idle") << 0 << u"Workers:[idle] [idle] [idle] [idle] [idle]"_s;
    QTest::newRow("1 and 3 busy") << 0b01010 << u"Workers:[idle] [busy] [idle] [busy] [idle]"_s;
    QTest::newRow("all busy") << 0b11111 << u"Workers:[busy] [busy] [busy] [busy] [busy]"_s;
}

void tst_DownloadQueue::workerPanel()
{
    QFETCH(int, mask);
    QFETCH(QString, text);
    QCOMPARE(WorkerPanelText(sampleTexts(), quint8(mask), 5), text);
}

void tst_DownloadQueue::splitField_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("field");
    // A field counts only when a separator follows it. That is why "u|f|1" has no field 2, while
    // "u|f|1|" gives "1" for it.
    QTest::newRow("first") << u"u|f|1|"_s << 0 << u"u"_s;
    QTest::newRow("third") << u"u|f|1|"_s << 2 << u"1"_s;
    QTest::newRow("past the last") << u"u|f|1|"_s << 3 << QString();
    QTest::newRow("negative") << u"u|f|1|"_s << -1 << QString();
    QTest::newRow("no final separator") << u"u|f|1"_s << 2 << QString();
    QTest::newRow("no separator") << u"abc"_s << 0 << QString();
    QTest::newRow("empty line") << QString() << 0 << QString();
    // The empty field between the two separators gives an empty string, the same result as an
    // index out of range.
    QTest::newRow("empty fields") << u"||"_s << 1 << QString();
    QTest::newRow("after empty field") << u"|x|"_s << 1 << u"x"_s;
}

void tst_DownloadQueue::splitField()
{
    QFETCH(QString, line);
    QFETCH(int, index);
    QFETCH(QString, field);
    QCOMPARE(SplitField(line, u"|"_s, index), field);
}

void tst_DownloadQueue::saveThenLoad()
{
    WorkingFolderFixture folder;
    DownloadQueue q;
    // Two files make four entries: 1 and 2 are a.jpg normal and large, and 3 and 4 are b.jpg
    // normal and large.
    q.EnqueueDownload(u"20010421_a.jpg"_s, NormalBase, LargeBase);
    q.EnqueueDownload(u"20010422_b.jpg"_s, NormalBase, LargeBase);
    TDownloadInfo got;
    q.TakeOldestWaiting(got); // 1 fetching
    q.TakeOldestWaiting(got); // 2 substituted: not carried over
    q.MarkEntry(2, true);
    q.TakeOldestWaiting(got); // 3 failed
    q.MarkEntry(3, false);
    // The file keeps queue order. Fetching and waiting entries are written as
    // "address|name|kind|", the failed entry gets a fourth field with its runs, and the
    // substituted entry is left out.
    QVERIFY(WriteQueueFile(q, QueueFileName));
    // The failed entry counts this run among its failed ones.
    QCOMPARE(ReadFileBytes(QueueFileName),
             QByteArray("http://pub.test/pod/pictures/normal/20010421_a.jpg|20010421_a.jpg|0|\r\n"
                        "http://pub.test/pod/pictures/normal/20010422_b.jpg|20010422_b.jpg|0|1|\r\n"
                        "http://pub.test/pod/pictures/lg_wallpaper/20010422_b.jpg|"
                        "20010422_b.jpg|1|\r\n"));

    DownloadQueue loaded;
    // This pre-existing entry takes Id 1, so the three loaded entries must become Ids 2 to 4.
    loaded.Append(u"already"_s, u"there"_s,
                  TSizeKind::skNormal); // loading numbers on from the last entry
    const QueueFileLoad load = ReadQueueFile(loaded, QueueFileName, RejectedQueueFileName);
    QCOMPARE(load.loaded, 3);
    QCOMPARE(load.rejected, 0);
    // A load that sets nothing aside removes the saved queue and creates no side file.
    QVERIFY(!QFile::exists(QueueFileName));
    QVERIFY(!QFile::exists(RejectedQueueFileName));
    const QList<TDownloadInfo> e = loaded.Entries();
    QCOMPARE(e.size(), 4);
    const QList<TDownloadInfo> before = q.Entries();
    // The loaded entries map back to original indexes 0, 2 and 3, skipping the substituted entry
    // 1. Every one comes back waiting, and only entry 3 has one failed run.
    const int kept[3] = {0, 2, 3};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(e[i + 1].Id, quint64(i + 2));
        QCOMPARE(e[i + 1].State, TDownloadState::dsWaiting);
        QCOMPARE(e[i + 1].Url, before[kept[i]].Url);
        QCOMPARE(e[i + 1].FileName, before[kept[i]].FileName);
        QCOMPARE(e[i + 1].SizeKind, before[kept[i]].SizeKind);
        QCOMPARE(e[i + 1].RunsFailed, quint8(i == 1 ? 1 : 0));
    }
}

void tst_DownloadQueue::unreadableLinesKeptAside()
{
    WorkingFolderFixture folder;
    WriteTextFile(RejectedQueueFileName, "earlier|x|\r\n");
    // Set aside are the empty line, the line missing its final separator, and the line whose kind
    // is "big". The line ending in a bare "\n" and the last line with no line end at all both
    // load.
    WriteTextFile(QueueFileName, "http://h/pod/pictures/normal/a.jpg|a.jpg|0|\r\n"
                                 "\r\n"
                                 "http://h/pod/pictures/lg_wallpaper/a.jpg|a.jpg|1\r\n"
                                 "http://h/x|x|big|\r\n"
                                 "http://h/pod/pictures/lg_wallpaper/b.jpg|b.jpg|1|\n"
                                 "http://h/pod/pictures/normal/c.jpg|c.jpg|0|");
    DownloadQueue q;
    const QueueFileLoad load = ReadQueueFile(q, QueueFileName, RejectedQueueFileName);
    QCOMPARE(load.loaded, 3);
    QCOMPARE(load.rejected, 3);
    QVERIFY(!QFile::exists(QueueFileName));
    // Rejected lines are added after what the side file already held, each ending in "\r\n".
    QCOMPARE(ReadFileBytes(RejectedQueueFileName),
             QByteArray("earlier|x|\r\n"
                        "\r\n"
                        "http://h/pod/pictures/lg_wallpaper/a.jpg|a.jpg|1\r\n"
                        "http://h/x|x|big|\r\n"));
    const QList<TDownloadInfo> e = q.Entries();
    QCOMPARE(e.size(), 3);
    QCOMPARE(e[0].FileName, u"a.jpg"_s);
    QCOMPARE(e[1].FileName, u"b.jpg"_s);
    QCOMPARE(qToUnderlying(e[1].SizeKind), quint8(1));
    QCOMPARE(e[2].Url, u"http://h/pod/pictures/normal/c.jpg"_s);
    QCOMPARE(e[2].Id, quint64(3));

    // When the unreadable lines cannot be kept, nothing is lost: the file stays as it was.
    WriteTextFile(QueueFileName, "\r\nhttp://h/d|d.jpg|0|\r\n");
    QVERIFY(QDir().mkdir(u"blocked.bad"_s));
    DownloadQueue q2;
    const QueueFileLoad blocked = ReadQueueFile(q2, QueueFileName, u"blocked.bad"_s);
    QCOMPARE(blocked.loaded, 0);
    QCOMPARE(q2.Count(), 0);
    // When the bad lines cannot be kept, nothing loads and the queue file keeps every byte.
    QCOMPARE(ReadFileBytes(QueueFileName), QByteArray("\r\nhttp://h/d|d.jpg|0|\r\n"));
}

void tst_DownloadQueue::missingOrEmptyQueueFile()
{
    WorkingFolderFixture folder;
    DownloadQueue q;
    QueueFileLoad load = ReadQueueFile(q, QueueFileName, RejectedQueueFileName);
    // found is false when no queue file exists.
    QVERIFY(!load.found);
    WriteTextFile(QueueFileName, QByteArray());
    load = ReadQueueFile(q, QueueFileName, RejectedQueueFileName);
    QVERIFY(load.found);
    QCOMPARE(q.Count(), 0);
    // An empty file counts as found, loads nothing, and is removed like any fully read file.
    QVERIFY(!QFile::exists(QueueFileName));
    // A folder that cannot take the file: the write reports it.
    QVERIFY(!WriteQueueFile(q, u"no/such/folder/photo.nqf"_s));
}

// The fourth field counts the runs a file has failed in; older files without it load as never
// failed. A file that failed in five runs, or one that can never be fetched, is dropped and named.
void tst_DownloadQueue::runsFailedKeptAndLimited()
{
    WorkingFolderFixture folder;
    // Lines c (5 runs), d (not http) and ../e.jpg (a name leaving the photo folders) are dropped.
    // f's runs field "many" is set aside. The second a.jpg line is a duplicate and falls in none
    // of these counts.
    WriteTextFile(QueueFileName, "http://h/pod/pictures/normal/a.jpg|a.jpg|0|\r\n"
                                 "http://h/pod/pictures/normal/b.jpg|b.jpg|0|4|\r\n"
                                 "http://h/pod/pictures/normal/c.jpg|c.jpg|0|5|\r\n"
                                 "ftp://h/pod/pictures/normal/d.jpg|d.jpg|0|\r\n"
                                 "http://h/pod/pictures/normal/x|../e.jpg|0|\r\n"
                                 "http://h/pod/pictures/normal/a.jpg|a.jpg|0|2|\r\n"
                                 "http://h/pod/pictures/normal/f.jpg|f.jpg|0|many|\r\n");
    DownloadQueue q;
    // With true as the fourth argument, the queue file is left in place after reading, as checked
    // below.
    const QueueFileLoad load = ReadQueueFile(q, QueueFileName, RejectedQueueFileName, true);
    QVERIFY(load.read);
    QCOMPARE(load.loaded, 2); // a.jpg once, b.jpg
    QCOMPARE(load.rejected, 1);
    QCOMPARE(load.dropped.size(), 3);
    // Each dropped line is named by its address followed by ": " and the cause.
    QVERIFY(load.dropped[0].startsWith(u"http://h/pod/pictures/normal/c.jpg: "_s));
    QVERIFY(load.dropped[0].contains(u"5 runs"_s));
    QVERIFY(load.dropped[1].startsWith(u"ftp://"_s));
    QVERIFY(load.dropped[2].contains(u"photo folders"_s));
    QVERIFY(QFile::exists(QueueFileName)); // kept for the caller to write again
    const QList<TDownloadInfo> e = q.Entries();
    QCOMPARE(e[0].RunsFailed, quint8(0));
    QCOMPARE(e[1].RunsFailed, quint8(4));

    // b fails a fifth time: written with 5, so the next start drops it.
    TDownloadInfo got;
    q.TakeOldestWaiting(got);
    q.TakeOldestWaiting(got);
    // The second hand-out is b.jpg (Id 2). Failing it raises its runs from 4 to 5, while a.jpg,
    // still fetching, is written without a runs field.
    q.MarkEntry(got.Id, false);
    QCOMPARE(QueueFileText(q), QByteArray("http://h/pod/pictures/normal/a.jpg|a.jpg|0|\r\n"
                                          "http://h/pod/pictures/normal/b.jpg|b.jpg|0|5|\r\n"));
}

// While the program runs, the saved queue follows the unfinished entries: written at once after
// a quiet spell, at most once per interval, and removed when nothing is left unfinished.
void tst_DownloadQueue::keeperFollowsQueue()
{
    WorkingFolderFixture folder;
    DownloadQueue q;
    // 300 is the interval in milliseconds: after a change at most one write per interval, and an
    // immediate write after a quiet spell.
    QueueKeeper keeper(q, QueueFileName, 300);
    q.EnqueueDownload(u"a.jpg"_s, NormalBase, LargeBase);
    keeper.Changed();
    QCOMPARE(ReadFileBytes(QueueFileName), QueueFileText(q));
    // A change within the interval waits for its end.
    q.EnqueueDownload(u"b.jpg"_s, NormalBase, LargeBase);
    keeper.Changed();
    QVERIFY(ReadFileBytes(QueueFileName) != QueueFileText(q));
    // QTRY_COMPARE keeps polling while running the event loop, so the write deferred to the
    // interval's end can happen.
    QTRY_COMPARE(ReadFileBytes(QueueFileName), QueueFileText(q));
    // A hand-out changes nothing on disk; the end of every entry removes the file.
    TDownloadInfo got;
    while (q.TakeOldestWaiting(got))
        q.RemoveEntry(got.Id);
    keeper.Changed();
    QTRY_VERIFY(!QFile::exists(QueueFileName));
    // After Stop nothing is written any more.
    keeper.Stop();
    q.EnqueueDownload(u"c.jpg"_s, NormalBase, LargeBase);
    keeper.Changed();
    // 400 ms is longer than the 300 ms interval, so a write still coming after Stop would have
    // happened by now.
    QTest::qWait(400);
    QVERIFY(!QFile::exists(QueueFileName));
}

// Whatever an address or a name holds, the saved queue gives it back as it was, and a name that
// could leave the photo folders is still refused when read.
void tst_DownloadQueue::queueFieldsReadBackAsThemselves_data()
{
    QTest::addColumn<QString>("name");
    // A plainLine row is one that starts with the raw address followed by "|". Every other row is
    // written in the encoded form.
    QTest::addColumn<bool>("plainLine"); // written as earlier versions wrote it
    // A row with loaded false is a name that reaches outside the photo folders. It is dropped on
    // reading and named once in dropped.
    QTest::addColumn<bool>("loaded");
    QTest::newRow("plain") << u"20010421_a.jpg"_s << true << true;
    QTest::newRow("blank, accents, CJK") << u"été 写真.jpg"_s << true << true;
    // A raw line break dropped, the separators kept: read back as another day's file before.
    QTest::newRow("separators") << u"x.jpg|20010422_b.jpg|0|"_s << false << true;
    QTest::newRow("line breaks") << u"x.jpg\r\n20010422_b.jpg|0|"_s << false << true;
    QTest::newRow("percent signs") << u"a%20b%7C.jpg"_s << false << true;
    QTest::newRow("mark-like end") << u"x|0|%|"_s << false << true;
    QTest::newRow("control bytes") << u"a\u0001\u007f.jpg"_s << false << true;
    // Percent sequences in a name are kept as text, so this name loads as itself and is not
    // dropped.
    QTest::newRow("encoded slash") << u"..%2Fpod.htt"_s << false << true;
    QTest::newRow("path form") << u"../pod.htt"_s << true << false;
    QTest::newRow("hidden path") << u"x%0A../../pod.htt"_s << false << false;
}

void tst_DownloadQueue::queueFieldsReadBackAsThemselves()
{
    QFETCH(QString, name);
    QFETCH(bool, plainLine);
    QFETCH(bool, loaded);
    WorkingFolderFixture folder;
    DownloadQueue q;
    // One entry with 2 failed runs and large kind, followed by b.jpg's two entries, gives three
    // lines in total.
    q.Append(LargeBase + name, name, TSizeKind::skLarge, 2);
    q.EnqueueDownload(u"20010422_b.jpg"_s, NormalBase, LargeBase);
    QVERIFY(WriteQueueFile(q, QueueFileName));
    const QByteArray text = ReadFileBytes(QueueFileName);
    QCOMPARE(text.count("\r\n"), 3); // one line per entry
    QCOMPARE(text.startsWith(QByteArray((LargeBase + name).toUtf8() + "|")), plainLine);

    DownloadQueue back;
    const QueueFileLoad load = ReadQueueFile(back, QueueFileName, RejectedQueueFileName);
    QCOMPARE(load.rejected, 0);
    QVERIFY(!QFile::exists(RejectedQueueFileName));
    // Whatever happens to the first entry, b.jpg's two entries always load and stay at the end.
    QCOMPARE(load.loaded, loaded ? 3 : 2);
    const QList<TDownloadInfo> e = back.Entries();
    if (loaded) {
        QCOMPARE(e[0].Url, LargeBase + name);
        QCOMPARE(e[0].FileName, name);
        QCOMPARE(e[0].SizeKind, TSizeKind::skLarge);
        QCOMPARE(e[0].RunsFailed, quint8(2));
    } else {
        QCOMPARE(load.dropped.size(), 1);
    }
    QCOMPARE(e[e.size() - 2].FileName, u"20010422_b.jpg"_s);
    QCOMPARE(e.constLast().Url, LargeBase + u"20010422_b.jpg"_s);
}

// A line that is not one whole entry is kept aside and loads nothing, also in the form earlier
// versions wrote; the good lines around it load.
void tst_DownloadQueue::queueLinesNotWholeKeptAside_data()
{
    // The rows with "%|" at the end are encoded lines. They must have four fields followed by the
    // mark, with upper-case escapes used only where needed, a kind of 0 or 1, and UTF-8 after
    // decoding.
    QTest::addColumn<QByteArray>("line");
    // An earlier version's line for the name "x.jpg|20010422_b.jpg|0|".
    QTest::newRow("separators in an old line") << QByteArray(
        "http://h/pod/pictures/normal/x.jpg|20010422_b.jpg|0||x.jpg|20010422_b.jpg|0||");
    QTest::newRow("text after the last field") << QByteArray("http://h/a.jpg|a.jpg|0|junk");
    QTest::newRow("five plain fields") << QByteArray("http://h/a.jpg|a.jpg|0|1|2|");
    QTest::newRow("empty runs") << QByteArray("http://h/a.jpg|a.jpg|0||");
    QTest::newRow("signed kind") << QByteArray("http://h/a.jpg|a.jpg|-1|");
    QTest::newRow("encoded, lower-case escape") << QByteArray("http://h/a%7cb|a%7Cb|0|0|%|");
    QTest::newRow("encoded, needless escape") << QByteArray("http://h/%61|a|0|0|%|");
    QTest::newRow("encoded, bare percent") << QByteArray("http://h/a%|a%|0|0|%|");
    QTest::newRow("encoded, kind 3") << QByteArray("http://h/a%25|a%25|3|0|%|");
    QTest::newRow("encoded, no runs") << QByteArray("http://h/a%25|a%25|0|%|");
    QTest::newRow("encoded, not UTF-8") << QByteArray("http://h/%FF|%FF|0|0|%|");
    QTest::newRow("not UTF-8") << QByteArray("http://h/\xff.jpg|\xff.jpg|0|");
}

void tst_DownloadQueue::queueLinesNotWholeKeptAside()
{
    QFETCH(QByteArray, line);
    WorkingFolderFixture folder;
    // The good lines around the bad one are one plain and one encoded. "b%25.jpg|0|1|%|" loads as
    // the name "b%.jpg" with 1 failed run.
    WriteTextFile(QueueFileName, "http://h/pod/pictures/normal/a.jpg|a.jpg|0|\r\n" + line +
                                     "\r\nhttp://h/b%25.jpg|b%25.jpg|0|1|%|\r\n");
    DownloadQueue q;
    const QueueFileLoad load = ReadQueueFile(q, QueueFileName, RejectedQueueFileName);
    QCOMPARE(load.rejected, 1);
    // The rejected line goes to the side file byte for byte, with "\r\n" added.
    QCOMPARE(ReadFileBytes(RejectedQueueFileName), line + "\r\n");
    QCOMPARE(load.rejectedLines.size(), 1);
    const QList<TDownloadInfo> e = q.Entries();
    QCOMPARE(e.size(), 2);
    QCOMPARE(e[0].FileName, u"a.jpg"_s);
    QCOMPARE(e[1].FileName, u"b%.jpg"_s);
    QCOMPARE(e[1].RunsFailed, quint8(1));
}

// A line far over any real entry is not held whole: it goes aside cut to its start, and the
// message quotes at most 200 characters of it.
void tst_DownloadQueue::overlongQueueLineBounded()
{
    WorkingFolderFixture folder;
    // The address alone is 8 MiB. The last line in the file is MaxQueueLineBytes + 1 bytes long
    // and has no line end.
    const QByteArray huge = "http://h/" + QByteArray(8 * 1024 * 1024, 'a') + "|a.jpg|0|";
    WriteTextFile(QueueFileName, huge + "\r\nhttp://h/pod/pictures/normal/b.jpg|b.jpg|0|\r\n" +
                                     QByteArray(MaxQueueLineBytes + 1, 'c'));
    DownloadQueue q;
    const QueueFileLoad load = ReadQueueFile(q, QueueFileName, RejectedQueueFileName);
    QCOMPARE(load.loaded, 1);
    QCOMPARE(q.Entries().constFirst().FileName, u"b.jpg"_s);
    QCOMPARE(load.rejected, 2);
    for (const QString& quoted : load.rejectedLines)
        QVERIFY2(quoted.size() < 240, qPrintable(quoted.left(300)));
    // The byte count given is that of the whole line without its line end.
    QVERIFY(load.rejectedLines[0].endsWith(u"(%1 bytes in all)"_s.arg(huge.size())));
    const QByteArray aside = ReadFileBytes(RejectedQueueFileName);
    QCOMPARE(aside.count("\r\n"), 2);
    // Both long lines go aside cut to their start, so the side file stays under 600 bytes in all.
    QVERIFY(aside.size() < 600);
}

// The saved queue, its side file and the run's files never write into the file a planted link
// points to.
void tst_DownloadQueue::queueFilesNeverWrittenThroughLinks()
{
    WorkingFolderFixture folder;
    const QByteArray users = "the user's own file\n";
    WriteTextFile(u"users.txt"_s, users);
    // The queue file's name is a symbolic link to a file of the user's own.
    QVERIFY(QFile::link(u"users.txt"_s, QueueFileName));
    DownloadQueue q;
    // A link is no saved queue: not read, and replaced by the next write.
    QueueFileLoad load = ReadQueueFile(q, QueueFileName, RejectedQueueFileName);
    QVERIFY(load.isLink);
    QVERIFY(!load.found);
    QCOMPARE(q.Count(), 0);
    q.EnqueueDownload(u"a.jpg"_s, NormalBase, LargeBase);
    QVERIFY(WriteQueueFile(q, QueueFileName));
    // The write leaves a regular file in place of the link, and the linked file keeps its bytes.
    QVERIFY(!QFileInfo(QueueFileName).isSymLink());
    QCOMPARE(ReadFileBytes(QueueFileName), QueueFileText(q));
    QCOMPARE(ReadFileBytes(u"users.txt"_s), users);

    // A link in place of the side file: the bad line cannot be kept, so nothing is loaded
    // and the saved queue stays as it was.
    QVERIFY(QFile::link(u"users.txt"_s, RejectedQueueFileName));
    WriteTextFile(QueueFileName, "bad line\r\nhttp://h/a.jpg|a.jpg|0|\r\n");
    DownloadQueue q2;
    load = ReadQueueFile(q2, QueueFileName, RejectedQueueFileName);
    // read is false when the bad line cannot be set aside. Nothing is loaded then, and the queue
    // file and the linked file stay as they were.
    QVERIFY(!load.read);
    QCOMPARE(q2.Count(), 0);
    QCOMPARE(ReadFileBytes(QueueFileName), QByteArray("bad line\r\nhttp://h/a.jpg|a.jpg|0|\r\n"));
    QCOMPARE(ReadFileBytes(u"users.txt"_s), users);
}

// Only the folder just before the name changes; the name and the host stay as they are.
void tst_DownloadQueue::smallWallpaperUrl_data()
{
    QTest::addColumn<QString>("large");
    QTest::addColumn<QString>("small");
    // lg_wallpaper is replaced by sm_wallpaper only as the last folder before the name. The same
    // text in the host or the name stays, and an address without that folder comes back unchanged.
    QTest::newRow("plain") << LargeBase + u"a.jpg"_s
                           << u"http://pub.test/pod/pictures/sm_wallpaper/a.jpg"_s;
    QTest::newRow("name lg_wallpaper.jpg")
        << LargeBase + u"lg_wallpaper.jpg"_s
        << u"http://pub.test/pod/pictures/sm_wallpaper/lg_wallpaper.jpg"_s;
    QTest::newRow("host named lg_wallpaper")
        << u"http://lg_wallpaper/pod/pictures/lg_wallpaper/x_lg_wallpaper.jpg"_s
        << u"http://lg_wallpaper/pod/pictures/sm_wallpaper/x_lg_wallpaper.jpg"_s;
    QTest::newRow("no such folder")
        << NormalBase + u"lg_wallpaper.jpg"_s << NormalBase + u"lg_wallpaper.jpg"_s;
}

void tst_DownloadQueue::smallWallpaperUrl()
{
    QFETCH(QString, large);
    QFETCH(QString, small);
    QCOMPARE(SmallWallpaperUrl(large), small);
}

void tst_DownloadQueue::photoBody_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("length"); // -1: none given
    QTest::addColumn<int>("verdict");

    // The bodies built here are 54 bytes for the JPEG, 48 for the PNG and 27 for the GIF. The test
    // compares the verdict as an int so the enum can sit in a data column.
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01") + QByteArray(40, 'x') +
                            QByteArray("\xFF\xD9");
    const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + QByteArray(20, 'p') +
                           QByteArray("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    const QByteArray gif = QByteArray("GIF89a") + QByteArray(20, 'g') + ';';
    const int photo = int(BodyVerdict::Photo);
    const int notImage = int(BodyVerdict::NotImage);
    const int cut = int(BodyVerdict::CutShort);
    QTest::newRow("jpeg with its length")
        << QByteArray("image/jpeg") << jpeg << qint64(jpeg.size()) << photo;
    // An announced length one byte over the body is enough for CutShort.
    QTest::newRow("jpeg, length too long")
        << QByteArray("image/jpeg") << jpeg << qint64(jpeg.size() + 1) << cut;
    QTest::newRow("jpeg, no length, end marker") << QByteArray() << jpeg << qint64(-1) << photo;
    QTest::newRow("jpeg, no length, cut")
        << QByteArray("image/jpeg") << jpeg.left(30) << qint64(-1) << cut;
    // A matching length does not rescue a body whose end marker is missing. It is still CutShort.
    QTest::newRow("jpeg cut, length matches what came")
        << QByteArray("image/jpeg") << jpeg.left(30) << qint64(30) << cut;
    // Zero bytes after the end marker are still accepted as a photo.
    QTest::newRow("jpeg padded after its end marker")
        << QByteArray("image/jpeg") << jpeg + QByteArray(6, '\0') << qint64(-1) << photo;
    QTest::newRow("png, no length") << QByteArray("image/png") << png << qint64(-1) << photo;
    QTest::newRow("png without IEND, length matches")
        << QByteArray("image/png") << png.left(36) << qint64(36) << cut;
    QTest::newRow("gif") << QByteArray("image/gif") << gif << qint64(gif.size()) << photo;
    QTest::newRow("gif without its trailer")
        << QByteArray("image/gif") << gif.chopped(1) << qint64(-1) << cut;
    // WebP and BMP are accepted on their first bytes alone, here one of them without any length.
    QTest::newRow("webp") << QByteArray("image/webp") << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16)
                          << qint64(-1) << photo;
    QTest::newRow("bmp") << QByteArray("image/bmp") << QByteArray("BM\x36\0\0\0", 6) << qint64(6)
                         << photo;
    // The type is matched without regard to case, leading blanks or parameters.
    QTest::newRow("type in capitals with parameters")
        << QByteArray(" IMAGE/JPEG; q=1") << jpeg << qint64(-1) << photo;
    QTest::newRow("html error page with 200")
        << QByteArray("text/html") << QByteArray("<html><body>Server is busy</body></html>")
        << qint64(40) << notImage;
    QTest::newRow("html page without a type")
        << QByteArray() << QByteArray("<html><body>Server is busy</body></html>") << qint64(-1)
        << notImage;
    // A text type or a generic binary type rejects the body even when its bytes are a JPEG.
    QTest::newRow("photo bytes under a text type")
        << QByteArray("text/plain") << jpeg << qint64(-1) << notImage;
    QTest::newRow("octet stream") << QByteArray("application/octet-stream") << jpeg << qint64(-1)
                                  << notImage;
    QTest::newRow("empty body") << QByteArray("image/jpeg") << QByteArray() << qint64(0)
                                << notImage;
    // Three bytes of a signature give NotImage rather than CutShort.
    QTest::newRow("half a signature")
        << QByteArray("image/png") << QByteArray("\x89PN") << qint64(-1) << notImage;
}

void tst_DownloadQueue::photoBody()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);
    QFETCH(qint64, length);
    QFETCH(int, verdict);
    // The facts are built as a worker would collect them: only the first ImageHeadBytes and last
    // ImageTailBytes bytes are kept, together with the total size.
    BodyFacts facts;
    facts.contentType = type;
    facts.head = body.left(ImageHeadBytes);
    facts.tail = body.right(ImageTailBytes);
    facts.size = body.size();
    facts.declaredLength = length;
    QCOMPARE(int(CheckPhotoBody(facts)), verdict);
}

void tst_DownloadQueue::retryPauses_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<double>("jitter");
    QTest::addColumn<int>("pause");
    // The rows fit a pause equal to half of d plus jitter times half of d, where d is 1000 doubled
    // per earlier failure and capped at 60000. For the second failure d is 2000, so a jitter of
    // 0.5 gives 1000 + 500 = 1500.
    QTest::newRow("first, longest") << 1 << 1.0 << 1000;
    QTest::newRow("first, shortest") << 1 << 0.0 << 500;
    QTest::newRow("second, halfway") << 2 << 0.5 << 1500;
    QTest::newRow("fourth") << 4 << 1.0 << 8000;
    QTest::newRow("seventh: capped") << 7 << 1.0 << 60000;
    // For the ninth failure, 256000 is capped to 60000, and a jitter of 0 gives half of that,
    // 30000.
    QTest::newRow("ninth: capped, shortest") << 9 << 0.0 << 30000;
    // At 1000 failures the result is still the cap, so no overflow shows.
    QTest::newRow("far past the cap") << 1000 << 1.0 << 60000;
}

void tst_DownloadQueue::retryPauses()
{
    QFETCH(int, failures);
    QFETCH(double, jitter);
    QFETCH(int, pause);
    QCOMPARE(RetryPauseMs(failures, 1000, 60000, jitter), pause);
}

void tst_DownloadQueue::fileTimes_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("result");
    // Index 0 sets the access time and index 1 the write time. Indexes 2 and 3 return false and
    // leave both times unchanged.
    QTest::newRow("access") << 0 << true;
    QTest::newRow("write") << 1 << true;
    QTest::newRow("creation") << 2 << false;
    QTest::newRow("other") << 3 << false;
}

void tst_DownloadQueue::fileTimes()
{
    QFETCH(int, which);
    QFETCH(bool, result);
    WorkingFolderFixture folder;
    WriteTextFile(u"photo.jpg"_s, "x");
    // Both times are first set to a known instant, so a call that sets the wrong time shows up in
    // the later comparison.
    const QDateTime before = QDateTime::fromMSecsSinceEpoch(1000000000000LL, Qt::UTC);
    QVERIFY(SetFileTimeFromDate(u"photo.jpg"_s, 0, before));
    QVERIFY(SetFileTimeFromDate(u"photo.jpg"_s, 1, before));
    // An instant given with a zone offset is stored as that instant, to the millisecond.
    const QDateTime when(QDate(2004, 7, 1), QTime(13, 14, 15, 678), Qt::OffsetFromUTC, 8 * 3600);
    QCOMPARE(SetFileTimeFromDate(u"photo.jpg"_s, quint8(which), when), result);
    struct stat st
    {
    };
    QCOMPARE(stat("photo.jpg", &st), 0);
    // ms converts a timespec to milliseconds, dropping the nanoseconds below a millisecond.
    const auto ms = [](const timespec& t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
    QCOMPARE(ms(st.st_atim), which == 0 ? when.toMSecsSinceEpoch() : before.toMSecsSinceEpoch());
    QCOMPARE(ms(st.st_mtim), which == 1 ? when.toMSecsSinceEpoch() : before.toMSecsSinceEpoch());
    QVERIFY(!SetFileTimeFromDate(u"missing.jpg"_s, 1, when));
    // An invalid QDateTime is refused with false.
    QVERIFY(!SetFileDate(u"photo.jpg"_s, QDateTime()));
}

// Files failing one after another: "f" file number i failing with one cause, "g" with another,
// "o" a file fetched, "s" one same file failing. The streak is reached when twenty different
// files failed with one cause, nothing fetched between.
void tst_DownloadQueue::failureStreak_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<bool>("reached");
    QTest::newRow("twenty") << QString(20, u'f') << true;
    QTest::newRow("nineteen") << QString(19, u'f') << false;
    QTest::newRow("a fetch between") << QString(10, u'f') + u'o' + QString(10, u'f') << false;
    QTest::newRow("another cause between") << QString(10, u'f') + u'g' + QString(10, u'f') << false;
    // "s" at both ends is the same file, so 20 failures reach only 19 different files.
    QTest::newRow("one file twice counts once") << u"s"_s + QString(18, u'f') + u's' << false;
    // "n": a file the publisher says does not exist.
    QTest::newRow("forty not found") << QString(40, u'n') << false;
    // A not-found failure breaks a streak and never starts one: forty of them reach nothing, yet
    // twenty other failures after them do.
    QTest::newRow("not found between") << QString(10, u'f') + u'n' + QString(10, u'f') << false;
    QTest::newRow("twenty after not found") << QString(30, u'n') + QString(20, u'f') << true;
}

void tst_DownloadQueue::failureStreak()
{
    QFETCH(QString, events);
    QFETCH(bool, reached);
    FetchFailure page;
    page.Reason = TFailReason::frNotImage;
    FetchFailure gone;
    gone.Reason = TFailReason::frHttpStatus;
    gone.Status = 410;
    FetchFailure notFound;
    notFound.Reason = TFailReason::frNotFound;
    notFound.Status = 404;
    // The limit is 20 different files. Failed returns true when a failure reaches it, and every
    // row expects that to happen at most once.
    FailureStreak streak(20);
    int reachedAt = 0;
    for (int i = 0; i < events.size(); ++i) {
        const QChar event = events.at(i);
        if (event == u'o')
            streak.Fetched();
        else if (streak.Failed(event == u's' ? u"same"_s : QString::number(i), event == u'g' ? gone
                                                                               : event == u'n'
                                                                                   ? notFound
                                                                                   : page))
            ++reachedAt;
    }
    QCOMPARE(reachedAt, reached ? 1 : 0);
}

// Twenty files failing with one cause pause the queue: nothing more is handed out, the waiting
// entries no longer keep the run going, and a retry goes on.
void tst_DownloadQueue::pausedQueueHandsNothingOut()
{
    DownloadQueue queue;
    // 25 entries are queued, but only 20 are handed out and failed. The other five are still
    // waiting when the queue pauses.
    for (int i = 0; i < 25; ++i)
        queue.Append(u"http://h/p/"_s + QString::number(i), QString::number(i),
                     TSizeKind::skNormal);
    FetchFailure page;
    page.Reason = TFailReason::frNotImage;
    TDownloadInfo entry;
    for (int i = 0; i < 20; ++i) {
        QVERIFY(!queue.Paused());
        QVERIFY(queue.TakeOldestWaiting(entry));
        queue.MarkFailed(entry.Id, page);
    }
    // Twenty failures with the same cause pause the queue, and PauseCause gives back that failure.
    QVERIFY(queue.Paused());
    QCOMPARE(queue.PauseCause(), page);
    QVERIFY(!queue.TakeOldestWaiting(entry));
    QCOMPARE(queue.CountActive(), 0);
    // While paused, the five waiting entries are not active, but all 25 stay unfinished and would
    // be saved.
    QCOMPARE(queue.CountUnfinished(), 25);
    // RetryFailed returns how many failed entries it put back (20) and lifts the pause, after
    // which all 25 are active again.
    QCOMPARE(queue.RetryFailed(), 20);
    QVERIFY(!queue.Paused());
    QCOMPARE(queue.CountActive(), 25);
}

// Files that failed in earlier runs are handed out only when no file not tried yet waits,
// whether those came first, later, or back from a worker.
void tst_DownloadQueue::failedBeforeWaitBehindNew()
{
    DownloadQueue queue;
    for (int i = 0; i < 3; ++i)
        queue.Append(u"http://h/old"_s + QString::number(i), u"old"_s + QString::number(i),
                     TSizeKind::skNormal, 1 + i);
    queue.Append(u"http://h/new0"_s, u"new0"_s, TSizeKind::skNormal);
    TDownloadInfo entry;
    QVERIFY(queue.TakeOldestWaiting(entry));
    QCOMPARE(entry.FileName, u"new0"_s);
    queue.Append(u"http://h/new1"_s, u"new1"_s, TSizeKind::skNormal);
    // HoldEntry gives new0 back, and it is handed out again ahead of new1, which was queued after
    // it.
    QVERIFY(queue.HoldEntry(entry.Id));
    QStringList order;
    while (queue.TakeOldestWaiting(entry))
        order << entry.FileName;
    QCOMPARE(order, (QStringList{u"new0"_s, u"new1"_s, u"old0"_s, u"old1"_s, u"old2"_s}));
    QCOMPARE(queue.CountWaiting(), 0);
    // All five are fetching and none waits, so the old entries were reached once no new one was
    // left.
    QCOMPARE(queue.CountFetching(), 5);
}

// A host given up holds its waiting entries and those given back or queued later; they stay
// unfinished (kept for the next run) and a retry hands them out again.
void tst_DownloadQueue::givenUpHostKeepsItsEntries()
{
    DownloadQueue queue;
    // The first two entries are on host "down" port 81, the third on another host.
    queue.Append(u"http://down:81/a"_s, u"a"_s, TSizeKind::skNormal);
    queue.Append(u"http://down:81/b"_s, u"b"_s, TSizeKind::skNormal);
    queue.Append(u"http://up/c"_s, u"c"_s, TSizeKind::skNormal);
    TDownloadInfo first;
    QVERIFY(queue.TakeOldestWaiting(first));
    // The host is matched without regard to case, from any address on it. The 1 returned is b, the
    // only waiting entry on it, since a is already fetching.
    QCOMPARE(queue.GiveUpHost(u"http://DOWN:81/day.html"_s), 1);
    QVERIFY(queue.HostGivenUp(first.Url));
    // The port is part of the host, so "down" without port 81 is not given up.
    QVERIFY(!queue.HostGivenUp(u"http://down/a"_s));
    QVERIFY(queue.HoldEntry(first.Id));
    queue.Append(u"http://down:81/d"_s, u"d"_s, TSizeKind::skNormal);
    // a (given back) and d (queued later) are held too, so only c is active.
    QCOMPARE(queue.CountActive(), 1);
    TDownloadInfo entry;
    QVERIFY(queue.TakeOldestWaiting(entry));
    QCOMPARE(entry.FileName, u"c"_s);
    QVERIFY(!queue.TakeOldestWaiting(entry));
    QVERIFY(queue.RemoveEntry(entry.Id));
    QCOMPARE(queue.CountActive(), 0);
    // a, b and d stay unfinished, and d is saved without a runs field.
    QCOMPARE(queue.CountUnfinished(), 3);
    QVERIFY(QueueFileText(queue).contains("http://down:81/d|d|0|\r\n"));
    queue.RetryFailed();
    // RetryFailed also releases the held entries, putting all three back to waiting.
    QCOMPARE(queue.CountWaiting(), 3);
}

// A QCoreApplication is created without a GUI. QueueKeeper's deferred writes and the QTRY checks
// depend on its event loop.
QTEST_GUILESS_MAIN(tst_DownloadQueue)
#include "tst_downloadqueue.moc"
