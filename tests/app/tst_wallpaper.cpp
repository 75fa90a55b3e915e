#include "app/MessageIds.h"
#include "app/PodApplication.h"
#include "app/PodTray.h"
#include "app/TfmMain.h"
#include "app/WallpaperSetter.h"
#include "download/PhotoUrls.h"
#include "store/RecordStore.h"
#include "support/ContextFixture.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "view/ViewTab.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int WaitMs = 15000;
// A name with a blank, an ampersand, a quote and a letter outside ASCII: it must reach the tools
// exactly as it is, never through a shell.
const QString PhotoName = u"sea & sky's 海.jpg"_s;
const QByteArray PhotoBytes = "\xff\xd8\xff\xe0 a photo \xff\xd9";

// Stands in for the desktop portal: records each SetWallpaperFile call with the bytes of the
// file it was handed, then answers the request with `response`.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Wallpaper")

public:
    FakePortal(const QDBusConnection& bus, uint response) : m_bus(bus), m_response(response) {}

    int calls = 0;
    QByteArray received;
    QVariantMap options;

public slots:
    QDBusObjectPath SetWallpaperFile(const QString& parentWindow,
                                     const QDBusUnixFileDescriptor& file,
                                     const QVariantMap& callOptions, const QDBusMessage& message)
    {
        Q_UNUSED(parentWindow);
        ++calls;
        options = callOptions;
        QFile photo;
        if (photo.open(file.fileDescriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            received = photo.readAll();
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QString handle = u"/org/freedesktop/portal/desktop/request/"_s + sender + u'/' +
                               callOptions.value(u"handle_token"_s).toString();
        // The answer comes after the call's reply, as a real portal's does.
        QTimer::singleShot(0, this, [this, handle] {
            QDBusMessage response = QDBusMessage::createSignal(
                handle, u"org.freedesktop.portal.Request"_s, u"Response"_s);
            response << m_response << QVariantMap();
            m_bus.send(response);
        });
        return QDBusObjectPath(handle);
    }

private:
    QDBusConnection m_bus;
    uint m_response;
};

// A command that records each run's arguments, one a line, with "--" after each run.
void writeFakeTool(const QString& folder, const QString& name, const QByteArray& extra = {})
{
    const QString path = folder + u'/' + name;
    WriteTextFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" +
                            QFile::encodeName(folder) + "/calls.log\"\necho -- >> \"" +
                            QFile::encodeName(folder) + "/calls.log\"\n" + extra);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The runs the fake tools recorded, each as its program's arguments.
QList<QStringList> recordedCalls(const QString& folder)
{
    QList<QStringList> calls;
    QStringList current;
    const QStringList lines =
        QString::fromUtf8(ReadFileBytes(folder + u"/calls.log"_s)).split(u'\n');
    for (const QString& line : lines) {
        if (line == u"--"_s) {
            calls.append(current);
            current.clear();
        } else if (!line.isEmpty()) {
            current.append(line);
        }
    }
    return calls;
}

} // namespace

class tst_Wallpaper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void portal_data();
    void portal();
    void desktopTools_data();
    void desktopTools();
    void withoutTool_data();
    void withoutTool();
    void windowSetsTheDaysPhoto_data();
    void windowSetsTheDaysPhoto();

private:
    // A connection of its own to the private bus.
    QDBusConnection connect(const QString& name);
    // Sets `photo` through `bus`; false when no result came.
    bool setWallpaper(const QDBusConnection& bus, const QString& photo);

    QTemporaryDir m_busFolder;
    QProcess m_busDaemon;
    QString m_busAddress;
    QStringList m_connections;
    std::unique_ptr<QTemporaryDir> m_tools;
    std::unique_ptr<WorkingFolderFixture> m_folder;
    QString m_photo;
    QByteArray m_path;
    QByteArray m_desktop;
    bool m_done = false;
    bool m_ok = false;
    QString m_message;
};

void tst_Wallpaper::initTestCase()
{
    // A session bus of the suite's own; the window's session bus is that one too.
    m_busDaemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address"_s,
                                         u"--address=unix:dir="_s + m_busFolder.path()});
    QVERIFY2(m_busDaemon.waitForStarted(), "dbus-daemon (package dbus-daemon) is needed");
    QTRY_VERIFY_WITH_TIMEOUT(m_busDaemon.canReadLine(), WaitMs);
    m_busAddress = QString::fromUtf8(m_busDaemon.readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
    m_path = qgetenv("PATH");
    m_desktop = qgetenv("XDG_CURRENT_DESKTOP");
}

void tst_Wallpaper::init()
{
    m_tools = std::make_unique<QTemporaryDir>();
    // Only the fake tools can be found.
    qputenv("PATH", m_tools->path().toUtf8());
    m_folder = std::make_unique<WorkingFolderFixture>();
    m_photo = QDir::current().absoluteFilePath(LargePhotoFolder + PhotoName);
    WriteTextFile(m_photo, PhotoBytes);
    m_done = false;
}

void tst_Wallpaper::cleanup()
{
    for (const QString& name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    m_connections.clear();
    m_folder.reset();
    m_tools.reset();
    qputenv("PATH", m_path);
    qputenv("XDG_CURRENT_DESKTOP", m_desktop);
}

void tst_Wallpaper::cleanupTestCase()
{
    m_busDaemon.kill();
    m_busDaemon.waitForFinished();
}

QDBusConnection tst_Wallpaper::connect(const QString& name)
{
    m_connections.append(name);
    return QDBusConnection::connectToBus(m_busAddress, name);
}

bool tst_Wallpaper::setWallpaper(const QDBusConnection& bus, const QString& photo)
{
    ContextFixture context;
    WallpaperSetter setter(context.context, bus);
    QSignalSpy finished(&setter, &WallpaperSetter::Finished);
    if (!setter.start(photo) || !finished.wait(WaitMs) || finished.size() != 1)
        return false;
    m_ok = finished.first().at(0).toBool();
    m_message = finished.first().at(1).toString();
    return true;
}

void tst_Wallpaper::portal_data()
{
    QTest::addColumn<uint>("response");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("message");
    QTest::addColumn<int>("toolRuns"); // the desktop's own tool, run when the portal could not
    QTest::newRow("set") << 0u << true << Msg::WallpaperSet << 0;
    QTest::newRow("cancelled by the user") << 1u << false << Msg::WallpaperCancelled << 0;
    QTest::newRow("portal failed") << 2u << true << Msg::WallpaperSet << 2;
}

void tst_Wallpaper::portal()
{
    QFETCH(uint, response);
    QFETCH(bool, ok);
    QFETCH(int, message);
    QFETCH(int, toolRuns);

    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    writeFakeTool(m_tools->path(), u"gsettings"_s);
    QDBusConnection portalBus = connect(u"portal"_s);
    QVERIFY(portalBus.isConnected());
    FakePortal portal(portalBus, response);
    QVERIFY(portalBus.registerObject(u"/org/freedesktop/portal/desktop"_s, &portal,
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(portalBus.registerService(u"org.freedesktop.portal.Desktop"_s));

    QVERIFY(setWallpaper(connect(u"client"_s), m_photo));
    QCOMPARE(m_ok, ok);
    ContextFixture context;
    QCOMPARE(m_message, context.context.MessageText(message));
    // The portal got the photo itself through the descriptor, to set without a preview.
    QCOMPARE(portal.calls, 1);
    QCOMPARE(portal.received, PhotoBytes);
    QCOMPARE(portal.options.value(u"show-preview"_s).toBool(), false);
    QCOMPARE(recordedCalls(m_tools->path()).size(), toolRuns);
}

void tst_Wallpaper::desktopTools_data()
{
    QTest::addColumn<QString>("desktop"); // XDG_CURRENT_DESKTOP
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QByteArray>("toolOutput");    // what the fake tool also prints
    QTest::addColumn<QList<QStringList>>("calls"); // "PATH" and "URI" stand for the photo

    const QString gnome = u"org.gnome.desktop.background"_s;
    QTest::newRow("GNOME") << u"ubuntu:GNOME"_s << u"gsettings"_s << QByteArray()
                           << QList<QStringList>{
                                  {u"set"_s, gnome, u"picture-uri"_s, u"URI"_s},
                                  {u"set"_s, gnome, u"picture-uri-dark"_s, u"URI"_s}};
    QTest::newRow("Cinnamon") << u"X-Cinnamon"_s << u"gsettings"_s << QByteArray()
                              << QList<QStringList>{{u"set"_s, u"org.cinnamon.desktop.background"_s,
                                                     u"picture-uri"_s, u"URI"_s}};
    QTest::newRow("MATE") << u"MATE"_s << u"gsettings"_s << QByteArray()
                          << QList<QStringList>{{u"set"_s, u"org.mate.background"_s,
                                                 u"picture-filename"_s, u"PATH"_s}};
    QTest::newRow("KDE Plasma") << u"KDE"_s << u"plasma-apply-wallpaperimage"_s << QByteArray()
                                << QList<QStringList>{{u"PATH"_s}};
    // Each monitor's picture, and no other property.
    const QByteArray properties = "echo /backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                                  "echo /backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
                                  "echo /backdrop/screen0/monitoreDP-1/workspace0/last-image\n";
    const QStringList xfce = {u"-c"_s, u"xfce4-desktop"_s, u"-p"_s};
    QTest::newRow("Xfce")
        << u"XFCE"_s << u"xfconf-query"_s << properties
        << QList<QStringList>{
               {u"-c"_s, u"xfce4-desktop"_s, u"-l"_s},
               xfce + QStringList{u"/backdrop/screen0/monitorHDMI-1/workspace0/last-image"_s,
                                  u"-s"_s, u"PATH"_s},
               xfce + QStringList{u"/backdrop/screen0/monitoreDP-1/workspace0/last-image"_s,
                                  u"-s"_s, u"PATH"_s}};
    QTest::newRow("LXQt") << u"LXQt"_s << u"pcmanfm-qt"_s << QByteArray()
                          << QList<QStringList>{{u"--set-wallpaper"_s, u"PATH"_s}};
    QTest::newRow("sway") << u"sway"_s << u"swaymsg"_s << QByteArray()
                          << QList<QStringList>{
                                 {u"output"_s, u"*"_s, u"bg"_s, u"PATH"_s, u"fill"_s}};
}

void tst_Wallpaper::desktopTools()
{
    QFETCH(QString, desktop);
    QFETCH(QString, tool);
    QFETCH(QByteArray, toolOutput);
    QFETCH(QList<QStringList>, calls);

    qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
    writeFakeTool(m_tools->path(), tool, toolOutput);
    // The bus has no portal: the desktop's own tool is used.
    QVERIFY(setWallpaper(connect(u"client"_s), m_photo));
    QVERIFY2(m_ok, qPrintable(m_message));
    ContextFixture context;
    QCOMPARE(m_message, context.context.MessageText(Msg::WallpaperSet));

    const QString uri = QUrl::fromLocalFile(m_photo).toString(QUrl::FullyEncoded);
    for (QStringList& call : calls)
        call.replaceInStrings(u"PATH"_s, m_photo).replaceInStrings(u"URI"_s, uri);
    QCOMPARE(recordedCalls(m_tools->path()), calls);
}

void tst_Wallpaper::withoutTool_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QByteArray>("gsettings"); // the fake's extra lines; empty: not installed
    QTest::addColumn<bool>("photoThere");
    QTest::addColumn<int>("message");
    QTest::addColumn<QStringList>("arguments"); // of the message; "PHOTO" for the photo's path

    QTest::newRow("tool not installed")
        << u"GNOME"_s << QByteArray() << true << Msg::WallpaperToolMissing
        << QStringList{u"gsettings"_s, u"libglib2.0-bin"_s};
    QTest::newRow("unknown desktop")
        << u"Hyprland"_s << QByteArray("exit 0\n") << true << Msg::NoWallpaperTool
        << QStringList{u"XDG_CURRENT_DESKTOP=Hyprland"_s};
    QTest::newRow("tool fails") << u"GNOME"_s << QByteArray("echo 'No such schema' >&2\nexit 1\n")
                                << true << Msg::WallpaperToolFailed
                                << QStringList{u"gsettings"_s, u"No such schema"_s};
    QTest::newRow("photo missing") << u"GNOME"_s << QByteArray("exit 0\n") << false
                                   << Msg::WallpaperPhotoUnreadable << QStringList{u"PHOTO"_s};
}

void tst_Wallpaper::withoutTool()
{
    QFETCH(QString, desktop);
    QFETCH(QByteArray, gsettings);
    QFETCH(bool, photoThere);
    QFETCH(int, message);
    QFETCH(QStringList, arguments);

    qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
    if (!gsettings.isEmpty())
        writeFakeTool(m_tools->path(), u"gsettings"_s, gsettings);
    const QString photo = photoThere ? m_photo : m_photo + u".gone"_s;
    QVERIFY(setWallpaper(connect(u"client"_s), photo));
    QVERIFY(!m_ok);
    ContextFixture context;
    QString expected = context.context.MessageText(message);
    for (const QString& argument : std::as_const(arguments))
        expected = expected.arg(argument == u"PHOTO"_s ? photo : argument);
    QCOMPARE(m_message, expected);
    // A tool that cannot do it changes nothing after it.
    QVERIFY(recordedCalls(m_tools->path()).size() <= 1);
}

void tst_Wallpaper::windowSetsTheDaysPhoto_data()
{
    QTest::addColumn<bool>("fromTray");     // the newest day from the tray, else the View tab's day
    QTest::addColumn<QStringList>("files"); // the photo files on disk
    QTest::addColumn<QString>("expected");  // the file set, "" for none
    const QString large = LargePhotoFolder + u"day.jpg"_s;
    const QString normal = NormalPhotoFolder + u"day.jpg"_s;
    QTest::newRow("view: large wallpaper") << false << QStringList{large, normal} << large;
    QTest::newRow("view: only the normal photo") << false << QStringList{normal} << normal;
    QTest::newRow("view: no photo") << false << QStringList() << QString();
    QTest::newRow("tray: newest day") << true << QStringList{large, normal} << large;
}

void tst_Wallpaper::windowSetsTheDaysPhoto()
{
    QFETCH(bool, fromTray);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);

    qputenv("XDG_CURRENT_DESKTOP", "MATE");
    writeFakeTool(m_tools->path(), u"gsettings"_s);
    // Two recorded days: the day shown has the photo files of the row, the day before has all.
    const QDate day(2001, 4, 22);
    {
        StoreConnection store;
        store.open();
        InsertDay(store, DayTexts{u"Earlier"_s, {}, {}, {}, {}, {}, {}, u"earlier.jpg"_s},
                  day.addDays(-1));
        InsertDay(store, DayTexts{u"Shown"_s, {}, {}, {}, {}, {}, {}, u"day.jpg"_s}, day);
    }
    WriteTextFile(NormalPhotoFolder + u"earlier.jpg"_s, PhotoBytes);
    WriteTextFile(LargePhotoFolder + u"earlier.jpg"_s, PhotoBytes);
    for (const QString& file : files)
        WriteTextFile(file, PhotoBytes);

    WindowFixture fixture;
    QVERIFY(fixture.start());
    if (fromTray) {
        fixture->tray()->miWallpaper->trigger();
    } else {
        {
            const QSignalBlocker blocker(fixture->tsView->dtpView);
            fixture->tsView->dtpView->setDate(day);
        }
        fixture->tsView->btnWallpaper->click();
    }
    QTRY_COMPARE_WITH_TIMEOUT(fixture.boxes.boxes.size(), 1, WaitMs);
    const RecordedBox box = fixture.boxes.boxes.first();
    QCOMPARE(box.caption, fixture->MessageText(Msg::WallpaperCaption));
    if (expected.isEmpty()) {
        QCOMPARE(box.text, fixture->MessageText(Msg::NoPhotoForWallpaper));
        QVERIFY(recordedCalls(m_tools->path()).isEmpty());
        return;
    }
    QCOMPARE(box.text, fixture->MessageText(Msg::WallpaperSet));
    const QList<QStringList> calls = recordedCalls(m_tools->path());
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().last(), QDir::current().absoluteFilePath(expected));
}

int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    tst_Wallpaper test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_wallpaper.moc"
