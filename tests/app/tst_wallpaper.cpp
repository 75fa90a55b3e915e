#include "app/PodApplication.h"
#include "app/TfmMain.h"
#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "desktop/PodTray.h"
#include "run/WallpaperSetter.h"
#include "store/RecordStore.h"
#include "support/ContextFixture.h"
#include "support/SessionBus.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "view/ViewTab.h"
#include "widgets/UiSeams.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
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

// A stand-in for a desktop tool: it reads its arguments the way the real tool does and records
// what it understood, each run's arguments ended by NUL and each run by "--". gsettings reads
// its value as GVariant text; swaymsg joins its arguments into sway commands, which sway splits
// at ";" and "," outside quotes and into arguments at blanks outside quotes, takes the quotes
// off, and expands a background's path as a shell word (through a shell here, so that a
// command let through would run). The other tools take their arguments as they are. `extra`
// is shell code run after the recording.
const char* const FakeToolScript = R"(#!/usr/bin/perl
use strict;
my ($tool, $log, $extra) = (@TOOL@, @LOG@, @EXTRA@);

sub gvariant {
    my ($v) = @_;
    return "(not a string) $v" unless $v =~ /\A'(.*)'\z/s;
    my $s = $1;
    my $out = '';
    my %esc = (n => "\n", t => "\t", r => "\r", b => "\b", f => "\f", v => "\x0b", a => "\a");
    while ($s =~ /\G(?:\\u([0-9a-fA-F]{4})|\\(.)|(')|(.))/gs) {
        if (defined $1) { $out .= chr(hex $1) }
        elsif (defined $2) { $out .= exists $esc{$2} ? $esc{$2} : $2 }
        elsif (defined $3) { return "(quote inside) $v" }
        else { $out .= $4 }
    }
    return $out;
}

# Splits at the characters of $delims outside quotes, as sway does.
sub sway_split {
    my ($text, $delims) = @_;
    my @parts;
    my ($cur, $str, $chr, $esc) = ('', 0, 0, 0);
    for my $ch (split //, $text) {
        if ($ch eq '"' && !$chr && !$esc) { $str = !$str }
        elsif ($ch eq "'" && !$str && !$esc) { $chr = !$chr }
        elsif ($ch eq '\\') { $esc = !$esc; $cur .= $ch; next }
        elsif (!$str && !$chr && !$esc && index($delims, $ch) >= 0) {
            push @parts, $cur; $cur = ''; next;
        }
        $esc = 0;
        $cur .= $ch;
    }
    push @parts, $cur;
    return @parts;
}

sub strip_quotes {
    my ($arg) = @_;
    my ($out, $str, $chr, $esc) = ('', 0, 0, 0);
    for my $ch (split //, $arg) {
        if ($ch eq "'" && !$str && !$esc) { $chr = !$chr; next }
        if ($ch eq '"' && !$chr && !$esc) { $str = !$str; next }
        $esc = $ch eq '\\' ? !$esc : 0;
        $out .= $ch;
    }
    return $out;
}

sub wordexp {
    my ($src) = @_;
    1 while $src =~ s/  / \\ /;
    open(my $sh, '-|', '/bin/sh', '-c', 'eval "set -- $1" && for w in "$@"; do printf "%s\0" "$w"; done', 'sh', $src) or die;
    local $/;
    my $words = <$sh>;
    close $sh;
    return join(' ', split(/\0/, $words // ''));
}

my @runs;
if ($tool eq 'gsettings' && @ARGV == 4 && $ARGV[0] eq 'set') {
    push @runs, [@ARGV[0 .. 2], gvariant($ARGV[3])];
} elsif ($tool eq 'swaymsg') {
    for my $command (sway_split(join(' ', @ARGV), ';,')) {
        my @args = grep { length } sway_split($command, " \t\n");
        @args = map { /\A["']/ ? strip_quotes($_) : $_ } @args;
        if (@args > 3 && "@args[0 .. 2]" eq 'output * bg') {
            my ($mode) = grep { $args[$_] =~ /\A(fill|fit|stretch|center|tile)\z/ } 3 .. $#args;
            $mode //= @args;
            push @runs, [@args[0 .. 2], wordexp(join(' ', @args[3 .. $mode - 1])), @args[$mode .. $#args]];
        } else {
            push @runs, [@args];
        }
    }
} else {
    push @runs, [@ARGV];
}
open(my $f, '>>', $log) or die;
print $f map { join('', map { "$_\0" } @$_) . "--\0" } @runs;
close $f;
exec '/bin/sh', '-c', $extra if length $extra;
)";

// A Perl string literal of `text`.
QByteArray perlString(const QByteArray& text)
{
    QByteArray literal = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\')
            literal += '\\';
        literal += c;
    }
    return literal + "'";
}

void writeFakeTool(const QString& folder, const QString& name, const QByteArray& extra = {})
{
    const QString path = folder + u'/' + name;
    QByteArray script = FakeToolScript;
    script.replace("@TOOL@", perlString(name.toUtf8()))
        .replace("@LOG@", perlString(QFile::encodeName(folder + u"/calls.log"_s)))
        .replace("@EXTRA@", perlString(extra));
    WriteTextFile(path, script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The runs the fake tools recorded, each as the arguments its program understood.
QList<QStringList> recordedCalls(const QString& folder)
{
    QList<QStringList> calls;
    QStringList current;
    const QList<QByteArray> fields = ReadFileBytes(folder + u"/calls.log"_s).split('\0');
    for (const QByteArray& field : fields) {
        if (field == "--") {
            calls.append(current);
            current.clear();
        } else if (!field.isEmpty()) {
            current.append(QString::fromUtf8(field));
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
    void portal_data();
    void portal();
    void desktopTools_data();
    void desktopTools();
    void viewerAndHelpHandOffs_data();
    void viewerAndHelpHandOffs();
    void failedOpeningLeavesQtQuiet();
    void withoutTool_data();
    void withoutTool();
    void windowSetsTheDaysPhoto_data();
    void windowSetsTheDaysPhoto();

private:
    // A connection of its own to the private bus.
    QDBusConnection connect(const QString& name);
    // Sets `photo` through `bus`; false when no result came.
    bool setWallpaper(const QDBusConnection& bus, const QString& photo);

    QTemporaryDir m_opener;
    SessionBus m_bus;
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
    QVERIFY2(m_bus.start(WaitMs), "dbus-daemon (package dbus-daemon) is needed");
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
    m_path = qgetenv("PATH");
    // The fake tools are Perl: no warning about a locale the machine lacks on their output.
    qputenv("PERL_BADLANG", "0");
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

QDBusConnection tst_Wallpaper::connect(const QString& name)
{
    m_connections.append(name);
    return m_bus.connect(name);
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
    QTest::addColumn<QString>("name");             // the photo's file name
    QTest::addColumn<bool>("refused");             // the tool cannot be handed the name safely

    const QString gnome = u"org.gnome.desktop.background"_s;
    // Each monitor's picture, and no other property.
    const QByteArray properties = "echo /backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                                  "echo /backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
                                  "echo /backdrop/screen0/monitoreDP-1/workspace0/last-image\n";
    const QStringList xfce = {u"-c"_s, u"xfce4-desktop"_s, u"-p"_s};
    const struct
    {
        const char* row;
        QString desktop;
        QString tool;
        QByteArray output;
        QList<QStringList> calls;
    } tools[] = {
        {"GNOME",
         u"ubuntu:GNOME"_s,
         u"gsettings"_s,
         {},
         {{u"set"_s, gnome, u"picture-uri"_s, u"URI"_s},
          {u"set"_s, gnome, u"picture-uri-dark"_s, u"URI"_s}}},
        {"Cinnamon",
         u"X-Cinnamon"_s,
         u"gsettings"_s,
         {},
         {{u"set"_s, u"org.cinnamon.desktop.background"_s, u"picture-uri"_s, u"URI"_s}}},
        {"MATE",
         u"MATE"_s,
         u"gsettings"_s,
         {},
         {{u"set"_s, u"org.mate.background"_s, u"picture-filename"_s, u"PATH"_s}}},
        {"KDE Plasma", u"KDE"_s, u"plasma-apply-wallpaperimage"_s, {}, {{u"PATH"_s}}},
        {"Xfce",
         u"XFCE"_s,
         u"xfconf-query"_s,
         properties,
         {{u"-c"_s, u"xfce4-desktop"_s, u"-l"_s},
          xfce + QStringList{u"/backdrop/screen0/monitorHDMI-1/workspace0/last-image"_s, u"-s"_s,
                             u"PATH"_s},
          xfce + QStringList{u"/backdrop/screen0/monitoreDP-1/workspace0/last-image"_s, u"-s"_s,
                             u"PATH"_s}}},
        {"LXQt", u"LXQt"_s, u"pcmanfm-qt"_s, {}, {{u"--set-wallpaper"_s, u"PATH"_s}}},
        {"sway",
         u"sway"_s,
         u"swaymsg"_s,
         {},
         {{u"output"_s, u"*"_s, u"bg"_s, u"PATH"_s, u"fill"_s}}},
    };
    // The publisher's names, hostile to one command language or another; sway's cannot carry
    // the ones marked.
    const struct
    {
        const char* row;
        QString name;
        bool swayRefuses;
    } names[] = {
        {"plain", u"sunset.jpg"_s, false},
        {"commands", u"sunset.jpg;exit;kill,reload;x.jpg"_s, false},
        {"shell", u"a`id`&b|c>d*(e).jpg"_s, false},
        {"blanks and brackets", u" lead [x] {y} .jpg"_s, false},
        {"leading dash", u"-rf .jpg"_s, false},
        {"Chinese", u"海上日出.jpg"_s, false},
        {"quotes", u"sea & sky's \"view\".jpg"_s, true},
        {"substitution", u"$(touch PWNED).jpg"_s, true},
        {"two blanks", u"two  blanks.jpg"_s, true},
        {"newline", u"first\nline.jpg"_s, true},
    };
    for (const auto& tool : tools) {
        for (const auto& name : names) {
            QTest::addRow("%s, %s", tool.row, name.row)
                << tool.desktop << tool.tool << tool.output << tool.calls << name.name
                << (name.swayRefuses && tool.tool == u"swaymsg"_s);
        }
    }
}

void tst_Wallpaper::desktopTools()
{
    QFETCH(QString, desktop);
    QFETCH(QString, tool);
    QFETCH(QByteArray, toolOutput);
    QFETCH(QList<QStringList>, calls);
    QFETCH(QString, name);
    QFETCH(bool, refused);

    const QString photo = QDir::current().absoluteFilePath(LargePhotoFolder + name);
    WriteTextFile(photo, PhotoBytes);
    qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
    writeFakeTool(m_tools->path(), tool, toolOutput);
    // The bus has no portal: the desktop's own tool is used.
    QVERIFY(setWallpaper(connect(u"client"_s), photo));
    ContextFixture context;
    // Nothing the name holds ran as a command.
    QVERIFY(!QFile::exists(u"PWNED"_s));
    if (refused) {
        QVERIFY(!m_ok);
        QCOMPARE(m_message, context.context.MessageText(Msg::WallpaperNameUnsafe).arg(tool, photo));
        QVERIFY(recordedCalls(m_tools->path()).isEmpty());
        return;
    }
    QVERIFY2(m_ok, qPrintable(m_message));
    QCOMPARE(m_message, context.context.MessageText(Msg::WallpaperSet));

    const QString uri = QUrl::fromLocalFile(photo).toString(QUrl::FullyEncoded);
    for (QStringList& call : calls) {
        for (QString& argument : call) {
            if (argument == u"PATH"_s)
                argument = photo;
            else if (argument == u"URI"_s)
                argument = uri;
        }
    }
    QCOMPARE(recordedCalls(m_tools->path()), calls);
    QCOMPARE(QUrl(uri).toLocalFile(), photo);
}

void tst_Wallpaper::viewerAndHelpHandOffs_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("commands") << u"sunset.jpg;exit;kill,reload;x.jpg"_s;
    QTest::newRow("quotes and blanks") << u"sea & sky's \"view\"  2.jpg"_s;
    QTest::newRow("substitution") << u"$(touch PWNED)`id`.jpg"_s;
    QTest::newRow("leading dash, newline, Chinese") << u"-rf\n海.jpg"_s;
}

void tst_Wallpaper::viewerAndHelpHandOffs()
{
    // The image viewer and the help page are opened through the desktop's opener with the
    // file's address as one argument, whatever the name holds.
    QFETCH(QString, name);
    if (QGuiApplication::platformName() == u"offscreen"_s)
        QSKIP("the offscreen platform opens nothing; run with a display (xvfb-run)");
    const QString photo = QDir::current().absoluteFilePath(LargePhotoFolder + name);
    WriteTextFile(photo, PhotoBytes);
    // The platform finds its opener once: one folder for every row.
    qputenv("PATH", m_opener.path().toUtf8());
    writeFakeTool(m_opener.path(), u"xdg-open"_s);
    QFile::remove(m_opener.filePath(u"calls.log"_s));
    UiSeams seams;
    seams.openUrl(QUrl::fromLocalFile(photo));
    QTRY_COMPARE_WITH_TIMEOUT(recordedCalls(m_opener.path()).size(), 1, WaitMs);
    const QStringList arguments = recordedCalls(m_opener.path()).first();
    QCOMPARE(arguments.size(), 1);
    QCOMPARE(QUrl(arguments.first()).toLocalFile(), photo);
    QVERIFY(!QFile::exists(u"PWNED"_s));
}

namespace {
QStringList recordedWarnings;
void recordWarning(QtMsgType, const QMessageLogContext&, const QString& text)
{
    recordedWarnings << text;
}
} // namespace

void tst_Wallpaper::failedOpeningLeavesQtQuiet()
{
    // Nothing opens the address (no opener on the path; the offscreen platform opens nothing
    // at all): the program's box says so, and Qt's own line about it is not printed as well.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", m_opener.path().toUtf8());
    QFile::remove(m_opener.filePath(u"xdg-open"_s));
    recordedWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    UiSeams seams;
    const bool opened = seams.openUrl(
        QUrl::fromLocalFile(QDir::current().absoluteFilePath(u"nothing-opens-this.jpg"_s)));
    // Other messages still reach the handler that was there.
    qWarning("after the opening");
    qInstallMessageHandler(previous);
    qputenv("PATH", path);
    QVERIFY(!opened);
    QCOMPARE(recordedWarnings, QStringList{u"after the opening"_s});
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
