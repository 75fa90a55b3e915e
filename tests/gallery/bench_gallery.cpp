// Measures the gallery and the search over a large collection. Not a test; run by hand through
// scripts/bench-gallery.sh, or:
//   bench_gallery fill FOLDER DAYS   a working folder with DAYS recorded days; the photos are
//                                    hard links to a hundred distinct JPEG files
//   bench_gallery gallery FOLDER     the first screen of thumbnails, a scroll from top to bottom
//                                    (the longest gap between event-loop turns), coming back to
//                                    the tab from the middle, a day recorded while it is open
//                                    (two days are added to the folder), memory
//   bench_gallery search FOLDER      a full-text search that every day matches
#include "app/PodApplication.h"
#include "base/WorkingFolder.h"
#include "gallery/GalleryModel.h"
#include "gallery/GalleryTab.h"
#include "gallery/Thumbnailer.h"
#include "search/DaySearch.h"
#include "search/SearchResultModel.h"
#include "search/SearchTab.h"
#include "store/ArchiveDays.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"
#include "support/ContextFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString memoryLine()
{
    QFile status(u"/proc/self/status"_s);
    QString rss, peak;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = QString::fromLatin1(line.mid(6).trimmed());
            if (line.startsWith("VmHWM:"))
                peak = QString::fromLatin1(line.mid(6).trimmed());
        }
    }
    return u"resident %1, peak %2"_s.arg(rss, peak);
}

int fill(const QString& folder, int count)
{
    CreateWorkingFolder(folder);
    QDir::setCurrent(folder);
    const QString photos = u"pod/pictures/normal/"_s;
    QDir().mkpath(u"pod/pictures/shared"_s);
    for (int k = 0; k < 100; ++k) {
        QImage image(1024, 768, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 1024, 768);
        gradient.setColorAt(0, QColor::fromHsv((k * 37) % 360, 160, 220));
        gradient.setColorAt(1, QColor::fromHsv((k * 37 + 120) % 360, 200, 90));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::white);
        painter.setFont(QFont(u"DejaVu Sans"_s, 120));
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(k));
        painter.end();
        image.save(u"pod/pictures/shared/%1.jpg"_s.arg(k), "JPG", 85);
    }
    StoreConnection connection;
    connection.open();
    connection.database().transaction();
    QDate day = FirstArchiveDay;
    for (int n = 0; n < count; ++n) {
        const QString photo = day.toString(u"yyyyMMdd"_s) + u"_photo.jpg"_s;
        DayTexts texts;
        texts.Title = EncodeFieldText(u"Day %1: a view of the harbour"_s.arg(n));
        texts.Where = EncodeFieldText(u"Harbour <i>north</i>"_s);
        texts.When = EncodeFieldText(u"Morning"_s);
        texts.Who = EncodeFieldText(u"Photographer %1"_s.arg(n % 50));
        texts.Disc = EncodeFieldText(
            u"Boats leave the harbour &amp; the <a href=\"x.html\">old town</a> wakes up.\n"
            "A second line of description."_s);
        texts.Related = EncodeFieldText(u"See also the harbour at night."_s);
        texts.Photo = photo;
        InsertDay(connection, texts, day);
        const QString shared =
            QDir::current().absoluteFilePath(u"pod/pictures/shared/%1.jpg"_s.arg(n % 100));
        ::link(QFile::encodeName(shared).constData(),
               QFile::encodeName(photos + photo).constData());
        day = day == FirstArchiveDay ? ArchiveResumeDay : day.addDays(1);
    }
    connection.database().commit();
    std::printf("%d days recorded in %s\n", count, qPrintable(folder));
    return 0;
}

bool firstScreenShown(QListView* view)
{
    const QRect area = view->viewport()->rect();
    bool any = false;
    for (int y = 8; y < area.height(); y += 40) {
        for (int x = 8; x < area.width(); x += 40) {
            const QModelIndex index = view->indexAt(QPoint(x, y));
            if (!index.isValid() || index.data(GalleryModel::IsHeadingRole).toBool())
                continue;
            any = true;
            if (index.data(GalleryModel::StateRole).toInt() == int(GalleryModel::ThumbState::Waiting))
                return false;
        }
    }
    return any;
}

// The first day at the top of the screen.
QDate topDay(QListView* view)
{
    for (int y = 1; y < view->viewport()->height(); y += 8) {
        const QModelIndex index = view->indexAt(QPoint(12, y));
        if (index.isValid() && !index.data(GalleryModel::IsHeadingRole).toBool())
            return index.data(GalleryModel::DayRole).toDate();
    }
    return {};
}

// The longest gap between turns of the event loop since the last reset, in wall-clock time and
// in the main thread's own processor time: on a busy machine the first also holds the time
// the thread waited for a core, the second only the work that held the loop.
class Heartbeat
{
public:
    // A beat at every turn; a search's is every few milliseconds, which leaves the processor to
    // the search's thread.
    explicit Heartbeat(int intervalMs = 0)
    {
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
        reset();
        m_timer.start();
    }
    void reset()
    {
        m_longest = m_longestCpu = 0;
        m_over = m_turns = 0;
        m_beat.restart();
        m_cpu = threadCpu();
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
    static qint64 threadCpu()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    void beat()
    {
        const qint64 gap = m_beat.nsecsElapsed();
        const qint64 cpu = threadCpu();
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

// The whole collection laid out and the bar at its end.
bool atTheBottom(QListView* view)
{
    QScrollBar* bar = view->verticalScrollBar();
    const QAbstractItemModel* model = view->model();
    return bar->value() >= bar->maximum() && model->rowCount() > 0 &&
           view->visualRect(model->index(model->rowCount() - 1, 0)).isValid();
}

int gallery(const QString& folder)
{
    QDir::setCurrent(folder);
    ContextFixture fixture;
    GalleryTab tab(fixture.context);
    tab.resize(1000, 700);
    QElapsedTimer clock;
    clock.start();
    Heartbeat heartbeat;
    tab.show();
    tab.tsGalleryShow();
    if (!QTest::qWaitFor([&] { return firstScreenShown(tab.lvGallery); }, 60000))
        std::printf("first screen not shown within 60 s\n");
    std::printf("first screen of thumbnails: %lld ms (%d items); %s\n", clock.elapsed(),
                tab.Model->rowCount(), qPrintable(heartbeat.text()));

    // The newest days come first, then all of them.
    if (!QTest::qWaitFor([&] { return tab.Model->isLoaded(); }, 600000))
        std::printf("the days were not all read within 10 minutes\n");
    std::printf("every day read and shown: %lld ms (%d items)\n", clock.elapsed(),
                tab.Model->rowCount());

    // The scroll steps run every 16 ms, a third of a screen each.
    QScrollBar* bar = tab.lvGallery->verticalScrollBar();
    QTimer scroller;
    scroller.setInterval(16);
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        if (bar->value() < bar->maximum())
            bar->setValue(bar->value() + tab.lvGallery->viewport()->height() / 3);
    });
    clock.restart();
    heartbeat.reset();
    scroller.start();
    if (!QTest::qWaitFor([&] { return atTheBottom(tab.lvGallery); }, 900000))
        std::printf("scroll did not reach the bottom\n");
    scroller.stop();
    std::printf("scrolled to the bottom (%d px) in %lld ms; %s\n", bar->maximum(), clock.elapsed(),
                qPrintable(heartbeat.text()));

    // Away to another tab and back, from the middle of the collection.
    bar->setValue(bar->maximum() / 2);
    QTest::qWait(200);
    const QDate placed = topDay(tab.lvGallery);
    tab.hide();
    QTest::qWait(100);
    QSignalSpy refreshed(tab.Model, &GalleryModel::loaded);
    heartbeat.reset();
    clock.restart();
    tab.show();
    tab.tsGalleryShow();
    const qint64 showCall = clock.elapsed();
    refreshed.wait(60000);
    QTest::qWait(200);
    std::printf("back to the tab: show %lld ms, days compared in the background in %lld ms; "
                "%s; place %s (%s, then %s)\n",
                showCall, clock.elapsed() - 200, qPrintable(heartbeat.text()),
                topDay(tab.lvGallery) == placed ? "kept" : "LOST",
                qPrintable(placed.toString(Qt::ISODate)),
                qPrintable(topDay(tab.lvGallery).toString(Qt::ISODate)));

    // A new day recorded while the gallery is open, away from the top and at the top.
    for (const bool atTop : {false, true}) {
        if (atTop)
            bar->setValue(0);
        QTest::qWait(200);
        const QDate before = topDay(tab.lvGallery);
        const QDate newest = tab.Model->index(1).data(GalleryModel::DayRole).toDate();
        const QDate added = newest.addDays(1);
        {
            StoreConnection connection;
            connection.open();
            DayTexts texts;
            texts.Title = EncodeFieldText(u"A new day"_s);
            texts.Photo = newest.toString(u"yyyyMMdd"_s) + u"_photo.jpg"_s;
            InsertDay(connection, texts, added);
        }
        heartbeat.reset();
        clock.restart();
        tab.dayRecorded(added);
        const qint64 call = clock.elapsed();
        QTest::qWait(300);
        const QDate after = topDay(tab.lvGallery);
        std::printf("new day %s %s: inserted in %lld ms, %s; row %d; %s\n",
                    qPrintable(added.toString(Qt::ISODate)),
                    atTop ? "at the top" : "below the screen", call, qPrintable(heartbeat.text()),
                    tab.Model->rowOfDay(added),
                    atTop ? (after == added ? "shown at the top" : "NOT SHOWN")
                          : (after == before ? "place kept" : "place LOST"));
    }
    std::printf("memory: %s\n", qPrintable(memoryLine()));
    return 0;
}

int search(const QString& folder)
{
    QDir::setCurrent(folder);
    ContextFixture fixture;
    SearchTab tab(fixture.context);
    tab.resize(1000, 700);
    tab.show();
    tab.tsSearchShow();
    QTest::qWait(100);
    for (const QString& text : {u"harbour"_s, u"a"_s, u"krakow"_s, u"no such text"_s}) {
        {
            QElapsedTimer query;
            query.start();
            StoreConnection connection;
            connection.open();
            const qsizetype found = FindDays(connection, SearchKind::FullText, text).size();
            std::printf("  the query alone: %lld days in %lld ms\n", qint64(found),
                        query.elapsed());
        }
        QElapsedTimer clock;
        clock.start();
        Heartbeat heartbeat(4);
        tab.SearchAndFill(SearchKind::FullText, text);
        const qint64 filled = clock.elapsed();
        tab.sgResult->viewport()->repaint();
        std::printf("full-text search \"%s\": %d days in the grid in %lld ms (%lld ms with the "
                    "first paint); while it ran: %s\n",
                    qPrintable(text), tab.ResultModel->rowCount(), filled, clock.elapsed(),
                    qPrintable(heartbeat.text()));
    }
    std::printf("memory: %s\n", qPrintable(memoryLine()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    PodApplication::PrepareBrowser();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    const QString folder = QDir(args.value(2)).absolutePath();
    if (mode == u"fill"_s && args.size() == 4)
        return fill(folder, args.value(3).toInt());
    if (mode == u"gallery"_s && args.size() == 3)
        return gallery(folder);
    if (mode == u"search"_s && args.size() == 3)
        return search(folder);
    std::fprintf(stderr,
                 "usage: bench_gallery fill FOLDER DAYS | gallery FOLDER | search FOLDER\n");
    return 2;
}
