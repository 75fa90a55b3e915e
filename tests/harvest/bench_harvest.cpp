// Measures the harvest against the sample publisher, beside the floor of a bare browser page
// loading the same day pages one after another. Not a test; run by hand:
//   bench_harvest harvest 1000    (recording and logging on, downloads off)
//   bench_harvest floor 1000
// Peak memory comes from running it under /usr/bin/time -v.
#include "app/PodApplication.h"
#include "app/TfmMain.h"
#include "base/ArchiveCalendar.h"
#include "base/MessageIds.h"
#include "desktop/PodTray.h"
#include "download/DownloadEngine.h"
#include "get/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "samplepub/SamplePublisher.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "widgets/PodStatusBar.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The last day of an archive holding `days` days (13 March 2001, then from 21 April 2001).
QDate lastDayFor(int days)
{
    // The first day counts once and the resume day is day two, so 3 days end on the day after the
    // resume day, and 1000 days end 998 days after it.
    return ArchiveResumeDay.addDays(days - 2);
}

void report(const char* what, int days, qint64 ms)
{
    // A run under a millisecond prints a rate of 0 rather than dividing by zero.
    std::printf("%s: %d days in %.2f s = %.1f days/s\n", what, days, ms / 1000.0,
                ms > 0 ? days * 1000.0 / ms : 0.0);
}

// Returns 2 when the publisher or window cannot start, 1 when the harvest ends on any box but the
// newest-day one, and 0 otherwise.
int runHarvest(int days)
{
    WorkingFolderFixture folder;
    SamplePublisher publisher(lastDayFor(days));
    if (!publisher.start())
        return 2;
    PodOptions options;
    options.publisherHost = publisher.hostPort();
    WindowFixture fixture(options);
    TfmMain& window = fixture.window();
    QEventLoop loop;
    // The first message box of any kind ends the wait, so the run stops at whatever box the
    // harvest raises first.
    fixture.boxes.onBox = [&loop](const RecordedBox&) { loop.quit(); };
    if (!fixture.start())
        return 2;
    // Clearing this box keeps photos out of the run, so only day pages are measured, as the
    // header's "downloads off" says.
    window.tsGet->cbDownPhoto->setChecked(false);
    window.tsGet->tsGetShow();
    QElapsedTimer timer;
    timer.start();
    // The timer starts just before the click, so window setup is left out and the time covers the
    // harvest up to its box.
    window.tsGet->btnGet->click();
    loop.exec();
    const qint64 ms = timer.elapsed();
    const QList<RecordedBox>& boxes = fixture.boxes.boxes;
    const QString lastBox = boxes.isEmpty() ? QString() : boxes.constLast().text;
    // No box at all gives an empty text, which fails this check and is reported like any other
    // wrong ending.
    if (!lastBox.startsWith(window.MessageText(Msg::NewestDayReached))) {
        std::fprintf(stderr, "harvest ended with: %s\n", qPrintable(lastBox));
        return 1;
    }
    report("harvest", days, ms);
    return 0;
}

int runFloor(int days)
{
    SamplePublisher publisher(lastDayFor(days));
    if (!publisher.start())
        return 2;
    // The same last day as the publisher's, so the floor walks exactly the days that publisher
    // serves.
    const QList<QDate> archive = SamplePublisher::archiveDays(lastDayFor(days));
    QWebEngineProfile profile;
    // With no cache, every load reaches the publisher, as the harvest's requests do.
    profile.setHttpCacheType(QWebEngineProfile::NoCache);
    QWebEnginePage page(&profile);
    page.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    page.settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    QEventLoop loop;
    int next = 0;
    auto loadNext = [&] {
        if (next == archive.size()) {
            loop.quit();
            return;
        }
        page.load(QUrl(DayPageUrl(archive.at(next++), publisher.hostPort())));
    };
    // Every finished load starts the next one, whether or not it succeeded, so pages load strictly
    // one after another.
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&] { loadNext(); });
    QElapsedTimer timer;
    timer.start();
    // Only the first load is started here; after the last page, loadNext quits the loop.
    loadNext();
    loop.exec();
    report("floor", int(archive.size()), timer.elapsed());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // This call comes before the application object is built.
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"harvest"_s;
    // A count that is not a number reads as 0 and is refused by the check below.
    const int days = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;
    if (days < 2) {
        std::fprintf(stderr, "usage: bench_harvest harvest|floor DAYS (at least 2)\n");
        return 2;
    }
    // Any mode other than "floor", misspellings included, runs the harvest.
    return mode == u"floor"_s ? runFloor(days) : runHarvest(days);
}
