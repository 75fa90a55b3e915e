#include "app/PodApplication.h"
#include "app/TfmMain.h"
#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "desktop/DailyCollector.h"
#include "desktop/PodTray.h"
#include "get/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "run/CollectionSession.h"
#include "samplepub/SamplePublisher.h"
#include "store/ArchiveDays.h"
#include "store/RecordStore.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The short archive at first (13 March, 21 and 22 April 2001), and the day published later.
const QDate FirstLastDay{2001, 4, 22};
const QDate LaterDay{2001, 4, 23};
constexpr int WaitMs = 30000;

// A ready working folder, the sample publisher and the window talking to it, with its boxes and
// its notices recorded.
class Rig
{
public:
    explicit Rig(int intervalMs) : fixture(optionsFor(intervalMs))
    {
        fixture.boxes.warnEach = true;
        fixture->context().seams.notify = [this](const QString& title, const QString& text,
                                                 const QDate&) {
            notices.append({title, text});
        };
    }

    // The one notice of a run that recorded these days (the newest last).
    QStringList noticeOf(const QList<QDate>& days) const
    {
        const QString title = SamplePublisher::dayFor(days.last()).title;
        if (days.size() == 1)
            return {fixture->MessageText(Msg::NewDayNotice), title};
        return {fixture->MessageText(Msg::DaysCollectedCaption),
                fixture->MessageText(Msg::DaysCollectedNotice).arg(days.size()).arg(title)};
    }

    WorkingFolderFixture folder;
    SamplePublisher publisher{FirstLastDay};
    bool serving = publisher.start();
    WindowFixture fixture;
    QList<QStringList> notices;

private:
    PodOptions optionsFor(int intervalMs)
    {
        PodOptions options;
        options.publisherHost = publisher.hostPort();
        options.homeHost = publisher.hostPort();
        options.collectIntervalMs = intervalMs;
        return options;
    }
};

QStringList logLines()
{
    return QString::fromUtf8(ReadFileBytes(u"pod.log"_s)).split(u"\r\n"_s, Qt::SkipEmptyParts);
}

} // namespace

class tst_DailyCollect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void collectsEachNewDayQuietly();
    void trayActionKeepsTheSetting();
    void leavesTheUsersHarvestAlone();
    void onlyASuccessStartsTheRun();
};

void tst_DailyCollect::initTestCase()
{
    // The settings of this suite stay apart from the user's.
    QStandardPaths::setTestModeEnabled(true);
    QSettings().clear();
}

void tst_DailyCollect::cleanup()
{
    QSettings().clear();
}

void tst_DailyCollect::collectsEachNewDayQuietly()
{
    QSettings().setValue(AutomaticCollectionKey, true);
    Rig rig(200);
    QVERIFY(rig.serving);
    QVERIFY(rig.fixture.start());
    QVERIFY(rig.fixture->tray()->miAutoCollect->isChecked());

    // At start: nothing is recorded, so the whole archive comes, announced by one notice.
    QList<QDate> days = SamplePublisher::archiveDays(FirstLastDay);
    QTRY_COMPARE_WITH_TIMEOUT(rig.notices, QList<QStringList>{rig.noticeOf(days)}, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.fixture->harvest().isHarvesting(), WaitMs);
    QCOMPARE(rig.fixture->tsGet->btnGet->property("Tag").toInt(), 32106);

    // A later check finds the day published since, records it and fetches its photos.
    rig.publisher.setLastDay(LaterDay);
    days.append(LaterDay);
    QTRY_COMPARE_WITH_TIMEOUT(
        rig.notices,
        (QList<QStringList>{rig.noticeOf(days.mid(0, days.size() - 1)), rig.noticeOf({LaterDay})}),
        WaitMs);
    QVERIFY(IsDateRecorded(LaterDay));
    const QString photo = SamplePublisher::dayFor(LaterDay).photoFileName;
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(NormalPhotoFolder + photo).size() > 0 &&
                                 QFileInfo(LargePhotoFolder + photo).size() > 0,
                             WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.fixture->harvest().isHarvesting(), WaitMs);

    // Quietly: no box, not even at the archive's end. The checks in between only asked: one log
    // line per day, none harvested twice.
    QVERIFY2(rig.fixture.boxes.boxes.isEmpty(), qPrintable(rig.fixture.boxes.summary()));
    QCOMPARE(logLines().size(), days.size());
    QVERIFY(rig.publisher.requestCount(SamplePublisher::dayPagePath(LaterDay)) >= 2);
    // Nothing of the quiet runs stays with the user's Start: its run tells its end, here at once
    // that the collection is up to date.
    rig.fixture.boxes.warnEach = false;
    rig.fixture->tsGet->tsGetShow();
    rig.fixture->tsGet->btnGetClick();
    QTRY_COMPARE_WITH_TIMEOUT(rig.fixture.boxes.boxes.size(), 1, WaitMs);
    QCOMPARE(rig.fixture.boxes.boxes.first().text,
             rig.fixture->MessageText(Msg::CollectionUpToDate)
                 .arg(QLocale().toString(LaterDay, QLocale::LongFormat)));
}

void tst_DailyCollect::trayActionKeepsTheSetting()
{
    Rig rig(60000);
    QVERIFY(rig.serving);
    QVERIFY(rig.fixture.start());
    QAction* action = rig.fixture->tray()->miAutoCollect;
    // Off by default.
    QVERIFY(action->isCheckable());
    QVERIFY(!action->isChecked());
    QVERIFY(!rig.fixture->collector().isEnabled());
    QCOMPARE(action->text(), rig.fixture->MessageText(Msg::AutomaticCollectionAction));

    for (const bool on : {true, false}) {
        action->trigger();
        QCOMPARE(action->isChecked(), on);
        QCOMPARE(QSettings().value(AutomaticCollectionKey).toBool(), on);
        QCOMPARE(rig.fixture->collector().isEnabled(), on);
    }
    // Switched on elsewhere (the settings dialog), the window follows.
    QSettings().setValue(AutomaticCollectionKey, true);
    rig.fixture->ApplyAutomaticCollection();
    QVERIFY(action->isChecked());
    QVERIFY(rig.fixture->collector().isEnabled());
}

void tst_DailyCollect::leavesTheUsersHarvestAlone()
{
    Rig rig(60000);
    QVERIFY(rig.serving);
    QVERIFY(rig.fixture.start());
    rig.fixture.boxes.warnEach = false;
    // The question about the first day takes a while; the user presses Start meanwhile.
    const QString firstPage = SamplePublisher::dayPagePath(FirstArchiveDay);
    rig.publisher.setPathDelayMs(firstPage, 1500);
    QSignalSpy checked(&rig.fixture->collector(), &DailyCollector::Checked);
    rig.fixture->tray()->miAutoCollect->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(rig.publisher.requestCount(firstPage), 1, WaitMs);
    rig.fixture->tsGet->tsGetShow();
    rig.fixture->tsGet->btnGetClick();
    QVERIFY(rig.fixture->harvest().isHarvesting());

    // The answer finds the user's harvest going: no second start, no notices.
    QVERIFY(checked.wait(WaitMs));
    QCOMPARE(checked.first().at(1).toBool(), false);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.fixture->harvest().isHarvesting(), WaitMs);
    QVERIFY(rig.notices.isEmpty());
    QCOMPARE(logLines().size(), SamplePublisher::archiveDays(FirstLastDay).size());
    // The user's harvest ends with its box at the archive's last day, once its photos are in.
    QTRY_COMPARE_WITH_TIMEOUT(rig.fixture.boxes.boxes.size(), 1, WaitMs);
    QVERIFY(rig.fixture.boxes.boxes.first().text.startsWith(
        rig.fixture->MessageText(Msg::NewestDayReached)));
}

// A check starts a run only on a success: a busy publisher's answer waits for the next check,
// and a switch-off while the question is out starts nothing.
void tst_DailyCollect::onlyASuccessStartsTheRun()
{
    Rig rig(300);
    QVERIFY(rig.serving);
    QVERIFY(rig.fixture.start());
    rig.fixture.boxes.warnEach = false;
    const QString firstPage = SamplePublisher::dayPagePath(FirstArchiveDay);
    rig.publisher.setTransientErrors(firstPage, 2, 503);
    QSignalSpy checked(&rig.fixture->collector(), &DailyCollector::Checked);
    rig.fixture->tray()->miAutoCollect->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(checked.size() >= 3, WaitMs);
    // Two answers of 503, neither starting a run, then the page itself.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(checked.at(i).at(0).toDate(), FirstArchiveDay);
        QCOMPARE(checked.at(i).at(1).toBool(), i == 2);
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig.notices.size(), 1, WaitMs);
    QCOMPARE(rig.notices.first(), rig.noticeOf(SamplePublisher::archiveDays(FirstLastDay)));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.fixture->harvest().isHarvesting(), WaitMs);

    // Switched off while the next question is out: its answer starts nothing.
    const QString laterPage = SamplePublisher::dayPagePath(LaterDay);
    rig.publisher.setPathDelayMs(laterPage, 1500);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.fixture->session().isAsking(), WaitMs);
    rig.publisher.setLastDay(LaterDay);
    const int asked = rig.publisher.requestCount(laterPage);
    QTRY_COMPARE_WITH_TIMEOUT(rig.publisher.requestCount(laterPage), asked + 1, WaitMs);
    rig.fixture->tray()->miAutoCollect->trigger();
    QVERIFY(!rig.fixture->collector().isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.fixture->session().isAsking(), WaitMs);
    QVERIFY(!rig.fixture->harvest().isHarvesting());
    QCOMPARE(rig.publisher.requestCount(laterPage), asked + 1);
    QVERIFY(!IsDateRecorded(LaterDay));
}

int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    tst_DailyCollect test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dailycollect.moc"
