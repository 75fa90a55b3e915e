// Measures the downloads; not a test, run by hand:
//   bench_download fetch HOST:PORT DAYS     the photos of DAYS days (two files each) from a
//                                           running pod-samplepub, five workers, the queue kept
//                                           on disk and each file recorded as in the program;
//                                           prints the time
//   bench_download urls HOST:PORT DAYS DIR  a curl config fetching the same files into DIR
//                                           (curl --parallel --parallel-max 5 -K FILE)
//   bench_download refresh ENTRIES          the window's status refresh with ENTRIES entries
// The working folder of "fetch" is a new temporary folder.
#include "app/PodApplication.h"
#include "app/TfmMain.h"
#include "base/ArchiveCalendar.h"
#include "base/PhotoUrls.h"
#include "desktop/PodTray.h"
#include "download/DownloadEngine.h"
#include "download/DownloadQueue.h"
#include "download/FixityRecorder.h"
#include "download/QueueFile.h"
#include "download/QueueKeeper.h"
#include "download/TManageThread.h"
#include "get/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "samplepub/SamplePublisher.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "widgets/PodStatusBar.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QList<QString> photoNames(int days)
{
    QList<QString> names;
    for (int i = 0; i < days; ++i)
        names.append(SamplePublisher::dayFor(ArchiveResumeDay.addDays(i)).photoFileName);
    return names;
}

int runFetch(const QString& host, int days)
{
    WorkingFolderFixture folder;
    DownloadQueue queue;
    TManageThread manager(queue, host);
    manager.BaseFolder = QDir::currentPath() + u'/';
    // As in the program: every file kept is recorded (size and SHA-256) in the store.
    const auto recorder = std::make_shared<FixityRecorder>(QDir::current().filePath(u"pod.mdb"_s));
    manager.SetFixityRecorder(recorder);
    QueueKeeper keeper(queue, QueueFileName);
    QEventLoop loop;
    // As in the window: every report refreshes, and the keeper follows the queue.
    QObject::connect(&manager, &TManageThread::StatusChanged, &loop, [&](quint8) {
        keeper.Changed();
        if (queue.CountActive() == 0)
            loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    for (const QString& name : photoNames(days))
        manager.EnqueueDownload(name);
    keeper.Changed();
    manager.start();
    loop.exec();
    recorder->Flush();
    const qint64 ms = clock.elapsed();
    keeper.WriteNow();
    const int left = queue.Count();
    std::printf("pod workers: %d files in %.2f s, %d not fetched\n", 2 * days, ms / 1000.0, left);
    return left == 0 ? 0 : 1;
}

int runUrls(const QString& host, int days, const QString& dir)
{
    for (const QString& name : photoNames(days)) {
        for (const auto& [base, sub] : {std::pair{NormalPhotoUrlBase(host), u"normal/"_s},
                                        std::pair{LargePhotoUrlBase(host), u"lg_wallpaper/"_s}}) {
            std::printf("url = \"%s\"\noutput = \"%s\"\n", qPrintable(base + name),
                        qPrintable(dir + u'/' + sub + name));
        }
    }
    return 0;
}

int runRefresh(int entries)
{
    WorkingFolderFixture folder;
    SamplePublisher publisher(ArchiveResumeDay.addDays(entries / 2 + 1));
    publisher.setDelayMs(100); // a few entries change between two refreshes
    if (!publisher.start())
        return 2;
    PodOptions options;
    options.publisherHost = publisher.hostPort();
    WindowFixture fixture(options); // every question is answered Yes
    TfmMain& window = fixture.window();
    if (!fixture.start())
        return 2;
    window.show();
    QElapsedTimer clock;
    clock.start();
    for (const QString& name : photoNames(entries / 2))
        window.downloads().EnqueuePhoto(name);
    const qint64 queueMs = clock.elapsed();
    clock.restart();
    window.downloads().UpdateStatus();
    const qint64 firstFill = clock.nsecsElapsed();
    QList<qint64> times;
    for (int i = 0; i < 300; ++i) {
        QThread::msleep(30);
        clock.restart();
        window.downloads().UpdateStatus();
        times.append(clock.nsecsElapsed());
        QCoreApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    const auto ms = [](qint64 ns) { return ns / 1e6; };
    std::printf("refresh with %d entries: queueing %lld ms, first fill %.2f ms, then median "
                "%.3f ms, p90 %.3f ms, max %.3f ms (%lld refreshes)\n",
                entries, queueMs, ms(firstFill), ms(times[times.size() / 2]),
                ms(times[times.size() * 9 / 10]), ms(times.constLast()), qint64(times.size()));

    DownloadQueue copy;
    for (const TDownloadInfo& e : window.downloads().DownloadEntries())
        copy.Append(e.Url, e.FileName, e.SizeKind);
    clock.restart();
    KeepQueueFile(copy, QueueFileName);
    std::printf("saved queue with %d entries written in %.2f ms\n", copy.Count(),
                ms(clock.nsecsElapsed()));
    window.FormClose();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    const QString mode = args.value(0);
    if (mode == "fetch"_L1 && args.size() == 3) {
        QCoreApplication app(argc, argv);
        return runFetch(args[1], args[2].toInt());
    }
    if (mode == "urls"_L1 && args.size() == 4)
        return runUrls(args[1], args[2].toInt(), args[3]);
    if (mode == "refresh"_L1 && args.size() == 2) {
        PodApplication::PrepareBrowser();
        PodApplication app(argc, argv);
        return runRefresh(args[1].toInt());
    }
    std::fprintf(stderr, "usage: bench_download fetch HOST:PORT DAYS | urls HOST:PORT DAYS DIR | "
                         "refresh ENTRIES\n");
    return 2;
}
