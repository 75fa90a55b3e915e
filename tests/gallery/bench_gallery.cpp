// Measures the gallery and the search over a large collection. Not a test; run by hand through
// scripts/bench-gallery.sh, or:
//   bench_gallery fill FOLDER DAYS   a working folder with DAYS recorded days; the photos are
//                                    hard links to a hundred distinct JPEG files
//   bench_gallery gallery FOLDER     the first screen of thumbnails, then a scroll from top to
//                                    bottom (the longest gap between event-loop turns), memory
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
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdio>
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

int gallery(const QString& folder)
{
    QDir::setCurrent(folder);
    ContextFixture fixture;
    GalleryTab tab(fixture.context);
    tab.resize(1000, 700);
    QElapsedTimer clock;
    clock.start();
    tab.show();
    tab.tsGalleryShow();
    if (!QTest::qWaitFor([&] { return firstScreenShown(tab.lvGallery); }, 60000))
        std::printf("first screen not shown within 60 s\n");
    std::printf("first screen of thumbnails: %lld ms (%d items)\n", clock.elapsed(),
                tab.Model->rowCount());

    // The heartbeat runs at every turn of the event loop; the scroll steps run every 16 ms.
    QElapsedTimer beat;
    beat.start();
    qint64 longest = 0;
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longest = qMax(longest, beat.nsecsElapsed());
        beat.restart();
    });
    QScrollBar* bar = tab.lvGallery->verticalScrollBar();
    QTimer scroller;
    scroller.setInterval(16);
    bool done = false;
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        if (bar->value() >= bar->maximum()) {
            done = true;
            return;
        }
        bar->setValue(bar->value() + tab.lvGallery->viewport()->height() / 3);
    });
    clock.restart();
    heartbeat.start();
    scroller.start();
    if (!QTest::qWaitFor([&] { return done; }, 600000))
        std::printf("scroll did not reach the bottom\n");
    heartbeat.stop();
    std::printf("scrolled to the bottom (%d px) in %lld ms; longest gap between event-loop "
                "turns %.1f ms\n",
                bar->maximum(), clock.elapsed(), longest / 1e6);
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
        tab.SearchAndFill(SearchKind::FullText, text);
        const qint64 filled = clock.elapsed();
        tab.sgResult->viewport()->repaint();
        std::printf("full-text search \"%s\": %d days in the grid in %lld ms (%lld ms with the "
                    "first paint)\n",
                    qPrintable(text), tab.ResultModel->rowCount(), filled, clock.elapsed());
    }
    std::printf("memory: %s\n", qPrintable(memoryLine()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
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
