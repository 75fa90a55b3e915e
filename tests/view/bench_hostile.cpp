// Opens the real window on days whose texts a hostile publisher could send, and measures what
// they cost. Not a test; run by hand:
//   bench_hostile fill FOLDER feed|tags  a working folder with a few plain days and, as the
//                                        newest, a day whose texts hold the page template's
//                                        placeholders many times over (feed, about 2 KB) or a
//                                        1 MB title of "<b" repeated without ">" (tags)
//   bench_hostile view FOLDER            the View tab opened on the newest day: the page's
//                                        size, the time to show it, the longest pause of the
//                                        window and the memory of the program and its browser
//   bench_hostile gallery FOLDER         the Gallery opened, then repainted: the longest pauses
//   bench_hostile search FOLDER TEXT     a full-text search through the Search tab: its time
#include "app/PodApplication.h"
#include "base/WorkingFolder.h"
#include "gallery/GalleryModel.h"
#include "gallery/GalleryTab.h"
#include "search/SearchResultModel.h"
#include "search/SearchTab.h"
#include "store/ArchiveDays.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"
#include "support/WindowFixture.h"
#include "view/PageAddress.h"
#include "view/ViewTab.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QDate Newest(2001, 4, 24);

int fill(const QString& folder, const QString& kind)
{
    CreateWorkingFolder(folder);
    QDir::setCurrent(folder);
    StoreConnection connection;
    connection.open();
    for (const QDate& day : {QDate(2001, 4, 21), QDate(2001, 4, 22), QDate(2001, 4, 23)}) {
        DayTexts texts;
        texts.Title = EncodeFieldText(u"A plain day"_s);
        texts.Where = EncodeFieldText(u"Harbour"_s);
        texts.Photo = day.toString(u"yyyyMMdd"_s) + u".jpg"_s;
        InsertDay(connection, texts, day);
    }
    DayTexts texts;
    if (kind == u"feed"_s) {
        // Each text names the placeholders filled after it: a filling that searched what it
        // put in multiplies them.
        texts.Title = EncodeFieldText(u"#WHERE#"_s.repeated(8));
        texts.Where = EncodeFieldText(u"#WHEN#"_s.repeated(8));
        texts.When = EncodeFieldText(u"#WHO#"_s.repeated(8));
        texts.Who = EncodeFieldText(u"#DISC#"_s.repeated(8));
        texts.Disc = EncodeFieldText(u"#RELATED#"_s.repeated(8));
        texts.Related = EncodeFieldText(u"<b>fed</b> "_s.repeated(100));
    } else {
        texts.Title = EncodeFieldText(u"<b"_s.repeated(512 * 1024));
    }
    texts.Photo = u"20010424.jpg"_s;
    InsertDay(connection, texts, Newest);
    std::printf("texts of %s: %lld bytes stored\n", qPrintable(Newest.toString(Qt::ISODate)),
                qint64(texts.Title.size() + texts.Where.size() + texts.When.size() +
                       texts.Who.size() + texts.Disc.size() + texts.Related.size()));
    return 0;
}

// Resident memory of this process and every process below it (the browser's), in kilobytes.
qint64 treeResidentKb()
{
    QHash<int, int> parents;
    QHash<int, qint64> resident;
    QDirIterator procs(u"/proc"_s, QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        const QString name = QFileInfo(procs.next()).fileName();
        bool number = false;
        const int pid = name.toInt(&number);
        if (!number)
            continue;
        QFile status(u"/proc/%1/status"_s.arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                parents[pid] = line.mid(5).trimmed().toInt();
            else if (line.startsWith("VmRSS:"))
                resident[pid] = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    qint64 total = 0;
    for (auto it = resident.cbegin(); it != resident.cend(); ++it) {
        for (int pid = it.key(); pid > 1; pid = parents.value(pid, 0)) {
            if (pid == int(getpid())) {
                total += it.value();
                break;
            }
        }
    }
    return total;
}

// Samples the memory of the process tree on a thread of its own, so a blocked window does not
// stop the sampling; keeps the peak.
class MemoryWatch
{
public:
    MemoryWatch()
        : m_thread([this] {
              while (!m_stop) {
                  m_peak = qMax(m_peak.load(), treeResidentKb());
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          })
    {
    }
    ~MemoryWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    qint64 peakMb() const { return m_peak / 1024; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_peak{0};
    std::thread m_thread;
};

// The longest gap between turns of the window's event loop since it was made.
class Heartbeat
{
public:
    Heartbeat()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
        m_timer.start(0);
        m_clock.start();
    }
    qint64 longestMs()
    {
        beat();
        return m_longest;
    }
    void reset()
    {
        m_longest = 0;
        m_clock.restart();
    }

private:
    void beat() { m_longest = qMax(m_longest, m_clock.restart()); }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

struct Window
{
    WindowFixture fixture;
    bool started = false;
    Window()
    {
        started = fixture.start();
        fixture->resize(1000, 700);
        fixture->show();
        QTest::qWait(200);
    }
};

int view(const QString& folder)
{
    QDir::setCurrent(folder);
    Window window;
    if (!window.started)
        return 1;
    MemoryWatch memory;
    ViewTab* tab = window.fixture->tsView;
    QSignalSpy finished(tab->wbView, &QWebEngineView::loadFinished);
    Heartbeat heartbeat;
    QElapsedTimer clock;
    clock.start();
    window.fixture->pcMain->setCurrentWidget(tab);
    const bool shown = QTest::qWaitFor([&] { return !finished.isEmpty(); }, 600000);
    const qint64 elapsed = clock.elapsed();
    // What the page costs once shown, a few seconds on.
    QTest::qWait(3000);
    const QString page = PageFileName(Newest);
    if (const QByteArray shot = qgetenv("SHOT"); !shot.isEmpty())
        window.fixture->grab().save(QString::fromLocal8Bit(shot));
    std::printf("View tab on %s: %s in %lld ms; page file %lld bytes; longest pause %lld ms; "
                "memory of the program and its browser: peak %lld MB, now %lld MB; %lld boxes\n",
                qPrintable(Newest.toString(Qt::ISODate)), shown ? "shown" : "NOT shown", elapsed,
                qint64(QFileInfo(page).size()), heartbeat.longestMs(), memory.peakMb(),
                treeResidentKb() / 1024, qint64(window.fixture.boxes.boxes.size()));
    return shown ? 0 : 1;
}

int gallery(const QString& folder)
{
    QDir::setCurrent(folder);
    Window window;
    if (!window.started)
        return 1;
    GalleryTab* tab = window.fixture->tsGallery;
    auto* model = qobject_cast<GalleryModel*>(tab->lvGallery->model());
    Heartbeat heartbeat;
    QElapsedTimer clock;
    clock.start();
    window.fixture->pcMain->setCurrentWidget(tab);
    const bool loaded = QTest::qWaitFor(
        [&] { return model && model->isLoaded() && model->rowCount() > 0; }, 600000);
    QTest::qWait(500);
    std::printf("Gallery opened: %s in %lld ms, longest pause %lld ms\n",
                loaded ? "days shown" : "NOT shown", clock.elapsed(), heartbeat.longestMs());
    for (int k = 0; k < 3; ++k) {
        heartbeat.reset();
        clock.restart();
        tab->lvGallery->viewport()->repaint();
        const qint64 painted = clock.elapsed();
        clock.restart();
        const QString tip = model->index(model->rowOfDay(Newest)).data(Qt::ToolTipRole).toString();
        std::printf("repaint %d: %lld ms; the newest day's tool-tip (%lld characters): %lld ms\n",
                    k + 1, painted, qint64(tip.size()), clock.elapsed());
    }
    return loaded ? 0 : 1;
}

int search(const QString& folder, const QString& text)
{
    QDir::setCurrent(folder);
    Window window;
    if (!window.started)
        return 1;
    SearchTab* tab = window.fixture->tsSearch;
    window.fixture->pcMain->setCurrentWidget(tab);
    QTest::qWait(200);
    Heartbeat heartbeat;
    QElapsedTimer clock;
    clock.start();
    tab->SearchAndFill(SearchKind::FullText, text);
    const bool filled = QTest::qWaitFor([&] { return tab->ResultModel->rowCount() > 0; }, 600000);
    const qint64 elapsed = clock.elapsed();
    tab->sgResult->viewport()->repaint();
    std::printf("full-text search \"%s\": %d days in the grid in %lld ms (%lld ms with the first "
                "paint), longest pause %lld ms\n",
                qPrintable(text), filled ? tab->ResultModel->rowCount() : 0, elapsed,
                clock.elapsed(), heartbeat.longestMs());
    return filled ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    const QString folder = QDir(args.value(2)).absolutePath();
    if (mode == u"fill"_s && args.size() == 4)
        return fill(folder, args.value(3));
    if (mode == u"view"_s && args.size() == 3)
        return view(folder);
    if (mode == u"gallery"_s && args.size() == 3)
        return gallery(folder);
    if (mode == u"search"_s && args.size() == 4)
        return search(folder, args.value(3));
    std::fprintf(stderr, "usage: bench_hostile fill FOLDER feed|tags | view FOLDER | gallery "
                         "FOLDER | search FOLDER TEXT\n");
    return 2;
}
