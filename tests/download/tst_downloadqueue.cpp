#include "download/DownloadQueue.h"
#include "download/DownloadStatus.h"
#include "download/QueueFile.h"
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

const QString NormalBase = u"http://pub.test/pod/pictures/normal/"_s;
const QString LargeBase = u"http://pub.test/pod/pictures/lg_wallpaper/"_s;

// The queue as the plain rules describe it: hand-out scans from the start every time.
struct ReferenceQueue
{
    QList<TDownloadInfo> entries;

    void append(const QString& url, const QString& name, quint8 kind)
    {
        TDownloadInfo e;
        e.Id = entries.isEmpty() ? 1 : quint16(entries.constLast().Id + 1);
        e.Url = url;
        e.FileName = name;
        e.SizeKind = kind;
        entries.append(e);
    }
    bool take(TDownloadInfo& out)
    {
        for (TDownloadInfo& e : entries) {
            if (e.State == dsWaiting) {
                e.State = dsFetching;
                out = e;
                return true;
            }
        }
        return false;
    }
    int find(quint16 id) const
    {
        for (int i = 0; i < entries.size(); ++i) {
            if (entries.at(i).Id == id)
                return i;
        }
        return -1;
    }
};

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
    return t;
}

} // namespace

class tst_DownloadQueue : public QObject
{
    Q_OBJECT
private slots:
    void enqueueNumbersAndOrders();
    void numberingRestartsWhenEmptied();
    void handOutMatchesPlainScan();
    void numbersPastTheLastOne();
    void listModelFollowsQueue();
    void workerPanel_data();
    void workerPanel();
    void splitField_data();
    void splitField();
    void saveThenLoad();
    void unreadableLinesKeptAside();
    void missingOrEmptyQueueFile();
    void fileTimes_data();
    void fileTimes();
};

void tst_DownloadQueue::enqueueNumbersAndOrders()
{
    DownloadQueue q;
    QCOMPARE(q.LastId(), quint16(0));
    q.EnqueueDownload(u"a.jpg"_s, NormalBase, LargeBase);
    q.EnqueueDownload(u"a.jpg"_s, NormalBase, LargeBase); // the same name again: two more
    const QList<TDownloadInfo> e = q.Entries();
    QCOMPARE(e.size(), 4);
    QCOMPARE(e[0].Id, quint16(1));
    QCOMPARE(e[0].Url, NormalBase + u"a.jpg"_s);
    QCOMPARE(e[0].SizeKind, quint8(skNormal));
    QCOMPARE(e[1].Id, quint16(2));
    QCOMPARE(e[1].Url, LargeBase + u"a.jpg"_s);
    QCOMPARE(e[1].SizeKind, quint8(skLarge));
    QCOMPARE(e[3].Id, quint16(4));
    QCOMPARE(q.CountWaiting(), 4);
    QCOMPARE(q.LastId(), quint16(4));

    TDownloadInfo got;
    QVERIFY(q.TakeOldestWaiting(got));
    QCOMPARE(got.Id, quint16(1));
    QVERIFY(q.MarkEntry(1, true));
    QVERIFY(q.TakeOldestWaiting(got));
    QVERIFY(q.MarkEntry(2, false));
    QVERIFY(!q.MarkEntry(99, false));
    QVERIFY(!q.RemoveEntry(99));
    QCOMPARE(q.CountWaiting(), 2);
    QCOMPARE(q.CountUnfinished(), 3); // failed counts, substituted does not
}

void tst_DownloadQueue::numberingRestartsWhenEmptied()
{
    DownloadQueue q;
    for (int i = 0; i < 4; ++i)
        q.EnqueueDownload(u"d%1.jpg"_s.arg(i), NormalBase, LargeBase);
    q.Append(u"x"_s, u"x"_s, 0);
    QCOMPARE(q.LastId(), quint16(9));
    TDownloadInfo got;
    while (q.TakeOldestWaiting(got))
        QVERIFY(q.RemoveEntry(got.Id));
    QCOMPARE(q.Count(), 0);
    QCOMPARE(q.LastId(), quint16(0));
    q.EnqueueDownload(u"n.jpg"_s, NormalBase, LargeBase);
    QCOMPARE(q.Entries().at(0).Id, quint16(1));
    QCOMPARE(q.Entries().at(1).Id, quint16(2));
    QVERIFY(q.TakeOldestWaiting(got));
    QCOMPARE(got.Id, quint16(1));
}

// The hand-out keeps its place in the queue instead of scanning from the start; whatever
// mix of queueing, hand-outs and reports comes, it must give what a scan from the start gives.
void tst_DownloadQueue::handOutMatchesPlainScan()
{
    DownloadQueue q;
    ReferenceQueue ref;
    QRandomGenerator rng(20260313);
    QList<quint16> fetching;
    for (int step = 0; step < 4000; ++step) {
        const int op = int(rng.bounded(10));
        if (op < 3) {
            const QString name = u"p%1.jpg"_s.arg(step);
            q.EnqueueDownload(name, NormalBase, LargeBase);
            ref.append(NormalBase + name, name, skNormal);
            ref.append(LargeBase + name, name, skLarge);
        } else if (op < 6) {
            TDownloadInfo a;
            TDownloadInfo b;
            const bool gotA = q.TakeOldestWaiting(a);
            QCOMPARE(gotA, ref.take(b));
            if (gotA) {
                QCOMPARE(a.Id, b.Id);
                fetching.append(a.Id);
            }
        } else if (!fetching.isEmpty()) {
            const quint16 id = fetching.takeAt(rng.bounded(int(fetching.size())));
            const int i = ref.find(id);
            QVERIFY(i >= 0);
            if (op < 8) {
                QVERIFY(q.RemoveEntry(id));
                ref.entries.removeAt(i);
            } else {
                QVERIFY(q.MarkEntry(id, op == 8));
                ref.entries[i].State = op == 8 ? dsSubstituted : dsFailed;
            }
        }
        QVERIFY2(sameEntries(q.Entries(), ref.entries), qPrintable(u"step %1"_s.arg(step)));
        const auto waiting = std::count_if(ref.entries.cbegin(), ref.entries.cend(),
                                           [](const TDownloadInfo& e) { return e.State == 0; });
        QCOMPARE(q.CountWaiting(), int(waiting));
    }
}

// Numbers are 16 bits: after 65535 comes 0, and entries are still found by their number.
void tst_DownloadQueue::numbersPastTheLastOne()
{
    DownloadQueue q;
    for (int i = 0; i < 65535; ++i)
        q.Append(u"u"_s, u"f"_s, 0);
    QCOMPARE(q.LastId(), quint16(65535));
    for (int id = 65534; id >= 2; --id)
        QVERIFY(q.RemoveEntry(quint16(id)));
    QCOMPARE(q.Append(u"u"_s, u"wrapped0"_s, 0), quint16(0));
    QCOMPARE(q.Append(u"u"_s, u"wrapped1"_s, 0), quint16(1)); // a second entry numbered 1
    QVERIFY(q.RemoveEntry(0));
    QVERIFY(q.MarkEntry(65535, false));
    QVERIFY(q.RemoveEntry(1)); // the first entry numbered 1, the oldest
    const QList<TDownloadInfo> e = q.Entries();
    QCOMPARE(e.size(), 2);
    QCOMPARE(e[0].Id, quint16(65535));
    QCOMPARE(e[0].State, quint8(dsFailed));
    QCOMPARE(e[1].FileName, u"wrapped1"_s);
}

void tst_DownloadQueue::listModelFollowsQueue()
{
    DownloadQueue q;
    QueueListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const DownloadTexts texts = sampleTexts();
    model.SetTexts(texts);
    QRandomGenerator rng(7);
    QList<quint16> fetching;
    for (int step = 0; step < 600; ++step) {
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
            while (q.TakeOldestWaiting(got)) {
            }
            for (const TDownloadInfo& e : q.Entries())
                q.RemoveEntry(e.Id);
            fetching.clear();
            q.EnqueueDownload(u"m%1.jpg"_s.arg(step), NormalBase, LargeBase);
        } else if (!fetching.isEmpty()) {
            const quint16 id = fetching.takeAt(rng.bounded(int(fetching.size())));
            if (op < 9)
                q.RemoveEntry(id);
            else
                q.MarkEntry(id, op == 9);
        }
        if (rng.bounded(3) == 0 || step == 599) {
            QMutexLocker lock(&q.QueueLock);
            model.Sync(q.EntriesLocked());
            const QList<TDownloadInfo>& e = q.EntriesLocked();
            QCOMPARE(model.rowCount(), int(e.size()));
            for (int i = 0; i < e.size(); ++i)
                QCOMPARE(model.data(model.index(i)).toString(),
                         QueueLineText(texts, e[i].State, e[i].Url));
        }
    }
    QCOMPARE(model.data(model.index(0)).toString().section(u" - "_s, 1), q.Entries()[0].Url);
}

void tst_DownloadQueue::workerPanel_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("text");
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
    QTest::newRow("first") << u"u|f|1|"_s << 0 << u"u"_s;
    QTest::newRow("third") << u"u|f|1|"_s << 2 << u"1"_s;
    QTest::newRow("past the last") << u"u|f|1|"_s << 3 << QString();
    QTest::newRow("negative") << u"u|f|1|"_s << -1 << QString();
    QTest::newRow("no final separator") << u"u|f|1"_s << 2 << QString();
    QTest::newRow("no separator") << u"abc"_s << 0 << QString();
    QTest::newRow("empty line") << QString() << 0 << QString();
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
    q.EnqueueDownload(u"20010421_a.jpg"_s, NormalBase, LargeBase);
    q.EnqueueDownload(u"20010422_b.jpg"_s, NormalBase, LargeBase);
    TDownloadInfo got;
    q.TakeOldestWaiting(got); // 1 fetching
    q.TakeOldestWaiting(got); // 2 substituted: not carried over
    q.MarkEntry(2, true);
    q.TakeOldestWaiting(got); // 3 failed
    q.MarkEntry(3, false);
    QVERIFY(WriteQueueFile(q, QueueFileName));
    QCOMPARE(ReadFileBytes(QueueFileName),
             QByteArray("http://pub.test/pod/pictures/normal/20010421_a.jpg|20010421_a.jpg|0|\r\n"
                        "http://pub.test/pod/pictures/normal/20010422_b.jpg|20010422_b.jpg|0|\r\n"
                        "http://pub.test/pod/pictures/lg_wallpaper/20010422_b.jpg|"
                        "20010422_b.jpg|1|\r\n"));

    DownloadQueue loaded;
    loaded.Append(u"already"_s, u"there"_s, 0); // loading numbers on from the last entry
    const QueueFileLoad load = ReadQueueFile(loaded, QueueFileName, RejectedQueueFileName);
    QCOMPARE(load.loaded, 3);
    QCOMPARE(load.rejected, 0);
    QVERIFY(!QFile::exists(QueueFileName));
    QVERIFY(!QFile::exists(RejectedQueueFileName));
    const QList<TDownloadInfo> e = loaded.Entries();
    QCOMPARE(e.size(), 4);
    const QList<TDownloadInfo> before = q.Entries();
    const int kept[3] = {0, 2, 3};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(e[i + 1].Id, quint16(i + 2));
        QCOMPARE(e[i + 1].State, quint8(dsWaiting));
        QCOMPARE(e[i + 1].Url, before[kept[i]].Url);
        QCOMPARE(e[i + 1].FileName, before[kept[i]].FileName);
        QCOMPARE(e[i + 1].SizeKind, before[kept[i]].SizeKind);
    }
}

void tst_DownloadQueue::unreadableLinesKeptAside()
{
    WorkingFolderFixture folder;
    WriteTextFile(RejectedQueueFileName, "earlier|x|\r\n");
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
    QCOMPARE(ReadFileBytes(RejectedQueueFileName),
             QByteArray("earlier|x|\r\n"
                        "\r\n"
                        "http://h/pod/pictures/lg_wallpaper/a.jpg|a.jpg|1\r\n"
                        "http://h/x|x|big|\r\n"));
    const QList<TDownloadInfo> e = q.Entries();
    QCOMPARE(e.size(), 3);
    QCOMPARE(e[0].FileName, u"a.jpg"_s);
    QCOMPARE(e[1].FileName, u"b.jpg"_s);
    QCOMPARE(e[1].SizeKind, quint8(1));
    QCOMPARE(e[2].Url, u"http://h/pod/pictures/normal/c.jpg"_s);
    QCOMPARE(e[2].Id, quint16(3));

    // When the unreadable lines cannot be kept, nothing is lost: the file stays as it was.
    WriteTextFile(QueueFileName, "\r\nhttp://h/d|d.jpg|0|\r\n");
    QVERIFY(QDir().mkdir(u"blocked.bad"_s));
    DownloadQueue q2;
    const QueueFileLoad blocked = ReadQueueFile(q2, QueueFileName, u"blocked.bad"_s);
    QCOMPARE(blocked.loaded, 0);
    QCOMPARE(q2.Count(), 0);
    QCOMPARE(ReadFileBytes(QueueFileName), QByteArray("\r\nhttp://h/d|d.jpg|0|\r\n"));
}

void tst_DownloadQueue::missingOrEmptyQueueFile()
{
    WorkingFolderFixture folder;
    DownloadQueue q;
    QueueFileLoad load = ReadQueueFile(q, QueueFileName, RejectedQueueFileName);
    QVERIFY(!load.found);
    WriteTextFile(QueueFileName, QByteArray());
    load = ReadQueueFile(q, QueueFileName, RejectedQueueFileName);
    QVERIFY(load.found);
    QCOMPARE(q.Count(), 0);
    QVERIFY(!QFile::exists(QueueFileName));
    // A folder that cannot take the file: the write reports it.
    QVERIFY(!WriteQueueFile(q, u"no/such/folder/photo.nqf"_s));
}

void tst_DownloadQueue::fileTimes_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("result");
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
    const auto ms = [](const timespec& t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
    QCOMPARE(ms(st.st_atim), which == 0 ? when.toMSecsSinceEpoch() : before.toMSecsSinceEpoch());
    QCOMPARE(ms(st.st_mtim), which == 1 ? when.toMSecsSinceEpoch() : before.toMSecsSinceEpoch());
    QVERIFY(!SetFileTimeFromDate(u"missing.jpg"_s, 1, when));
    QVERIFY(!SetFileDate(u"photo.jpg"_s, QDateTime()));
}

QTEST_GUILESS_MAIN(tst_DownloadQueue)
#include "tst_downloadqueue.moc"
