#include "app/PodApplication.h"
#include "app/TfmMain.h"
#include "base/MessageIds.h"
#include "desktop/DesktopNotifier.h"
#include "desktop/PodTray.h"
#include "get/GetTab.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"
#include "support/SessionBus.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "view/ViewTab.h"
#include "widgets/Resource.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int WaitMs = 30000;
const QString Service = u"org.freedesktop.Notifications"_s;
const QString Path = u"/org/freedesktop/Notifications"_s;

// Stands in for the desktop's notification service: records each notice and answers it with
// a new id; click() sends what the service sends when the user clicks a notice.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit FakeNotifications(const QDBusConnection& bus) : m_bus(bus) {}

    struct Notice
    {
        QString appName, appIcon, summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Notice> notices;

    void send(const QString& signal, uint id, const QVariant& second)
    {
        QDBusMessage message = QDBusMessage::createSignal(Path, Service, signal);
        message << id << second;
        m_bus.send(message);
    }

public slots:
    uint Notify(const QString& appName, uint, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int)
    {
        notices.append({appName, appIcon, summary, body, actions, hints});
        return uint(100 + notices.size());
    }

private:
    QDBusConnection m_bus;
};

} // namespace

class tst_Notices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clickShowsTheDay_data();
    void clickShowsTheDay();
    void noServiceHandsTheNoticeBack();

private:
    QDBusConnection connect(const QString& name);

    SessionBus m_bus;
};

void tst_Notices::initTestCase()
{
    // A bus of the suite's own, where the fake service and the window meet.
    QVERIFY2(m_bus.start(WaitMs), "dbus-daemon (package dbus-daemon) is needed");
}

QDBusConnection tst_Notices::connect(const QString& name)
{
    return m_bus.connect(name);
}

void tst_Notices::clickShowsTheDay_data()
{
    // What the service sends: the action's key, and whether the notice was closed first.
    // The reason a closed notice gives (1 expired, 2 dismissed by the user), 0 for none; and
    // whether the window was restored from the tray (and showed the View tab) before the click.
    QTest::addColumn<QString>("action");
    QTest::addColumn<uint>("closedFirst");
    QTest::addColumn<bool>("restoredFirst");
    QTest::addColumn<bool>("shows");
    QTest::newRow("click") << u"default"_s << 0u << false << true;
    QTest::newRow("another action") << u"other"_s << 0u << false << false;
    QTest::newRow("dismissed, then a late click") << u"default"_s << 2u << false << false;
    QTest::newRow("expired, clicked in the desktop's list") << u"default"_s << 1u << false << true;
    QTest::newRow("window restored before the click") << u"default"_s << 0u << true << true;
    QTest::newRow("window restored, expired, then a click") << u"default"_s << 1u << true << true;
}

void tst_Notices::clickShowsTheDay()
{
    QFETCH(QString, action);
    QFETCH(uint, closedFirst);
    QFETCH(bool, restoredFirst);
    QFETCH(bool, shows);
    const QDate day(2001, 4, 22);
    WorkingFolderFixture folder;
    {
        StoreConnection store;
        store.open();
        for (const QDate& d : {QDate(2001, 3, 13), day, QDate(2001, 4, 23)}) {
            DayTexts texts;
            texts.Title = EncodeFieldText(u"Title of "_s + d.toString(Qt::ISODate));
            texts.Photo = d.toString(u"yyyyMMdd"_s) + u".jpg"_s;
            InsertDay(store, texts, d);
        }
    }
    QDBusConnection serviceBus = connect(u"service"_s);
    FakeNotifications service(serviceBus);
    QVERIFY(serviceBus.registerObject(Path, &service, QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus.registerService(Service));

    {
        WindowFixture window;
        QVERIFY(window.start());
        window->tray()->UseNotificationBus(connect(u"window"_s));
        window->show();
        window->tray()->HideToTray();

        // Through the window's own seam, as a new day announces itself.
        window->context().Notify(u"New photo of the day"_s, u"Title of 2001-04-22"_s, day);
        QTRY_COMPARE_WITH_TIMEOUT(service.notices.size(), 1, WaitMs);
        const FakeNotifications::Notice& notice = service.notices.first();
        QCOMPARE(notice.appName, ApplicationTitle());
        QCOMPARE(notice.appIcon, u"pod"_s);
        QCOMPARE(notice.summary, u"New photo of the day"_s);
        QCOMPARE(notice.body, u"Title of 2001-04-22"_s);
        QCOMPARE(notice.actions.value(0), u"default"_s);
        QCOMPARE(notice.actions.value(1), window->MessageText(Msg::ShowNotice));
        QVERIFY(notice.hints.contains(u"image-data"_s));

        if (restoredFirst) {
            // Back from the tray by its icon, on the View tab showing the newest day of then.
            window->tray()->miRestoreClick();
            window->pcMain->setCurrentWidget(window->tsView);
            QTRY_COMPARE(window->tsView->dtpView->date(), QDate(2001, 4, 23));
        }
        if (closedFirst > 0)
            service.send(u"NotificationClosed"_s, 101, QVariant::fromValue(closedFirst));
        service.send(u"ActionInvoked"_s, 101, action);
        if (shows) {
            QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), WaitMs);
            QCOMPARE(window->pcMain->currentWidget(), window->tsView);
            QTRY_COMPARE(window->tsView->dtpView->date(), day);
        } else {
            // A later notice's click is heard, so this one's would have been by then.
            window->context().Notify(u"t"_s, u"b"_s, QDate());
            QTRY_COMPARE_WITH_TIMEOUT(service.notices.size(), 2, WaitMs);
            service.send(u"ActionInvoked"_s, 102, u"default"_s);
            QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), WaitMs);
            QCOMPARE(window->pcMain->currentWidget(), window->tsGet);
        }
    }
    QDBusConnection::disconnectFromBus(u"window"_s);
    QDBusConnection::disconnectFromBus(u"service"_s);
}

void tst_Notices::noServiceHandsTheNoticeBack()
{
    // Nobody owns the service on this bus: the notice comes back for the tray's balloon.
    QDBusConnection bus = connect(u"alone"_s);
    QVERIFY(!bus.interface()->isServiceRegistered(Service));
    DesktopNotifier notifier(bus, u"pod"_s);
    QSignalSpy unanswered(&notifier, &DesktopNotifier::Unanswered);
    notifier.Notify(u"title"_s, u"text"_s, QDate(2001, 4, 22));
    QVERIFY(unanswered.wait(WaitMs));
    QCOMPARE(unanswered.first().at(2).toDate(), QDate(2001, 4, 22));
    QDBusConnection::disconnectFromBus(u"alone"_s);
}

int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    tst_Notices test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notices.moc"
