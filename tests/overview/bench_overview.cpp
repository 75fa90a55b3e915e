// Measures the Overview tab over a large collection, and takes its pictures. Not a test; run by
// hand through scripts/bench-overview.sh, or:
//   bench_overview fill FOLDER DAYS   a working folder with DAYS recorded days from the archive's
//                                     first day (every 50th day left out, every 97th without
//                                     its normal photo, every 501st with its wallpaper cut);
//                                     the photos are hard links to a hundred JPEG files
//   bench_overview draw FOLDER        the background read, every day drawn into one image,
//                                     the tab's first screen, a scroll from top to bottom and
//                                     tool-tips over the cells (the longest gap between
//                                     event-loop turns)
//   bench_overview shot FOLDER FILE   the real window on the Overview tab, saved as FILE
//                                     (the language follows the locale: LANG=zh_CN.UTF-8)
#include "app/PodApplication.h"
#include "base/PhotoUrls.h"
#include "base/WorkingFolder.h"
#include "overview/CollectionReading.h"
#include "overview/DayMapView.h"
#include "overview/OverviewReader.h"
#include "overview/OverviewTab.h"
#include "store/ArchiveDays.h"
#include "store/FixityStore.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"
#include "support/ContextFixture.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int fill(const QString& folder, int count)
{
    CreateWorkingFolder(folder);
    QDir::setCurrent(folder);
    QDir().mkpath(u"pod/pictures/shared"_s);
    QByteArray cut;
    for (int k = 0; k < 100; ++k) {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((k * 37) % 360, 160, 200));
        image.save(u"pod/pictures/shared/%1.jpg"_s.arg(k), "JPG", 85);
    }
    {
        QFile whole(u"pod/pictures/shared/0.jpg"_s);
        whole.open(QIODevice::ReadOnly);
        cut = whole.readAll();
        cut.chop(cut.size() / 2);
    }
    StoreConnection connection;
    connection.open();
    connection.database().transaction();
    QDate day = FirstArchiveDay;
    for (int n = 0; n < count;
         ++n, day = day == FirstArchiveDay ? ArchiveResumeDay : day.addDays(1)) {
        if (n % 50 == 49)
            continue;
        const QString photo = day.toString(u"yyyyMMdd"_s) + u"_photo.jpg"_s;
        DayTexts texts;
        texts.Title = EncodeFieldText(u"Day %1"_s.arg(n));
        texts.Photo = photo;
        InsertDay(connection, texts, day);
        const QByteArray shared = QFile::encodeName(
            QDir::current().absoluteFilePath(u"pod/pictures/shared/%1.jpg"_s.arg(n % 100)));
        if (n % 97 != 96)
            ::link(shared.constData(), QFile::encodeName(NormalPhotoFolder + photo).constData());
        if (n % 501 == 500) {
            QFile file(LargePhotoFolder + photo);
            file.open(QIODevice::WriteOnly);
            file.write(cut);
        } else {
            ::link(shared.constData(), QFile::encodeName(LargePhotoFolder + photo).constData());
        }
    }
    connection.database().commit();
    // The fixity records the downloads keep, one wallpaper in 733 recorded at another size (a
    // file changed since it was fetched).
    QList<FixityRecord> records;
    const QByteArray sha(64, 'a');
    for (int k = 0; k < 100; ++k) {
        const qint64 size = QFileInfo(u"pod/pictures/shared/%1.jpg"_s.arg(k)).size();
        for (int n = k; n < count; n += 100) {
            const QDate recordedDay = n == 0 ? FirstArchiveDay : ArchiveResumeDay.addDays(n - 1);
            const QString photo = recordedDay.toString(u"yyyyMMdd"_s) + u"_photo.jpg"_s;
            for (const PhotoSize which : {PhotoSize::Normal, PhotoSize::Large}) {
                FixityRecord record;
                record.size = which;
                record.name = photo;
                record.bytes = size + (which == PhotoSize::Large && n % 733 == 732 ? 1 : 0);
                record.sha256 = sha;
                record.kept = QDateTime::currentDateTimeUtc();
                records << record;
            }
        }
    }
    RecordFixities(connection, records);
    std::printf("%d days in %s, the last %s\n", count, qPrintable(folder),
                qPrintable(day.toString(Qt::ISODate)));
    return 0;
}

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The longest gap between turns of the event loop since the last reset, in wall-clock time
// and in the main thread's own processor time: on a busy machine the first also holds the time
// the thread waited for a core, the second only the work that held the loop.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
        reset();
        m_timer.start();
    }
    void reset()
    {
        m_longest = m_longestCpu = 0;
        m_over = m_turns = 0;
        m_beat.restart();
        m_cpu = threadCpuNs();
    }
    QString text()
    {
        beat();
        return u"longest gap %1 ms (%2 ms of processor time), %3 of %4 turns over 16 ms"_s
            .arg(m_longest / 1e6, 0, 'f', 1)
            .arg(m_longestCpu / 1e6, 0, 'f', 1)
            .arg(m_over)
            .arg(m_turns);
    }

private:
    void beat()
    {
        const qint64 gap = m_beat.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        m_longest = qMax(m_longest, gap);
        m_longestCpu = qMax(m_longestCpu, cpu - m_cpu);
        m_over += gap > 16000000;
        ++m_turns;
        m_beat.restart();
        m_cpu = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_beat;
    qint64 m_cpu = 0;
    qint64 m_longest = 0;
    qint64 m_longestCpu = 0;
    int m_over = 0;
    int m_turns = 0;
};

int draw(const QString& folder)
{
    QDir::setCurrent(folder);
    ContextFixture fixture;

    // The loop alone for 15 s, for comparison: on a shared virtual machine a turn may be held
    // by the host, which counts as the thread's processor time too.
    Heartbeat heartbeat;
    if (qEnvironmentVariableIsSet("POD_BENCH_IDLE")) {
        QTest::qWait(15000);
        std::printf("15 s of nothing; window: %s\n", qPrintable(heartbeat.text()));
    }

    // The read in the background, with the window's loop going on meanwhile.
    OverviewReader reader;
    QSignalSpy ready(&reader, &OverviewReader::ready);
    QElapsedTimer clock;
    clock.start();
    reader.read(u"pod.mdb"_s, QDir::currentPath());
    if (!ready.wait(600000)) {
        std::printf("the read did not end\n");
        return 1;
    }
    const auto overview = ready.at(0).at(0).value<CollectionOverview>();
    std::printf("read in the background: %lld ms (its own clock %lld ms), years %d to %d; "
                "window: %s\n",
                clock.elapsed(), ready.at(0).at(1).toLongLong(), overview.firstYear(),
                overview.lastYear(), qPrintable(heartbeat.text()));
    int days = 0;
    for (int count : overview.totals())
        days += count;
    {
        // The read's two parts on this thread, in wall-clock and processor time.
        const std::atomic<bool> never(false);
        QElapsedTimer part;
        part.start();
        qint64 cpu = threadCpuNs();
        const QList<DayFixity> rows = ReadDayFixity(u"pod.mdb"_s);
        const qint64 storeMs = part.restart();
        const qint64 storeCpu = threadCpuNs() - cpu;
        cpu = threadCpuNs();
        const QList<RecordedDay> looked = LookAtRecordedDays(rows, QDir::currentPath(), never);
        const qint64 filesMs = part.restart();
        const qint64 filesCpu = threadCpuNs() - cpu;
        const CollectionOverview again(looked, QDate::currentDate());
        std::printf("the read's parts: %lld rows from the store %lld ms (%lld ms of processor "
                    "time), their %lld photo files looked at %lld ms (%lld ms), the states "
                    "counted %lld ms\n",
                    qint64(rows.size()), storeMs, storeCpu / 1000000, qint64(rows.size()) * 2,
                    filesMs, filesCpu / 1000000, part.elapsed());
    }

    // What holds the window while the store is read on another thread, and while the files
    // are looked at.
    if (qEnvironmentVariableIsSet("POD_BENCH_PARTS")) {
        QList<DayFixity> rows;
        heartbeat.reset();
        std::atomic<bool> done(false);
        std::thread reading([&] {
            rows = ReadDayFixity(u"pod.mdb"_s);
            done = true;
        });
        (void)QTest::qWaitFor([&] { return done.load(); }, 600000);
        reading.join();
        std::printf("the store read on a thread; window: %s\n", qPrintable(heartbeat.text()));
        heartbeat.reset();
        done = false;
        std::thread looking([&] {
            const std::atomic<bool> never(false);
            LookAtRecordedDays(rows, QDir::currentPath(), never);
            done = true;
        });
        (void)QTest::qWaitFor([&] { return done.load(); }, 600000);
        looking.join();
        std::printf("the files looked at on a thread; window: %s\n", qPrintable(heartbeat.text()));
    }

    // Every day drawn into one image, five times; the fastest and the slowest.
    DayMapView view;
    view.resize(1200, 700);
    view.setOverview(overview);
    const int years = overview.lastYear() - overview.firstYear() + 1;
    QImage image(1200, years * view.rowPitch() + 8, QImage::Format_RGB32);
    QList<double> times;
    for (int round = 0; round < 5; ++round) {
        image.fill(Qt::white);
        QPainter painter(&image);
        QElapsedTimer drawClock;
        drawClock.start();
        view.paintYears(painter, overview.firstYear(), overview.lastYear(), 0);
        times << drawClock.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    std::printf("every day drawn (%d days, %d years, %dx%d): %.1f to %.1f ms (median %.1f)\n", days,
                years, image.width(), image.height(), times.first(), times.last(), times.at(2));

    // The tab: its first screen once the overview has come.
    OverviewTab tab(fixture.context);
    tab.resize(1000, 700);
    tab.show();
    if (!QTest::qWaitForWindowExposed(&tab))
        std::printf("the tab was not shown\n");
    QSignalSpy shown(&tab, &OverviewTab::overviewShown);
    heartbeat.reset();
    clock.restart();
    tab.tsOverviewShow();
    shown.wait(600000);
    const qint64 readMs = clock.elapsed();
    clock.restart();
    tab.gdDays->viewport()->repaint();
    std::printf("tab: overview read %lld ms, first screen drawn %lld ms; window: %s\n", readMs,
                clock.elapsed(), qPrintable(heartbeat.text()));

    // The window's own share of showing an overview: a fresh grid given it and drawn.
    {
        DayMapView fresh;
        fresh.resize(1000, 560);
        fresh.show();
        (void)QTest::qWaitForWindowExposed(&fresh);
        const qint64 cpu = threadCpuNs();
        fresh.setOverview(tab.overview());
        fresh.viewport()->repaint();
        std::printf("a fresh grid given the overview and drawn: %.1f ms of processor time\n",
                    (threadCpuNs() - cpu) / 1e6);
    }

    // Shown again: the overview read afresh while the former one stays in view.
    heartbeat.reset();
    clock.restart();
    tab.tsOverviewShow();
    shown.wait(600000);
    std::printf("tab shown again: overview read %lld ms; window: %s\n", clock.elapsed(),
                qPrintable(heartbeat.text()));

    // A scroll from top to bottom, a third of a screen every 16 ms.
    QScrollBar* bar = tab.gdDays->verticalScrollBar();
    bar->setValue(0);
    QTimer scroller;
    scroller.setInterval(16);
    QObject::connect(&scroller, &QTimer::timeout,
                     [&] { bar->setValue(bar->value() + tab.gdDays->viewport()->height() / 3); });
    heartbeat.reset();
    clock.restart();
    scroller.start();
    if (!QTest::qWaitFor([&] { return bar->value() >= bar->maximum(); }, 600000))
        std::printf("the scroll did not reach the bottom\n");
    scroller.stop();
    QTest::qWait(50);
    std::printf("scrolled to the bottom (%d px) in %lld ms; %s\n", bar->maximum(), clock.elapsed(),
                qPrintable(heartbeat.text()));

    // Tool-tips over the cells of the screen.
    QWidget* viewport = tab.gdDays->viewport();
    double longest = 0;
    double first = -1;
    int tips = 0;
    for (int y = 30; y < viewport->height(); y += 23) {
        for (int x = 50; x < viewport->width(); x += 37) {
            QHelpEvent help(QEvent::ToolTip, QPoint(x, y), viewport->mapToGlobal(QPoint(x, y)));
            const qint64 cpu = threadCpuNs();
            QApplication::sendEvent(viewport, &help);
            const double ms = (threadCpuNs() - cpu) / 1e6;
            if (first < 0)
                first = ms; // the tool-tip's window made once
            else
                longest = std::max(longest, ms);
            ++tips;
        }
    }
    std::printf(
        "%d tool-tips (processor time): the first %.2f ms, the longest of the others %.2f ms\n",
        tips, first, longest);
    return 0;
}

int shot(const QString& folder, const QString& file)
{
    QDir::setCurrent(folder);
    WindowFixture window;
    if (!window.start())
        return 1;
    TfmMain& w = window.window();
    w.resize(1000, 700);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        std::printf("the window was not shown\n");
    QSignalSpy shown(w.tsOverview, &OverviewTab::overviewShown);
    w.pcMain->setCurrentWidget(w.tsOverview);
    shown.wait(600000);
    // The focus on a day whose photo is missing, its tool-tip shown.
    w.tsOverview->gdDays->setFocus();
    QDate missing;
    for (QDate day(2003, 1, 1); day.year() < 2026 && !missing.isValid(); day = day.addDays(1))
        if (w.tsOverview->overview().state(day) == OverviewState::PhotoMissing)
            missing = day;
    w.tsOverview->gdDays->setFocusDay(missing);
    QTest::qWait(300);
    QWidget* viewport = w.tsOverview->gdDays->viewport();
    const QPoint at = w.tsOverview->gdDays->cellRect(missing).center();
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    QTest::qWait(500);
    // The whole screen, so that the tool-tip is in the picture.
    QScreen* screen = w.screen();
    const QPixmap picture = screen->grabWindow(0).copy(w.frameGeometry());
    const bool saved = (picture.isNull() ? w.grab() : picture).save(file);
    std::printf("%s %s\n", saved ? "saved" : "NOT SAVED", qPrintable(file));
    return saved ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == u"fill"_s)
        return fill(args.at(2), args.at(3).toInt());
    if (args.size() >= 3 && args.at(1) == u"draw"_s)
        return draw(args.at(2));
    if (args.size() >= 4 && args.at(1) == u"shot"_s)
        return shot(args.at(2), args.at(3));
    std::fprintf(stderr,
                 "usage: bench_overview fill FOLDER DAYS | draw FOLDER | shot FOLDER FILE\n");
    return 2;
}
