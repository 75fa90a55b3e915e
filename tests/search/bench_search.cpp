// A benchmark run by hand, not a test (scripts/bench-search.sh runs it):
//   bench_search fill FOLDER DAYS   a working folder whose table POD holds DAYS of the sample
//                                   publisher's days, as an older version leaves it (no index)
//   bench_search index FOLDER       brings the search index in step, timed, with its progress
//   bench_search search FOLDER      full-text searches in the Search tab: the count and first
//                                   screen, the window's longest pause meanwhile, against the
//                                   scan that reads every row
//   bench_search record FOLDER DAYS records DAYS days one by one, each in its own transaction as
//                                   the harvest does, into a store with the search index and
//                                   into one without, in turn (three rounds): what the index
//                                   adds to recording a day
//   bench_search contend FOLDER LOAD  brings the search index in step with the window's
//                                   background builder while the window records a day every
//                                   100 ms and LOAD threads keep every core busy: how long each
//                                   day's write waited, and how many failed
#include "app/PodApplication.h"
#include "base/SearchIndexBuilder.h"
#include "base/WorkingFolder.h"
#include "samplepub/SamplePublisher.h"
#include "search/DaySearch.h"
#include "search/SearchResultModel.h"
#include "search/SearchTab.h"
#include "store/RecordStore.h"
#include "store/SearchIndex.h"
#include "store/StoredForm.h"
#include "support/ContextFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The longest time between two turns of the event loop while it lives.
class Pauses
{
public:
    Pauses()
    {
        m_clock.start();
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start();
    }
    qint64 longest() const { return qMax(m_longest, m_clock.elapsed() - m_last); }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// The sample publisher's first `count` days as the harvest stores them.
QList<std::pair<QDate, DayTexts>> sampleDays(int count)
{
    QList<QDate> days;
    for (QDate last(2026, 12, 31); days.size() < count; last = last.addYears(50))
        days = SamplePublisher::archiveDays(last);
    QList<std::pair<QDate, DayTexts>> rows;
    for (const QDate& day : days.first(count)) {
        const SampleDay sample = SamplePublisher::dayFor(day);
        rows.append({day, DayTexts{EncodeFieldText(sample.title),
                                   {},
                                   EncodeFieldText(sample.where),
                                   EncodeFieldText(sample.when),
                                   EncodeFieldText(sample.who),
                                   EncodeFieldText(sample.description),
                                   EncodeFieldText(sample.related),
                                   sample.photoFileName}});
    }
    return rows;
}

// A new working folder made current, its store without a search index.
void enterFolderWithoutIndex(const QString& folder)
{
    QDir().mkpath(folder);
    CreateWorkingFolder(folder);
    QDir::setCurrent(folder);
    StoreConnection connection;
    connection.open();
    QSqlQuery(connection.database()).exec(u"drop table if exists PodSearchIndex"_s);
    QSqlQuery(connection.database()).exec(u"drop table if exists PodSearchText"_s);
}

int fill(const QString& folder, int count)
{
    enterFolderWithoutIndex(folder);
    StoreConnection connection;
    connection.open();
    connection.database().transaction();
    const QList<std::pair<QDate, DayTexts>> rows = sampleDays(count);
    for (const auto& [day, texts] : rows)
        InsertDay(connection, texts, day);
    connection.database().commit();
    std::printf("%lld days recorded in %s (no search index)\n", qint64(rows.size()),
                qPrintable(folder));
    return 0;
}

int index(const QString& folder)
{
    QDir::setCurrent(folder);
    QElapsedTimer clock;
    clock.start();
    qint64 lastSaid = -1;
    const bool inStep = SyncSearchIndex(DefaultStorePath, [&](qint64 done, qint64 total) {
        if (total > 0 && done * 10 / total != lastSaid) {
            lastSaid = done * 10 / total;
            std::printf("  %lld of %lld days at %lld ms\n", done, total, clock.elapsed());
        }
        return true;
    });
    std::printf("index %s in %lld ms\n", inStep ? "in step" : "NOT in step", clock.elapsed());
    return inStep ? 0 : 1;
}

int search(const QString& folder)
{
    QDir::setCurrent(folder);
    // In step, as the window's start leaves it (nothing to write when `index` ran before).
    QElapsedTimer check;
    check.start();
    SyncSearchIndex(DefaultStorePath, {});
    std::printf("the start's check of the index: %lld ms\n", check.elapsed());
    ContextFixture fixture;
    SearchTab tab(fixture.context);
    tab.resize(1000, 700);
    tab.show();
    tab.tsSearchShow();
    QTest::qWait(100);
    for (const QString& text : {u"harbour"_s, u"a"_s, u"são miguel"_s, u"杭州"_s, u"wasn't"_s,
                                u"azores"_s, u"no such word"_s}) {
        qint64 scanMs = 0;
        qsizetype scanned = 0;
        {
            QElapsedTimer query;
            query.start();
            StoreConnection connection;
            connection.open();
            scanned = FindDays(connection, SearchKind::FullText, text).size();
            scanMs = query.elapsed();
        }
        qint64 best = -1, worstPause = 0;
        for (int round = 0; round < 3; ++round) {
            Pauses pauses;
            QElapsedTimer clock;
            clock.start();
            tab.SearchAndFill(SearchKind::FullText, text);
            tab.sgResult->viewport()->repaint();
            const qint64 shown = clock.elapsed();
            best = best < 0 ? shown : qMin(best, shown);
            worstPause = qMax(worstPause, pauses.longest());
        }
        std::printf("\"%s\": %d found (scan %lld), count and first screen in %lld ms (best of 3; "
                    "the scan alone %lld ms), longest pause %lld ms; \"%s\"\n",
                    qPrintable(text), tab.ResultModel->foundCount(), qint64(scanned), best, scanMs,
                    worstPause, qPrintable(tab.stFound->text()));
    }
    return 0;
}

int record(const QString& base, int count)
{
    const QList<std::pair<QDate, DayTexts>> rows = sampleDays(count);
    qint64 totals[2] = {0, 0};
    for (int round = 1; round <= 3; ++round) {
        for (const bool indexed : {false, true}) {
            const QString folder =
                base + u"/round"_s + QString::number(round) + (indexed ? u"-index"_s : u""_s);
            enterFolderWithoutIndex(folder);
            if (indexed)
                SyncSearchIndex(DefaultStorePath, {});
            StoreConnection connection;
            connection.open();
            QElapsedTimer clock;
            clock.start();
            for (const auto& [day, texts] : rows)
                InsertDay(connection, texts, day);
            const qint64 ms = clock.elapsed();
            totals[indexed] += ms;
            std::printf("round %d, %s: %d days in %lld ms, %.2f ms a day\n", round,
                        indexed ? "with the index" : "without it", count, ms, double(ms) / count);
        }
    }
    std::printf("in all: %lld ms with the index, %lld ms without (%+.1f %%)\n", totals[1],
                totals[0], totals[0] > 0 ? 100.0 * (totals[1] - totals[0]) / totals[0] : 0.0);
    return 0;
}

} // namespace

int contend(const QString& folder, int load)
{
    QDir::setCurrent(folder);
    // A loaded machine: threads of the ordinary priority that never rest.
    std::atomic_bool stop{false};
    std::vector<std::thread> loaders;
    for (int k = 0; k < load; ++k)
        loaders.emplace_back([&stop] {
            volatile quint64 spin = 0;
            while (!stop.load())
                spin = spin + 1;
        });
    QElapsedTimer clock;
    clock.start();
    SearchIndexBuilder builder(DefaultStorePath);
    qint64 builtMs = -1;
    QObject::connect(&builder, &SearchIndexBuilder::Finished,
                     [&](bool, const QString&) { builtMs = clock.elapsed(); });
    QList<qint64> waits;
    int failed = 0;
    QDate day(2100, 1, 1);
    QTimer recorder;
    recorder.setInterval(100);
    QObject::connect(&recorder, &QTimer::timeout, [&] {
        QElapsedTimer write;
        write.start();
        try {
            // As the harvest writes a day: a connection of its own, opened for the day.
            StoreConnection connection;
            connection.open();
            InsertDay(connection, {u"t"_s, {}, {}, {}, {}, {}, {}, u"p.jpg"_s}, day);
            waits.append(write.elapsed());
        } catch (const std::exception& e) {
            ++failed;
            std::printf("  day %s failed after %lld ms: %s\n",
                        qPrintable(day.toString(Qt::ISODate)), write.elapsed(), e.what());
        }
        day = day.addDays(1);
    });
    builder.Begin();
    recorder.start();
    while (builder.isRunning() || builtMs < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    recorder.stop();
    stop = true;
    for (std::thread& loader : loaders)
        loader.join();
    std::sort(waits.begin(), waits.end());
    std::printf("index of the store made in %lld ms with %d busy threads; %lld days recorded "
                "meanwhile, %d failed; a day's write took %lld ms at the median, %lld ms at "
                "the longest\n",
                builtMs, load, qint64(waits.size()), failed,
                waits.isEmpty() ? -1 : waits.at(waits.size() / 2),
                waits.isEmpty() ? -1 : waits.constLast());
    return failed == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    const QString folder = QDir(args.value(2)).absolutePath();
    if (mode == u"fill"_s && args.size() == 4)
        return fill(folder, args.value(3).toInt());
    if (mode == u"index"_s && args.size() == 3)
        return index(folder);
    if (mode == u"search"_s && args.size() == 3)
        return search(folder);
    if (mode == u"record"_s && args.size() == 4)
        return record(folder, args.value(3).toInt());
    if (mode == u"contend"_s && args.size() == 4)
        return contend(folder, args.value(3).toInt());
    std::fprintf(stderr, "usage: bench_search fill FOLDER DAYS | index FOLDER | search FOLDER | "
                         "record FOLDER DAYS | contend FOLDER LOAD\n");
    return 2;
}
