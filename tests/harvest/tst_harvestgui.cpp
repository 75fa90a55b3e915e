#include "app/PodApplication.h"
#include "app/TfmMain.h"
#include "base/ArchiveCalendar.h"
#include "base/DateText.h"
#include "base/MessageIds.h"
#include "desktop/PodTray.h"
#include "download/DownloadEngine.h"
#include "get/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "run/CollectRun.h"
#include "samplepub/SamplePublisher.h"
#include "store/DateForms.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"
#include "support/GetTabFixture.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "widgets/PodStatusBar.h"
#include "widgets/Resource.h"
#include "widgets/UiContext.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QWebEngineView>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Archive days of the short test archive: 13 March, then 21 to 23 April 2001.
const QDate LastDay{2001, 4, 23};
const QList<QDate>& testDays()
{
    static const QList<QDate> days = SamplePublisher::archiveDays(LastDay);
    return days;
}

// A ready working folder and the sample publisher on a free loopback port.
class Site
{
public:
    explicit Site(const QDate& lastDay) : publisher(lastDay) { started = publisher.start(); }

    PodOptions options() const
    {
        PodOptions options;
        options.publisherHost = publisher.hostPort();
        options.homeHost = publisher.hostPort();
        return options;
    }
    QString url(const QDate& day) const { return DayPageUrl(day, publisher.hostPort()); }
    int pageRequests(const QDate& day) const
    {
        return publisher.requestCount(SamplePublisher::dayPagePath(day));
    }

    QList<QStringList> rows() const
    {
        QList<QStringList> result;
        StoreConnection connection;
        connection.open();
        QSqlQuery query(connection.database());
        if (!query.exec(u"select * from POD order by Pod_Date"_s))
            return result;
        while (query.next()) {
            QStringList row;
            for (int c = 0; c < 8; ++c)
                row.append(query.value(c).toString());
            result.append(row);
        }
        return result;
    }
    QStringList logLines() const
    {
        const QString log = QString::fromUtf8(ReadFileBytes(u"pod.log"_s));
        QStringList lines = log.split(u"\r\n"_s);
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    WorkingFolderFixture folder;
    SamplePublisher publisher;
    bool started = false;
};

// Whether a box starting with the message `text` was shown.
bool hasBox(const QList<RecordedBox>& boxes, const QString& text)
{
    for (const RecordedBox& box : boxes) {
        if (box.text.startsWith(text))
            return true;
    }
    return false;
}

// Sets how the harvest treats the publisher, one setting at a time.
void setPageRetryPause(HarvestEngine& harvest, int ms)
{
    HarvestOptions options = harvest.options();
    options.pageRetryPauseMs = ms;
    harvest.SetOptions(options);
}

void setPagesInFlight(HarvestEngine& harvest, int pages)
{
    HarvestOptions options = harvest.options();
    options.pagesInFlight = pages;
    harvest.SetOptions(options);
}

// What Start in the window's Get tab asks for, with a last day as an unattended run has one.
HarvestRequest getTabRequest(TfmMain& w, const QDate& lastDay)
{
    HarvestRequest request;
    request.firstDay = w.tsGet->dtpGet->date();
    request.lastDay = lastDay;
    request.logDays = w.tsGet->cbLog->isChecked();
    request.recordDays = w.tsGet->cbWriteDB->isChecked();
    request.queuePhotos = w.tsGet->cbDownPhoto->isChecked();
    return request;
}

// The main window talking to the site; message boxes are recorded and answered.
class Rig : public Site
{
public:
    explicit Rig(const QDate& lastDay = LastDay) : Site(lastDay), fixture(options())
    {
        setPageRetryPause(fixture->harvest(), 50);
    }

    // Starts the window on the Get tab without downloads.
    bool create()
    {
        if (!started || !fixture.start())
            return false;
        fixture->tsGet->cbDownPhoto->setChecked(false);
        fixture->tsGet->tsGetShow();
        return true;
    }

    TfmMain& window() { return fixture.window(); }
    QList<RecordedBox>& boxes() { return fixture.boxes.boxes; }
    QString message(int number) const { return fixture.window().MessageText(number); }
    bool hasBox(int number) const { return ::hasBox(fixture.boxes.boxes, message(number)); }

    // Whether the window shows the idle state.
    bool idle() const
    {
        TfmMain& w = fixture.window();
        return !w.harvest().isHarvesting() && w.tsGet->btnGet->property("Tag").toInt() == 32106 &&
               w.tsGet->btnGet->text() == u"&Start"_s &&
               w.sbPod->sbPanel[0]->text() == message(Msg::Ready);
    }

    WindowFixture fixture;
};

// The Get tab alone with its harvest engine, talking to the site; message boxes are recorded
// and answered.
class TabRig : public Site
{
public:
    explicit TabRig(const QDate& lastDay = LastDay) : Site(lastDay), fixture(options())
    {
        setPageRetryPause(fixture.harvest, 50);
    }

    // Shows the tab as the window does on start, without downloads.
    bool create()
    {
        if (!started)
            return false;
        tab().cbDownPhoto->setChecked(false);
        tab().tsGetShow();
        return true;
    }

    GetTab& tab() { return fixture.tab; }
    QList<RecordedBox>& boxes() { return fixture.boxes.boxes; }
    QString message(int number) const { return fixture.context.MessageText(number); }
    bool hasBox(int number) const { return ::hasBox(fixture.boxes.boxes, message(number)); }

    GetTabFixture fixture;
};

QStringList expectedRow(const QDate& day)
{
    const SampleDay t = SamplePublisher::dayFor(day);
    return {EncodeFieldText(t.title),   StoreDateText(day),     EncodeFieldText(t.where),
            EncodeFieldText(t.when),    EncodeFieldText(t.who), EncodeFieldText(t.description),
            EncodeFieldText(t.related), t.photoFileName};
}

} // namespace

class tst_HarvestGui : public QObject
{
    Q_OBJECT
private slots:
    void harvestsAcrossTheGapAndAgain();
    void checkBoxes_data();
    void checkBoxes();
    void refusedDayIsSkipped();
    void lockedStoreStopsTheHarvest();
    void unreadablePages_data();
    void unreadablePages();
    void standingStillStopsTheRun();
    void stopCancelsAndStartContinues();
    void nothingIsReadAfterStop();
    void unattendedRunEndsOnItsLastDay();
    void todaysPageKeepsThePickerOnToday();
    void photosAreQueuedOnlyForPlainNames();
    void failureReachesTheFatalHandler();
    void onlyPublisherPagesLoad();
    void getTabShowsTheNextDay_data();
    void getTabShowsTheNextDay();
    void pickerStaysInsideTheArchive();
    void escapeFromTheGap();
    void typedDates_data();
    void typedDates();
    void pastedDates_data();
    void pastedDates();
    void storeHeldByAWriterLeavesThePicker();
    void unattendedRunBuildsNoWidget();
    void pagesAheadGiveTheSameResult();
    void stopWithPagesAheadRecordsNothingAfter();
    void failingPageAmongPagesAhead_data();
    void failingPageAmongPagesAhead();
    void busyPublisherHalvesPagesAhead_data();
    void busyPublisherHalvesPagesAhead();
    void pagesThatGoNowhere_data();
    void pagesThatGoNowhere();
    void upToDateEndsAtOnce();
    void endBoxSaysWhatTheRunDid();
    void unreachablePublisherNamesTheCause();
    void progressOfAKnownRange();
    void progressWithoutAKnownEnd();
    void hiddenInTrayNotifiesInsteadOfBoxes();
    void watchedRunHasNoNotice();
};

void tst_HarvestGui::harvestsAcrossTheGapAndAgain()
{
    Rig rig;
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    QCOMPARE(w.tsGet->dtpGet->date(), FirstArchiveDay);
    QVERIFY(w.tsGet->edURL->text().endsWith(
        u"/cgi-bin/pod/PhotoOfTheDay.cgi?month=03&day=13&year=01"_s));
    QVERIFY(rig.idle());

    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QVERIFY(w.harvest().isHarvesting());
    QCOMPARE(w.tsGet->btnGet->text(), u"&Stop"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.boxes().isEmpty(), 30000);

    QCOMPARE(rig.boxes().size(), 1);
    QCOMPARE(rig.boxes()[0].icon, QMessageBox::Information);
    QCOMPARE(rig.boxes()[0].caption, rig.message(Msg::InformationCaption));
    // The end says what the run did: every day recorded, no photo asked for.
    QCOMPARE(rig.boxes()[0].text,
             rig.message(Msg::NewestDayReached) + u"\r\n"_s +
                 rig.message(Msg::SummaryDays).arg(testDays().size()).arg(0).arg(0) + u"\r\n"_s +
                 rig.message(Msg::SummaryPhotos).arg(0).arg(0).arg(0).arg(0));
    QVERIFY(rig.idle());
    const QDate after = NextHarvestDate(LastDay);
    QCOMPARE(w.tsGet->dtpGet->date(), after);
    QCOMPARE(w.tsGet->edURL->text(), rig.url(after));

    QList<QStringList> expected;
    for (const QDate& day : testDays()) {
        expected.append(expectedRow(day));
        QCOMPARE(rig.pageRequests(day), 1);
    }
    QCOMPARE(rig.rows(), expected);
    QStringList log = rig.logLines();
    QCOMPARE(log.size(), testDays().size());
    for (int i = 0; i < testDays().size(); ++i) {
        const QString dateText = EncodeFieldText(SamplePublisher::dayFor(testDays()[i]).dateText);
        QVERIFY2(log[i].startsWith(dateText + u" "_s + rig.message(Msg::LogRecorded) + u"  "_s),
                 qPrintable(log[i]));
    }

    // The same days again: each is already recorded, logged as such, and the chain goes on.
    rig.boxes().clear();
    w.tsGet->dtpGet->setDate(FirstArchiveDay);
    QCOMPARE(w.tsGet->edURL->text(), rig.url(FirstArchiveDay));
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.boxes().isEmpty(), 30000);
    QVERIFY(rig.hasBox(Msg::NewestDayReached));
    QCOMPARE(rig.boxes().size(), 1);
    QCOMPARE(rig.rows(), expected);
    log = rig.logLines();
    QCOMPARE(log.size(), 2 * testDays().size());
    for (int i = 0; i < testDays().size(); ++i) {
        const QString dateText = EncodeFieldText(SamplePublisher::dayFor(testDays()[i]).dateText);
        const QString line = log[testDays().size() + i];
        QVERIFY2(line.startsWith(dateText + u" "_s + rig.message(Msg::LogSkipped) +
                                 rig.message(Msg::DayAlreadyRecorded) + u"  "_s),
                 qPrintable(line));
    }
}

void tst_HarvestGui::checkBoxes_data()
{
    QTest::addColumn<bool>("record");
    QTest::addColumn<bool>("log");
    QTest::addColumn<bool>("recordFromSecondDay"); // ticked once the first day is in
    QTest::newRow("neither") << false << false << false;
    QTest::newRow("log without recording") << false << true << false;
    QTest::newRow("record without log") << true << false << false;
    QTest::newRow("recording ticked during the run") << false << true << true;
}

void tst_HarvestGui::checkBoxes()
{
    QFETCH(bool, record);
    QFETCH(bool, log);
    QFETCH(bool, recordFromSecondDay);
    TabRig rig;
    QVERIFY(rig.create());
    GetTab& tab = rig.tab();
    tab.cbWriteDB->setChecked(record);
    tab.cbLog->setChecked(log);
    if (recordFromSecondDay)
        QObject::connect(&rig.fixture.harvest, &HarvestEngine::DayProcessed, &tab,
                         [&tab] { tab.cbWriteDB->setChecked(true); });
    QSignalSpy archiveEnd(&rig.fixture.harvest, &HarvestEngine::ArchiveEndReached);
    QTest::mouseClick(tab.btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!archiveEnd.isEmpty(), 30000);
    QVERIFY(rig.boxes().isEmpty());
    const int recorded = record                ? testDays().size()
                         : recordFromSecondDay ? testDays().size() - 1
                                               : 0;
    QCOMPARE(rig.rows().size(), recorded);
    QCOMPARE(QFile::exists(u"pod.log"_s), log);
    if (log) {
        // Without recording every day counts as recorded.
        const QStringList lines = rig.logLines();
        QCOMPARE(lines.size(), testDays().size());
        for (const QString& line : lines)
            QVERIFY2(line.contains(u" "_s + rig.message(Msg::LogRecorded) + u"  "_s),
                     qPrintable(line));
    }
    QCOMPARE(tab.dtpGet->date(), NextHarvestDate(LastDay));
}

void tst_HarvestGui::refusedDayIsSkipped()
{
    Rig rig;
    {
        StoreConnection connection;
        connection.open();
        QSqlQuery query(connection.database());
        QVERIFY2(query.exec(u"create trigger refuse before insert on POD "
                            "when NEW.Pod_Date = '2001-04-21' "
                            "begin select raise(abort, 'no such day today'); end"_s),
                 qPrintable(query.lastError().text()));
    }
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.hasBox(Msg::NewestDayReached), 30000);

    QCOMPARE(rig.boxes().size(), 2);
    QCOMPARE(rig.boxes()[0].icon, QMessageBox::Critical);
    QCOMPARE(rig.boxes()[0].caption, rig.message(Msg::DatabaseErrorCaption));
    QCOMPARE(rig.boxes()[0].text, rig.message(Msg::RecordRefusedBox) + u"\r\nno such day today"_s);
    const QList<QStringList> rows = rig.rows();
    QCOMPARE(rows.size(), testDays().size() - 1);
    for (const QStringList& row : rows)
        QVERIFY(row[1] != u"2001-04-21"_s);
    const QStringList log = rig.logLines();
    QCOMPARE(log.size(), testDays().size());
    QVERIFY2(log[1].contains(u" "_s + rig.message(Msg::LogFailed) +
                             rig.message(Msg::RecordRefused) + u"  "_s),
             qPrintable(log[1]));
    QVERIFY(rig.idle());
}

void tst_HarvestGui::lockedStoreStopsTheHarvest()
{
    Rig rig;
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    // The day waits that long for the store before the harvest stops.
    w.context().options().storeWaitMs = 2000;
    auto lock = std::make_unique<StoreConnection>();
    lock->open();
    // With the write-ahead log a writer keeps no reader out; in the exclusive locking mode it
    // keeps everyone out, as a writer's lock of the rollback journal did.
    QSqlQuery(lock->database()).exec(u"pragma locking_mode = exclusive"_s);
    QSqlQuery(lock->database()).exec(u"begin exclusive"_s);

    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.boxes().isEmpty(), 30000);
    QCOMPARE(rig.boxes().size(), 1);
    QCOMPARE(rig.boxes()[0].icon, QMessageBox::Critical);
    QCOMPARE(rig.boxes()[0].caption, rig.message(Msg::ErrorCaption));
    QVERIFY(rig.boxes()[0].text.startsWith(rig.message(Msg::RecordNotWrittenBox) + u"\r\n"_s));
    QVERIFY(rig.idle());
    // The picker is already on the next day, and no next page was asked for.
    QCOMPARE(w.tsGet->dtpGet->date(), ArchiveResumeDay);
    QCOMPARE(w.tsGet->edURL->text(), rig.url(ArchiveResumeDay));
    QCOMPARE(rig.pageRequests(ArchiveResumeDay), 0);
    lock.reset();
    QStringList log = rig.logLines();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].contains(u" "_s + rig.message(Msg::LogFailed) +
                             rig.message(Msg::RecordNotWritten) + u"  "_s),
             qPrintable(log[0]));

    // Start goes on from the next day.
    rig.boxes().clear();
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.hasBox(Msg::NewestDayReached), 30000);
    QCOMPARE(rig.boxes().size(), 1);
    QCOMPARE(rig.rows().size(), testDays().size() - 1);
    QCOMPARE(rig.pageRequests(FirstArchiveDay), 1);
}

void tst_HarvestGui::unreadablePages_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("recovers");
    QTest::addColumn<QString>("cause"); // the cause the box and the log name, "" none
    QTest::newRow("too few spans")
        << u"spans"_s << false << u"#"_s + QString::number(Msg::CauseNotADayPage);
    QTest::newRow("unreadable date")
        << u"date"_s << false << u"#"_s + QString::number(Msg::CauseNoDate);
    QTest::newRow("server error, always")
        << u"error"_s << false << u"HTTP 500 Internal Server Error"_s;
    QTest::newRow("server error, twice") << u"transient"_s << true << QString();
}

void tst_HarvestGui::unreadablePages()
{
    QFETCH(QString, fault);
    QFETCH(bool, recovers);
    QFETCH(QString, cause);
    Rig rig;
    const QDate day{2001, 4, 22};
    const QString path = SamplePublisher::dayPagePath(day);
    if (fault == u"spans"_s)
        rig.publisher.setTooFewSpans(day);
    else if (fault == u"date"_s)
        rig.publisher.setDateText(day, u"the day after yesterday"_s);
    else if (fault == u"error"_s)
        rig.publisher.setTransientErrors(path, 100, 500);
    else
        rig.publisher.setTransientErrors(path, 2, 503);
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.boxes().isEmpty(), 30000);
    QCOMPARE(rig.boxes().size(), 1);
    QVERIFY(rig.idle());

    if (recovers) {
        QVERIFY(rig.hasBox(Msg::NewestDayReached));
        QCOMPARE(rig.pageRequests(day), 3);
        QCOMPARE(rig.rows().size(), testDays().size());
        QCOMPARE(rig.logLines().size(), testDays().size());
        return;
    }
    // Loaded again three times, then the harvest stops naming the page; nothing of the page
    // is recorded or logged, and Start would try the same day again.
    QCOMPARE(rig.boxes()[0].icon, QMessageBox::Critical);
    QCOMPARE(rig.boxes()[0].caption, rig.message(Msg::ErrorCaption));
    if (cause.startsWith(u'#'))
        cause = rig.message(cause.mid(1).toInt()).replace(u"%1"_s, u"the day after yesterday"_s);
    QString text = rig.message(Msg::PageNotReadable) + u"\r\n"_s + rig.url(day);
    if (!cause.isEmpty())
        text += u"\r\n"_s + rig.message(Msg::CauseHead) + cause;
    QCOMPARE(rig.boxes()[0].text, text);
    QCOMPARE(rig.pageRequests(day), 4);
    QCOMPARE(rig.pageRequests(LastDay), 0);
    QCOMPARE(rig.rows().size(), 2);
    // The log has the two days and the page that stopped the run, with its cause.
    const QStringList log = rig.logLines();
    QCOMPARE(log.size(), 3);
    QVERIFY2(log[2].startsWith(text.replace(u"\r\n"_s, u" "_s) + u"  "_s), qPrintable(log[2]));
    QCOMPARE(w.tsGet->dtpGet->date(), day);
    QCOMPARE(w.tsGet->edURL->text(), rig.url(day));
}

// A page that never comes, with a time limit longer than the no-progress limit: the window's
// run stops by itself with a box that names the page it waited for.
void tst_HarvestGui::standingStillStopsTheRun()
{
    Rig rig;
    const QDate slowDay{2001, 4, 22};
    rig.publisher.setPathDelayMs(SamplePublisher::dayPagePath(slowDay), 600000);
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    w.context().options().pageTimeLimitMs = 3600000;
    w.context().options().noProgressLimitMs = 2000;
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.boxes().isEmpty(), 30000);
    QVERIFY(rig.idle());
    QCOMPARE(rig.boxes().size(), 1);
    QCOMPARE(rig.boxes()[0].icon, QMessageBox::Critical);
    QVERIFY2(rig.boxes()[0].text.contains(rig.message(Msg::WaitingForPage).arg(rig.url(slowDay))),
             qPrintable(rig.boxes()[0].text));
    QCOMPARE(rig.rows().size(), 2);
    QCOMPARE(rig.pageRequests(slowDay), 1);
}

void tst_HarvestGui::stopCancelsAndStartContinues()
{
    Rig rig;
    const QDate slowDay{2001, 4, 22};
    rig.publisher.setPathDelayMs(SamplePublisher::dayPagePath(slowDay), 20000);
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rig.pageRequests(slowDay), 1, 30000);
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QVERIFY(rig.idle());
    QCOMPARE(w.tsGet->dtpGet->date(), slowDay);
    QCOMPARE(rig.rows().size(), 2);

    rig.publisher.resetFaults();
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QVERIFY(w.harvest().isHarvesting());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.boxes().isEmpty(), 30000);
    QVERIFY(rig.hasBox(Msg::NewestDayReached));
    QCOMPARE(rig.boxes().size(), 1);
    QCOMPARE(rig.rows().size(), testDays().size());
    // Every day once in the log: the stopped load was not read.
    QCOMPARE(rig.logLines().size(), testDays().size());
    QCOMPARE(rig.pageRequests(slowDay), 2);
}

void tst_HarvestGui::nothingIsReadAfterStop()
{
    Rig rig;
    const QDate lateDay{2001, 4, 22};
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    // Stop is pressed the moment the browser has the whole page, before the program has heard
    // that the load is complete: the page arrives just after Stop.
    bool stopped = false;
    QObject::connect(w.tsGet->wbGet, &QWebEngineView::loadProgress, &w, [&](int progress) {
        if (progress == 100 && !stopped && w.tsGet->wbGet->url() == QUrl(rig.url(lateDay))) {
            stopped = true;
            QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
        }
    });
    QSignalSpy processed(&w.harvest(), &HarvestEngine::DayProcessed);
    QSignalSpy harvestStopped(&w.harvest(), &HarvestEngine::HarvestStopped);
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QVERIFY(harvestStopped.wait(30000));
    QVERIFY(stopped);
    QVERIFY(rig.idle());

    // Long enough for the page to be read and its next link followed, were it read.
    QVERIFY(!processed.wait(3000));
    QCOMPARE(processed.size(), 2);
    QCOMPARE(rig.rows().size(), 2);
    QCOMPARE(rig.pageRequests(LastDay), 0);
    QVERIFY(rig.idle());
    QVERIFY(rig.boxes().isEmpty());
    QCOMPARE(w.tsGet->dtpGet->date(), lateDay); // Start carries on from the page not read
}

void tst_HarvestGui::unattendedRunEndsOnItsLastDay()
{
    Rig rig;
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    QSignalSpy processed(&w.harvest(), &HarvestEngine::DayProcessed);
    QSignalSpy stopped(&w.harvest(), &HarvestEngine::HarvestStopped);
    w.harvest().Start(getTabRequest(w, ArchiveResumeDay));
    QVERIFY(stopped.wait(30000));
    QVERIFY(rig.idle());
    QVERIFY(rig.boxes().isEmpty());
    QCOMPARE(processed.size(), 2);
    const QList<QVariant> second = processed.at(1);
    QCOMPARE(second.at(0).toDate(), ArchiveResumeDay);
    QCOMPARE(second.at(1).toString(), SamplePublisher::dayFor(ArchiveResumeDay).dateText);
    QCOMPARE(second.at(2).value<quint8>(), quint8(0));
    QCOMPARE(rig.rows().size(), 2);
    QCOMPARE(rig.pageRequests(QDate(2001, 4, 22)), 0);
    QCOMPARE(w.tsGet->dtpGet->date(), QDate(2001, 4, 22));
}

void tst_HarvestGui::todaysPageKeepsThePickerOnToday()
{
    const QDate today = QDate::currentDate();
    TabRig rig(today);
    QVERIFY(rig.create());
    GetTab& tab = rig.tab();
    tab.dtpGet->setDate(today);
    QSignalSpy archiveEnd(&rig.fixture.harvest, &HarvestEngine::ArchiveEndReached);
    QTest::mouseClick(tab.btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!archiveEnd.isEmpty(), 30000);
    QVERIFY(rig.boxes().isEmpty());
    QCOMPARE(tab.dtpGet->date(), today);
    QCOMPARE(tab.edURL->text(), rig.url(today));
    QCOMPARE(rig.rows().value(0).value(1), StoreDateText(today));
}

void tst_HarvestGui::photosAreQueuedOnlyForPlainNames()
{
    Rig rig;
    SampleDay noPhoto = SamplePublisher::dayFor(FirstArchiveDay);
    noPhoto.photoFileName.clear();
    rig.publisher.setPageTexts(FirstArchiveDay, noPhoto);
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    w.tsGet->cbDownPhoto->setChecked(true);
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.hasBox(Msg::NewestDayReached), 30000);

    // The day without a photo link is recorded with an empty name and queues nothing; the
    // others' files arrive in both folders.
    QCOMPARE(rig.rows().value(0).value(7), QString(u""_s));
    for (const QDate& day : testDays().mid(1)) {
        const QString name = SamplePublisher::dayFor(day).photoFileName;
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(u"pod/pictures/normal/"_s + name), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(u"pod/pictures/lg_wallpaper/"_s + name), 30000);
    }
    QCOMPARE(rig.publisher.requestCount(u"/pod/pictures/normal/"_s), 0);
    QCOMPARE(rig.publisher.requestCount(u"/pod/pictures/lg_wallpaper/"_s), 0);
    const QAbstractItemModel* queue = w.tsGet->mLog->model();
    QStringList rows;
    for (int r = 0; r < queue->rowCount(); ++r)
        rows.append(queue->index(r, 0).data().toString());
    for (const QString& row : rows)
        QVERIFY2(!row.endsWith(u'/'), qPrintable(row));
}

void tst_HarvestGui::failureReachesTheFatalHandler()
{
    Rig rig;
    QVERIFY(QDir().mkdir(u"pod.log"_s)); // a log that cannot be created
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.boxes().isEmpty(), 30000);
    QCOMPARE(rig.boxes().size(), 1);
    QCOMPARE(rig.boxes()[0].caption, rig.message(Msg::UnexpectedErrorCaption));
    QCOMPARE(rig.boxes()[0].text,
             rig.message(Msg::UnexpectedError) + u"\r\n"_s + rig.message(Msg::LogNotCreated));
    // The row was stored before the log line failed; nothing was followed after it.
    QCOMPARE(rig.rows().size(), 1);
    QCOMPARE(rig.pageRequests(ArchiveResumeDay), 0);
}

void tst_HarvestGui::onlyPublisherPagesLoad()
{
    TabRig rig;
    QVERIFY(rig.create());
    GetTab& tab = rig.tab();
    const QString base = u"http://"_s + rig.publisher.hostPort();
    // Refused loads reach nothing and are not taken for broken pages.
    tab.wbGet->load(QUrl(base + u"/pod/pictures/normal/x.jpg"_s));
    tab.wbGet->load(QUrl(base + u"/pod/index.html?x=1"_s));
    tab.wbGet->load(QUrl(base + u"/pod/index.html"_s));
    QTRY_COMPARE_WITH_TIMEOUT(rig.publisher.requestCount(u"/pod/index.html"_s), 1, 30000);
    QCOMPARE(rig.publisher.totalRequests(), 1);

    // A day page opened while idle is read and followed like any other.
    QSignalSpy archiveEnd(&rig.fixture.harvest, &HarvestEngine::ArchiveEndReached);
    tab.wbGet->load(QUrl(rig.url(testDays()[2])));
    QTRY_VERIFY_WITH_TIMEOUT(!archiveEnd.isEmpty(), 30000);
    QCOMPARE(rig.rows().size(), 2);
    QVERIFY(!rig.hasBox(Msg::PageNotReadable));
}

void tst_HarvestGui::getTabShowsTheNextDay_data()
{
    QTest::addColumn<QDate>("latest");
    QTest::addColumn<QDate>("shown");
    const QDate today = QDate::currentDate();
    QTest::newRow("empty table") << QDate() << FirstArchiveDay;
    QTest::newRow("first day") << FirstArchiveDay << ArchiveResumeDay;
    QTest::newRow("2010") << QDate(2010, 2, 3) << QDate(2010, 2, 4);
    QTest::newRow("today") << today << today;
}

void tst_HarvestGui::getTabShowsTheNextDay()
{
    QFETCH(QDate, latest);
    QFETCH(QDate, shown);
    Rig rig;
    if (latest.isValid()) {
        StoreConnection connection;
        connection.open();
        InsertDay(connection, DayTexts{}, latest);
    }
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    w.pcMain->setCurrentWidget(w.tsSearch);
    w.tsGet->dtpGet->setDate(QDate(2005, 5, 5));
    w.pcMain->setCurrentWidget(w.tsGet);
    QCOMPARE(w.tsGet->dtpGet->date(), shown);
    QCOMPARE(w.tsGet->dtpGet->maximumDate(), QDate::currentDate());
    QCOMPARE(w.tsGet->edURL->text(), rig.url(shown));
    QVERIFY(rig.boxes().isEmpty());
}

void tst_HarvestGui::pickerStaysInsideTheArchive()
{
    TabRig rig;
    QVERIFY(rig.create());
    GetTab& tab = rig.tab();
    tab.show();
    tab.dtpGet->setDate(QDate(2003, 3, 3));
    QCOMPARE(tab.edURL->text(), rig.url(QDate(2003, 3, 3)));

    tab.dtpGet->setDate(QDate(2001, 4, 1));
    QCOMPARE(tab.dtpGet->date(), FirstArchiveDay);
    QCOMPARE(tab.edURL->text(), rig.url(FirstArchiveDay));
    QCOMPARE(rig.boxes().size(), 1);
    QCOMPARE(rig.boxes()[0].icon, QMessageBox::Information);
    QCOMPARE(rig.boxes()[0].caption, rig.message(Msg::InformationCaption));
    QCOMPARE(rig.boxes()[0].text, rig.message(Msg::DateOutsideArchive));

    tab.dtpGet->setDate(ArchiveResumeDay);
    QCOMPARE(tab.dtpGet->date(), ArchiveResumeDay);
    QCOMPARE(rig.boxes().size(), 1);

    // While the drop-down calendar is open nothing changes; its closing does the work.
    QWidget* popup = tab.dtpGet->calendarWidget()->window();
    popup->show();
    QTRY_VERIFY(tab.dtpGet->calendarWidget()->isVisible());
    tab.dtpGet->setDate(QDate(2001, 3, 20));
    QCOMPARE(tab.edURL->text(), rig.url(ArchiveResumeDay));
    QCOMPARE(rig.boxes().size(), 1);
    popup->hide();
    // The close-up is reported once the picker has settled its date.
    QTRY_COMPARE(tab.dtpGet->date(), FirstArchiveDay);
    QCOMPARE(tab.edURL->text(), rig.url(FirstArchiveDay));
    QCOMPARE(rig.boxes().size(), 2);
}

void tst_HarvestGui::typedDates_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDateTimeEdit::Section>("section");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<bool>("refused");

    const QDate today = QDate::currentDate();
    QTest::newRow("year") << QDate(2003, 3, 3) << QDateTimeEdit::YearSection << u"2002"_s
                          << QDate(2002, 3, 3) << false;
    QTest::newRow("month") << QDate(2003, 3, 3) << QDateTimeEdit::MonthSection << u"7"_s
                           << QDate(2003, 7, 3) << false;
    QTest::newRow("two-digit month") << QDate(2003, 3, 3) << QDateTimeEdit::MonthSection << u"11"_s
                                     << QDate(2003, 11, 3) << false;
    QTest::newRow("day") << QDate(2003, 3, 3) << QDateTimeEdit::DaySection << u"25"_s
                         << QDate(2003, 3, 25) << false;
    // Only the date typed counts: "2" on the way to "21" would be 2 April, a day of the gap.
    QTest::newRow("two-digit day past the gap") << QDate(2001, 4, 25) << QDateTimeEdit::DaySection
                                                << u"21"_s << QDate(2001, 4, 21) << false;
    // A day of the gap is refused as the calendar refuses it: the archive's first day instead.
    QTest::newRow("year into the gap")
        << QDate(2002, 3, 20) << QDateTimeEdit::YearSection << u"2001"_s << FirstArchiveDay << true;
    QTest::newRow("month into the gap")
        << QDate(2001, 5, 2) << QDateTimeEdit::MonthSection << u"4"_s << FirstArchiveDay << true;
    // Out of the archive's bounds the nearest bound is taken.
    QTest::newRow("before the archive")
        << QDate(2002, 3, 1) << QDateTimeEdit::YearSection << u"2000"_s << FirstArchiveDay << false;
    QTest::newRow("after today") << QDate(today.year() - 1, today.month(), 1)
                                 << QDateTimeEdit::YearSection << QString::number(today.year() + 3)
                                 << today << false;
    // Typed over the whole selected date (NoSection: all selected), the text is one new date.
    QTest::newRow("whole date") << QDate(2007, 5, 1) << QDateTimeEdit::NoSection << u"2003-02-10"_s
                                << QDate(2003, 2, 10) << false;
    QTest::newRow("whole date, digits only") << QDate(2007, 5, 1) << QDateTimeEdit::NoSection
                                             << u"20030210"_s << QDate(2003, 2, 10) << false;
    QTest::newRow("whole date in the picker's form")
        << QDate(2007, 5, 1) << QDateTimeEdit::NoSection
        << QDate(2004, 12, 9).toString(PickerDateFormat(QLocale::system())) << QDate(2004, 12, 9)
        << false;
    QTest::newRow("whole date, typed wrong") << QDate(2007, 5, 1) << QDateTimeEdit::NoSection
                                             << u"2003-13-45"_s << QDate(2007, 5, 1) << false;
    QTest::newRow("whole date before the archive") << QDate(2007, 5, 1) << QDateTimeEdit::NoSection
                                                   << u"1999-01-01"_s << FirstArchiveDay << false;
}

void tst_HarvestGui::typedDates()
{
    QFETCH(QDate, from);
    QFETCH(QDateTimeEdit::Section, section);
    QFETCH(QString, typed);
    QFETCH(QDate, shown);
    QFETCH(bool, refused);
    TabRig rig;
    QVERIFY(rig.create());
    GetTab& tab = rig.tab();
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QDateEdit* picker = tab.dtpGet;
    tab.dtpGet->setDate(from);
    QCOMPARE(tab.edURL->text(), rig.url(from));
    rig.boxes().clear();

    picker->setFocus();
    if (section == QDateTimeEdit::NoSection)
        picker->selectAll();
    else
        picker->setSelectedSection(section);
    QTest::keyClicks(picker, typed);
    QTest::keyClick(picker, Qt::Key_Return);
    QCOMPARE(picker->date(), shown);
    QCOMPARE(tab.edURL->text(), rig.url(shown));
    QCOMPARE(rig.boxes().size(), refused ? 1 : 0);
    if (refused)
        QCOMPARE(rig.boxes()[0].text, rig.message(Msg::DateOutsideArchive));
}

void tst_HarvestGui::pastedDates_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QDate>("shown");
    QTest::newRow("a date") << u"2003-02-10"_s << QDate(2003, 2, 10);
    QTest::newRow("with blanks and a line end") << u" 2004-01-05\n"_s << QDate(2004, 1, 5);
    QTest::newRow("no date") << u"Photo of the day"_s << QDate(2007, 5, 1);
}

void tst_HarvestGui::pastedDates()
{
    // A pasted date replaces the whole date, wherever the cursor is.
    QFETCH(QString, pasted);
    QFETCH(QDate, shown);
    TabRig rig;
    QVERIFY(rig.create());
    GetTab& tab = rig.tab();
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QDateEdit* picker = tab.dtpGet;
    picker->setDate(QDate(2007, 5, 1));
    picker->setFocus();
    picker->setSelectedSection(QDateTimeEdit::MonthSection);
    QApplication::clipboard()->setText(pasted);
    QTest::keySequence(picker, QKeySequence::Paste);
    QCOMPARE(picker->date(), shown);
    QCOMPARE(tab.edURL->text(), rig.url(shown));
}

// The tab shown while another connection holds the store past its busy wait: the picker keeps
// its day, nothing escapes, and the next showing reads the store again.
void tst_HarvestGui::storeHeldByAWriterLeavesThePicker()
{
    TabRig rig;
    QVERIFY(rig.create());
    GetTab& tab = rig.tab();
    const QDate kept{2001, 4, 22};
    tab.dtpGet->setDate(kept);
    const QString holder = u"holder"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, holder);
        db.setDatabaseName(rig.fixture.context.paths.store());
        QVERIFY(db.open());
        QSqlQuery hold(db);
        QVERIFY(hold.exec(u"BEGIN EXCLUSIVE"_s));
        tab.tsGetShow();
        QCOMPARE(tab.dtpGet->date(), kept);
        QCOMPARE(tab.edURL->text(), rig.url(kept));
        QVERIFY(hold.exec(u"ROLLBACK"_s));
    }
    QSqlDatabase::removeDatabase(holder);
    tab.tsGetShow();
    QCOMPARE(tab.dtpGet->date(), FirstArchiveDay);
}

void tst_HarvestGui::escapeFromTheGap()
{
    TabRig rig;
    QVERIFY(rig.create());
    GetTab& tab = rig.tab();
    tab.show();
    QDateEdit* picker = tab.dtpGet;
    picker->setDate(ArchiveResumeDay);
    QCOMPARE(tab.edURL->text(), rig.url(ArchiveResumeDay));

    // Open the calendar with the picker's arrow, arrow a week back into the gap, then cancel.
    QTest::mouseClick(picker, Qt::LeftButton, {},
                      QPoint(picker->width() - 4, picker->height() / 2));
    QCalendarWidget* calendar = picker->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    auto* days = calendar->findChild<QAbstractItemView*>();
    QVERIFY(days);
    QTest::keyClick(days, Qt::Key_Up);
    QCOMPARE(calendar->selectedDate(), QDate(2001, 4, 14));
    QVERIFY(rig.boxes().isEmpty()); // nothing is judged while the calendar is open
    QTest::keyClick(calendar->window(), Qt::Key_Escape);
    QVERIFY(!calendar->isVisible());
    // The day the picker holds once the popup has closed; the close-up comes after it.
    const QDate settled = picker->date();

    // The close-up judges that day, not one the user passed on the way: a day of the gap is
    // refused once and becomes the first archive day, any other day stays and is shown.
    const bool inGap = IsInArchiveGap(settled);
    QTRY_COMPARE(picker->date(), inGap ? FirstArchiveDay : settled);
    QTRY_COMPARE(tab.edURL->text(), rig.url(picker->date()));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(rig.boxes().size(), inGap ? 1 : 0);
    if (inGap)
        QCOMPARE(rig.boxes()[0].text, rig.message(Msg::DateOutsideArchive));
}

void tst_HarvestGui::unattendedRunBuildsNoWidget()
{
    const QList<QWidget*> before = QApplication::allWidgets();
    WorkingFolderFixture folder;
    QVERIFY(folder.isValid());
    SamplePublisher publisher(LastDay);
    QVERIFY(publisher.start());
    PodOptions options;
    options.publisherHost = publisher.hostPort();
    options.homeHost = publisher.hostPort();
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::tmpfile(), &std::fclose);
    std::unique_ptr<FILE, int (*)(FILE*)> err(std::tmpfile(), &std::fclose);
    QVERIFY(out && err);

    UiContext context(options);
    CollectionSession session(context);
    CollectOptions collect;
    collect.collect = true;
    CollectRun run(session, collect, out.get(), err.get());
    QSignalSpy finished(&run, &CollectRun::Finished);
    QVERIFY(run.Prepare());
    run.start();
    // Polled rather than waited for: an earlier case has ended the application's event loop
    // through the fatal handler, after which no nested event loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
    QCOMPARE(finished.first().first().toInt(), 0);
    for (const QDate& day : testDays())
        QVERIFY(IsDateRecorded(day));
    QCOMPARE(session.downloads().FilesQueued(), 2 * testDays().size());
    // The whole run, the harvest's browser page included, made no widget.
    QCOMPARE(QApplication::allWidgets(), before);
}

namespace {

// A longer archive than the Rig's, so that a run goes on past the days it loads one by one:
// 13 March, then 21 April to 4 May 2001.
const QDate LongLastDay{2001, 5, 4};

const QList<QDate>& longDays()
{
    static const QList<QDate> days = SamplePublisher::archiveDays(LongLastDay);
    return days;
}

// The days before `day` in the long archive.
QList<QDate> longDaysBefore(const QDate& day)
{
    QList<QDate> before;
    for (const QDate& d : longDays()) {
        if (d < day)
            before.append(d);
    }
    return before;
}

// How many pages of days after `day` (the archive's and a few after its end) have been asked
// for: the pages loaded ahead of it.
int pagesAskedAfter(const Rig& rig, const QDate& day)
{
    int count = 0;
    for (QDate d = day.addDays(1); d <= LongLastDay.addDays(8); d = d.addDays(1)) {
        if (rig.pageRequests(d) > 0)
            ++count;
    }
    return count;
}

// What a whole run leaves behind.
struct RunOutcome
{
    QList<QStringList> rows;
    QStringList log;        // without the time stamps
    QStringList photos;     // each byte for byte the publisher's
    int mostPagesAhead = 0; // pages asked for past the day just read
    int mostAtOnce = 0;     // day pages the publisher was answering at one time
};

QHash<QString, QByteArray> photoFiles()
{
    QHash<QString, QByteArray> files;
    for (const QString& folder : {u"pod/pictures/normal/"_s, u"pod/pictures/lg_wallpaper/"_s}) {
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            // Files on their way end in ".part"; the captions beside the photos in ".xmp".
            if (!name.endsWith(u".part"_s) && !name.endsWith(u".xmp"_s))
                files.insert(folder + name, ReadFileBytes(folder + name));
        }
    }
    return files;
}

// Harvests the long archive at the window with `pages` pages at once and its photos.
void harvestLongArchive(int pages, RunOutcome& outcome)
{
    Rig rig(LongLastDay);
    // Answers that take a while, so that pages asked for at once overlap at the publisher.
    rig.publisher.setPageDelayMs(150);
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    w.tsGet->cbDownPhoto->setChecked(true);
    setPagesInFlight(w.harvest(), pages);
    QObject::connect(&w.harvest(), &HarvestEngine::DayProcessed, &w, [&](const QDate& day) {
        outcome.mostPagesAhead = qMax(outcome.mostPagesAhead, pagesAskedAfter(rig, day));
    });
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.hasBox(Msg::NewestDayReached), 60000);
    QCOMPARE(rig.boxes().size(), 1);
    QVERIFY(rig.idle());
    for (const QDate& day : longDays())
        QCOMPARE(rig.pageRequests(day), 1);
    // A photo file has its name once whole (a file on its way ends in ".part").
    QTRY_COMPARE_WITH_TIMEOUT(photoFiles().size(), 2 * longDays().size(), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(w.downloads().ActiveDownloads(), 0, 60000);
    outcome.rows = rig.rows();
    outcome.mostAtOnce = rig.publisher.mostDayPagesAtOnce();
    for (const QString& line : rig.logLines())
        outcome.log.append(line.left(line.lastIndexOf(u"  "_s)));
    const QHash<QString, QByteArray> photos = photoFiles();
    for (auto it = photos.cbegin(); it != photos.cend(); ++it)
        QVERIFY2(it.value() == rig.publisher.photoBytes(u'/' + it.key()), qPrintable(it.key()));
    outcome.photos = photos.keys();
    outcome.photos.sort();
}

} // namespace

void tst_HarvestGui::pagesAheadGiveTheSameResult()
{
    RunOutcome oneByOne;
    harvestLongArchive(1, oneByOne);
    if (QTest::currentTestFailed())
        return;
    RunOutcome ahead;
    harvestLongArchive(4, ahead);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(oneByOne.mostPagesAhead, 0);
    QCOMPARE(oneByOne.mostAtOnce, 1);
    // Pages were loaded ahead: several asked for at once, never more than four (a busy machine
    // may not reach four within an answer's time), and no more than four waiting their turn
    // while a day is read.
    QVERIFY2(ahead.mostAtOnce >= 2 && ahead.mostAtOnce <= 4,
             qPrintable(QString::number(ahead.mostAtOnce)));
    QVERIFY2(ahead.mostPagesAhead >= 3 && ahead.mostPagesAhead <= 4,
             qPrintable(QString::number(ahead.mostPagesAhead)));
    QList<QStringList> expected;
    for (const QDate& day : longDays())
        expected.append(expectedRow(day));
    QCOMPARE(oneByOne.rows, expected);
    QCOMPARE(ahead.rows, oneByOne.rows);
    QCOMPARE(oneByOne.log.size(), longDays().size());
    QCOMPARE(ahead.log, oneByOne.log);
    QCOMPARE(oneByOne.photos.size(), 2 * longDays().size());
    QCOMPARE(ahead.photos, oneByOne.photos);
}

void tst_HarvestGui::stopWithPagesAheadRecordsNothingAfter()
{
    Rig rig(LongLastDay);
    const QDate slowDay{2001, 4, 26};
    rig.publisher.setPathDelayMs(SamplePublisher::dayPagePath(slowDay), 20000);
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    setPagesInFlight(w.harvest(), 4);
    QSignalSpy processed(&w.harvest(), &HarvestEngine::DayProcessed);
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);

    // The pages after the slow one are in, as many as may wait; they wait for it.
    const QList<QDate> before = longDaysBefore(slowDay);
    QTRY_VERIFY_WITH_TIMEOUT(
        processed.size() == before.size() && pagesAskedAfter(rig, slowDay) == 4, 30000);
    QVERIFY(!processed.wait(1000));
    QCOMPARE(rig.rows().size(), before.size());

    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QVERIFY(rig.idle());
    QVERIFY(!processed.wait(2000));
    QCOMPARE(processed.size(), before.size());
    QCOMPARE(rig.rows().size(), before.size());
    QCOMPARE(rig.logLines().size(), before.size());
    QVERIFY(rig.boxes().isEmpty());
    QCOMPARE(w.tsGet->dtpGet->date(), slowDay);

    // Start goes on from the day not recorded, and every day is in once.
    rig.publisher.resetFaults();
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.hasBox(Msg::NewestDayReached), 60000);
    QCOMPARE(rig.boxes().size(), 1);
    QList<QStringList> expected;
    for (const QDate& day : longDays())
        expected.append(expectedRow(day));
    QCOMPARE(rig.rows(), expected);
    QCOMPARE(rig.logLines().size(), longDays().size());
}

void tst_HarvestGui::failingPageAmongPagesAhead_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("cause"); // the message naming the cause, 0 none
    QTest::newRow("too few spans") << u"spans"_s << Msg::CauseNotADayPage;
    QTest::newRow("server error, always") << u"error"_s << Msg::FailHttpStatus;
    QTest::newRow("never answers") << u"silent"_s << Msg::CauseTimedOut;
}

void tst_HarvestGui::failingPageAmongPagesAhead()
{
    QFETCH(QString, fault);
    QFETCH(int, cause);
    Rig rig(LongLastDay);
    const QDate day{2001, 4, 27};
    const QString path = SamplePublisher::dayPagePath(day);
    if (fault == u"spans"_s)
        rig.publisher.setTooFewSpans(day);
    else if (fault == u"error"_s)
        rig.publisher.setTransientErrors(path, 100, 500);
    else
        rig.publisher.setPathDelayMs(path, 600000);
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    // A short time limit only where the page never answers: on a busy machine an ordinary page
    // may take over a second, and it must not count as unreadable.
    w.context().options().pageTimeLimitMs = fault == u"silent"_s ? 1500 : 15000;
    setPagesInFlight(w.harvest(), 4);
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.boxes().isEmpty(), 60000);
    QCOMPARE(rig.boxes().size(), 1);
    QString text = rig.message(Msg::PageNotReadable) + u"\r\n"_s + rig.url(day);
    if (cause == Msg::FailHttpStatus)
        text += u"\r\n"_s + rig.message(Msg::CauseHead) +
                rig.message(Msg::FailHttpStatus).replace(u"%1"_s, u"500 Internal Server Error"_s);
    else if (cause != 0)
        text += u"\r\n"_s + rig.message(Msg::CauseHead) + rig.message(cause);
    QCOMPARE(rig.boxes()[0].text, text);
    QVERIFY(rig.idle());

    // Loaded ahead, then three times again; the days before it are in, none after it.
    QCOMPARE(rig.pageRequests(day), 4);
    QVERIFY(pagesAskedAfter(rig, day) > 0);
    const QList<QDate> before = longDaysBefore(day);
    QList<QStringList> expected;
    for (const QDate& d : before)
        expected.append(expectedRow(d));
    QCOMPARE(rig.rows(), expected);
    QCOMPARE(rig.logLines().size(), before.size() + 1);
    QCOMPARE(w.tsGet->dtpGet->date(), day);
}

void tst_HarvestGui::busyPublisherHalvesPagesAhead_data()
{
    QTest::addColumn<int>("busyAnswers");
    QTest::addColumn<int>("retryAfter"); // seconds; -1 for no header
    QTest::addColumn<bool>("asDate");
    QTest::addColumn<int>("leastWaitMs"); // from the first request of the day to its last

    // The page pause of the rig (50 ms) when the publisher names no wait; its wait otherwise.
    // The light request for the header is the second answer.
    QTest::newRow("no Retry-After") << 1 << -1 << false << 50;
    QTest::newRow("Retry-After in seconds") << 2 << 2 << false << 2000;
    QTest::newRow("Retry-After as a date") << 2 << 6 << true << 2000;
}

void tst_HarvestGui::busyPublisherHalvesPagesAhead()
{
    QFETCH(int, busyAnswers);
    QFETCH(int, retryAfter);
    QFETCH(bool, asDate);
    QFETCH(int, leastWaitMs);
    const QString header =
        retryAfter < 0 ? QString()
        : asDate       ? QLocale::c().toString(QDateTime::currentDateTimeUtc().addSecs(retryAfter),
                                               u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s)
                       : QString::number(retryAfter);
    Rig rig(LongLastDay);
    const QDate busyDay{2001, 4, 27};
    rig.publisher.setTransientErrors(SamplePublisher::dayPagePath(busyDay), busyAnswers, 429,
                                     header);
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    setPagesInFlight(w.harvest(), 4);
    // The pages asked for after the publisher said it was busy (from the light request for its
    // header on); pages already loaded ahead before that are kept, and not counted.
    int mostAheadAfterBusy = 0;
    QObject::connect(&w.harvest(), &HarvestEngine::DayProcessed, &w, [&](const QDate& day) {
        const QList<qint64> busyTimes =
            rig.publisher.requestTimesMs(SamplePublisher::dayPagePath(busyDay));
        if (day <= busyDay || busyTimes.size() < 2)
            return;
        int ahead = 0;
        for (QDate d = day.addDays(1); d <= LongLastDay.addDays(8); d = d.addDays(1)) {
            const QList<qint64> times =
                rig.publisher.requestTimesMs(SamplePublisher::dayPagePath(d));
            if (!times.isEmpty() && times.last() > busyTimes[1])
                ++ahead;
        }
        mostAheadAfterBusy = qMax(mostAheadAfterBusy, ahead);
    });
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.hasBox(Msg::NewestDayReached), 60000);
    QCOMPARE(rig.boxes().size(), 1);
    QCOMPARE(w.harvest().pageLimit(), 2);
    // The page, the one light request for its Retry-After, and the page again after the wait;
    // at most two pages ahead from then on.
    QCOMPARE(rig.pageRequests(busyDay), 3);
    const QList<qint64> times = rig.publisher.requestTimesMs(SamplePublisher::dayPagePath(busyDay));
    QVERIFY2(times.last() - times.first() >= leastWaitMs,
             qPrintable(QString::number(times.last() - times.first())));
    QCOMPARE(mostAheadAfterBusy, 2);
    QCOMPARE(rig.rows().size(), longDays().size());
}

int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    tst_HarvestGui test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_harvestgui.moc"

// Day pages that would keep the run where it is: a page that reloads itself is read once as it
// came, and a next-day link back to a day already passed ends the run naming both days. Each
// with one page at a time and with pages loaded ahead (the fault lies past the days loaded one
// by one).
void tst_HarvestGui::pagesThatGoNowhere_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("pages");
    for (const int pages : {1, 4}) {
        const char* const ahead = pages > 1 ? "pages ahead" : "one at a time";
        QTest::addRow("refresh to itself, %s", ahead) << u"refresh"_s << pages;
        QTest::addRow("script that reloads, %s", ahead) << u"script"_s << pages;
        QTest::addRow("next link to the day before, %s", ahead) << u"back"_s << pages;
        QTest::addRow("next link to itself, %s", ahead) << u"itself"_s << pages;
    }
}

void tst_HarvestGui::pagesThatGoNowhere()
{
    QFETCH(QString, fault);
    QFETCH(int, pages);
    Rig rig(LongLastDay);
    const QDate day{2001, 4, 28};
    const QDate before{2001, 4, 27};
    SamplePublisher::PageFault refresh;
    refresh.kind = fault == u"script"_s ? SamplePublisher::PageFault::ScriptReload
                                        : SamplePublisher::PageFault::Refresh;
    if (fault == u"back"_s)
        rig.publisher.setNextLinkHref(day, SamplePublisher::dayPagePath(before));
    else if (fault == u"itself"_s)
        rig.publisher.setNextLinkHref(day, SamplePublisher::dayPagePath(day));
    else
        rig.publisher.setPageFault(SamplePublisher::dayPagePath(day), refresh);
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    setPagesInFlight(w.harvest(), pages);
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.boxes().isEmpty(), 60000);
    QCOMPARE(rig.boxes().size(), 1);
    QVERIFY(rig.idle());

    QList<QDate> read = longDays();
    if (fault == u"back"_s || fault == u"itself"_s) {
        const QDate to = fault == u"back"_s ? before : day;
        QCOMPARE(rig.boxes()[0].text,
                 rig.message(Msg::PageLinksBack)
                     .arg(day.toString(Qt::ISODate), to.toString(Qt::ISODate)));
        QCOMPARE(rig.logLines().last().left(rig.logLines().last().lastIndexOf(u"  "_s)),
                 rig.boxes()[0].text);
        read = longDaysBefore(day.addDays(1));
    } else {
        QVERIFY2(rig.hasBox(Msg::NewestDayReached), qPrintable(rig.boxes()[0].text));
    }
    // Every day page the run read was asked for once: nothing was loaded again.
    for (const QDate& d : read)
        QVERIFY2(rig.pageRequests(d) == 1, qPrintable(d.toString(Qt::ISODate)));
    QList<QStringList> expected;
    for (const QDate& d : read)
        expected.append(expectedRow(d));
    QCOMPARE(rig.rows(), expected);
}

void tst_HarvestGui::upToDateEndsAtOnce()
{
    Rig rig;
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.hasBox(Msg::NewestDayReached), 30000);
    rig.boxes().clear();

    // Start again on the day after the newest: the publisher has no page for it yet. A pause
    // before a reload would hold the box back for ten minutes, far past the wait for it.
    setPageRetryPause(w.harvest(), 600000);
    const QDate next = NextHarvestDate(LastDay);
    QCOMPARE(w.tsGet->dtpGet->date(), next);
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.boxes().isEmpty(), 30000);
    QCOMPARE(rig.boxes().size(), 1);
    QCOMPARE(rig.boxes()[0].icon, QMessageBox::Information);
    QCOMPARE(rig.boxes()[0].caption, rig.message(Msg::InformationCaption));
    QCOMPARE(
        rig.boxes()[0].text,
        rig.message(Msg::CollectionUpToDate).arg(QLocale().toString(LastDay, QLocale::LongFormat)));
    QVERIFY(rig.idle());
    QCOMPARE(rig.pageRequests(next), 1);
    QCOMPARE(w.tsGet->dtpGet->date(), next);
    QCOMPARE(rig.rows().size(), testDays().size());
}

void tst_HarvestGui::unreachablePublisherNamesTheCause()
{
    Rig rig;
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    const QString address = w.tsGet->edURL->text();
    rig.publisher.stop();
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.boxes().isEmpty(), 30000);
    QCOMPARE(rig.boxes().size(), 1);
    QCOMPARE(rig.boxes()[0].icon, QMessageBox::Critical);
    QCOMPARE(rig.boxes()[0].text,
             rig.message(Msg::PublisherUnreachable)
                     .replace(u"%1"_s, rig.message(Msg::CauseConnectionRefused)) +
                 u"\r\n"_s + address);
    QVERIFY(rig.idle());
    QVERIFY(rig.rows().isEmpty());
}

void tst_HarvestGui::progressOfAKnownRange()
{
    // 13 March, then 21 to 25 April: six days, the gap left out.
    Rig rig(LongLastDay);
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    QList<HarvestProgress> seen;
    QList<int> barMaximum;
    QStringList tips, bars;
    QObject::connect(
        &w.harvest(), &HarvestEngine::ProgressChanged, &w, [&](const HarvestProgress& progress) {
            seen.append(progress);
            barMaximum.append(w.sbPod->pbHarvest->isHidden() ? -1 : w.sbPod->pbHarvest->maximum());
            tips.append(w.tray()->tiPod->toolTip());
            bars.append(w.sbPod->pbHarvest->text());
        });
    QSignalSpy stopped(&w.harvest(), &HarvestEngine::HarvestStopped);
    w.harvest().Start(getTabRequest(w, QDate(2001, 4, 25)));
    QTRY_VERIFY_WITH_TIMEOUT(!stopped.isEmpty(), 30000);

    QCOMPARE(seen.size(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(seen[i].daysDone, i + 1);
        QCOMPARE(seen[i].daysToGo, 6);
        QCOMPARE(barMaximum[i], 6);
        // No estimate from the first days; then a finite one, none left at the end.
        if (i < 2)
            QCOMPARE(seen[i].msLeft, -1);
        else
            QVERIFY(seen[i].msLeft >= 0 && seen[i].msLeft < 60000);
        // The bar, the status panel and the tool-tip tell the same day; the bar also tells
        // the time left once there is an estimate.
        const QDate day = i == 0 ? FirstArchiveDay : ArchiveResumeDay.addDays(i - 1);
        const QString collecting = rig.message(Msg::Collecting) + FullDateText(QLocale(), day);
        QVERIFY2(tips[i].startsWith(collecting + u"\r\n"_s), qPrintable(tips[i]));
        QVERIFY2(tips[i].contains(rig.message(Msg::ProgressDays).arg(i + 1).arg(6)),
                 qPrintable(tips[i]));
        QVERIFY2(bars[i].startsWith(QString::number(i + 1) + u" / 6"_s), qPrintable(bars[i]));
        const QString timeLeft = rig.message(Msg::ProgressTimeLeft).section(u'%', 0, 0);
        QCOMPARE(bars[i].contains(timeLeft), i >= 2);
    }
    QCOMPARE(seen.last().msLeft, 0);
    QVERIFY(w.sbPod->pbHarvest->isHidden());
}

void tst_HarvestGui::progressWithoutAKnownEnd()
{
    // No last day asked for: the archive's end (4 May: fifteen days) is learnt only from the
    // publisher's pages, and until then no total is shown, let alone the days to today.
    Rig rig(LongLastDay);
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    QList<HarvestProgress> seen;
    QStringList bars;
    QObject::connect(&w.harvest(), &HarvestEngine::ProgressChanged, &w,
                     [&](const HarvestProgress& progress) {
                         seen.append(progress);
                         bars.append(w.sbPod->pbHarvest->text());
                     });
    QSignalSpy stopped(&w.harvest(), &HarvestEngine::HarvestStopped);
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!stopped.isEmpty(), 30000);

    QVERIFY(seen.size() >= 15);
    QCOMPARE(seen.first().daysToGo, 0);
    QVERIFY2(!bars.first().contains(u" / "_s), qPrintable(bars.first()));
    for (int i = 0; i < seen.size(); ++i) {
        // Unknown, or the true end once known; the bar's count follows.
        QVERIFY(seen[i].daysToGo == 0 || seen[i].daysToGo == 15);
        QCOMPARE(seen[i].msLeft >= 0, seen[i].daysToGo > 0 && seen[i].daysDone >= 3);
        QCOMPARE(bars[i].contains(u" / 15"_s), seen[i].daysToGo > 0);
        if (i > 0)
            QVERIFY(seen[i].daysToGo >= seen[i - 1].daysToGo);
    }
    // The page without a next-day link makes the end known at the latest.
    QCOMPARE(seen.last().daysDone, 15);
    QCOMPARE(seen.last().daysToGo, 15);
}

void tst_HarvestGui::hiddenInTrayNotifiesInsteadOfBoxes()
{
    Rig rig;
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    QList<QPair<QString, QString>> notices;
    QList<QDate> days;
    w.context().seams.notify = [&](const QString& title, const QString& text, const QDate& day) {
        notices.append({title, text});
        days.append(day);
    };
    w.context().seams.hiddenInTray = [] { return true; };

    // The new days and the end of the run come as one notice, not boxes: how many days, the
    // newest one's title, and that day for a click.
    QSignalSpy stopped(&w.harvest(), &HarvestEngine::HarvestStopped);
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!stopped.isEmpty(), 30000);
    QTRY_VERIFY(!notices.isEmpty());
    emit w.downloads().DownloadStatusChanged(); // the end box would come now, if at all
    QCOMPARE(notices.size(), 1);
    QVERIFY(rig.boxes().isEmpty());
    const QDate newest = testDays().last();
    QCOMPARE(notices.first().first, rig.message(Msg::DaysCollectedCaption));
    QCOMPARE(notices.first().second, rig.message(Msg::DaysCollectedNotice)
                                         .arg(testDays().size())
                                         .arg(SamplePublisher::dayFor(newest).title));
    QCOMPARE(days.first(), newest);

    // A run that records nothing new ends with its end's notice alone.
    notices.clear();
    days.clear();
    stopped.clear();
    w.tsGet->dtpGet->setDate(FirstArchiveDay);
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!stopped.isEmpty(), 30000);
    QTRY_COMPARE(notices.size(), 1);
    QVERIFY(!days.first().isValid());
    QCOMPARE(notices.first().first, rig.message(Msg::InformationCaption));
    QVERIFY(notices.first().second.startsWith(rig.message(Msg::NewestDayReached) + u'\n'));

    // A fatal error still shows its box.
    w.AppException(std::runtime_error("broken"));
    QCOMPARE(rig.boxes().size(), 1);
    QCOMPARE(rig.boxes()[0].caption, rig.message(Msg::UnexpectedErrorCaption));

    // The real tray: a window hidden with its icon shown is in the tray, and clicking a
    // notice brings it back.
    w.context().seams.hiddenInTray = nullptr;
    w.show();
    w.tray()->HideToTray();
    QVERIFY(w.tray()->IsHiddenInTray());
    emit w.tray()->tiPod->messageClicked();
    QVERIFY(w.isVisible());
    QVERIFY(!w.tray()->IsHiddenInTray());
}

// A run the user watches in the shown window tells its end in its box, and nothing else.
void tst_HarvestGui::watchedRunHasNoNotice()
{
    Rig rig;
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    QStringList notices;
    w.context().seams.notify = [&](const QString& title, const QString&, const QDate&) {
        notices.append(title);
    };
    w.context().seams.hiddenInTray = [] { return false; };
    QSignalSpy stopped(&w.harvest(), &HarvestEngine::HarvestStopped);
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!stopped.isEmpty(), 30000);
    QTRY_VERIFY(rig.hasBox(Msg::NewestDayReached));
    QCOMPARE(rig.boxes().size(), 1);
    QCOMPARE(notices, QStringList());
}

void tst_HarvestGui::endBoxSaysWhatTheRunDid()
{
    // Four days, eight photo files: one large wallpaper missing (the small one stands in), one
    // normal photo missing altogether.
    Rig rig;
    rig.publisher.setMissingLarge(SamplePublisher::dayFor(testDays()[1]).photoFileName);
    rig.publisher.setMissingPath(u"/pod/pictures/normal/"_s +
                                 SamplePublisher::dayFor(testDays()[2]).photoFileName);
    QVERIFY(rig.create());
    TfmMain& w = rig.window();
    w.tsGet->cbDownPhoto->setChecked(true);
    QTest::mouseClick(w.tsGet->btnGet, Qt::LeftButton);
    // The box waits for the run's photos.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.boxes().isEmpty(), 30000);
    QCOMPARE(rig.boxes().size(), 1);
    QCOMPARE(w.downloads().ActiveDownloads(), 0);
    QCOMPARE(rig.boxes()[0].text, rig.message(Msg::NewestDayReached) + u"\r\n"_s +
                                      rig.message(Msg::SummaryDays).arg(4).arg(0).arg(0) +
                                      u"\r\n"_s +
                                      rig.message(Msg::SummaryPhotos).arg(6).arg(1).arg(1).arg(0));
}
