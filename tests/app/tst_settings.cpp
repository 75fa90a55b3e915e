/*
 * Tests what the program remembers across runs: the settings file and its on/off words, the
 * Settings dialog, and which working folder a run uses. Some tests work in process; others start
 * the real program through PodProcess. initTestCase points XDG_CONFIG_HOME at a temporary folder
 * before the settings file is chosen, and init deletes that file before each test, so no test sees
 * another's settings. Child processes get the same configuration home, plus their own HOME and
 * TMPDIR, through podSetup. Expected output lines are read from the language file that `pod
 * --setup` writes, not written out in English here.
 */
#include "app/PodApplication.h"
#include "base/ArchiveCalendar.h"
#include "base/IniFile.h"
#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "base/PodSettings.h"
#include "base/StartFolder.h"
#include "desktop/FolderOffer.h"
#include "desktop/PodTray.h"
#include "desktop/SettingsDialog.h"
#include "get/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "samplepub/SamplePublisher.h"
#include "store/RecordStore.h"
#include "support/ContextFixture.h"
#include "support/PodProcess.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Counts the rows of the POD table in the given store. It returns -1 when the query fails or
// yields no row, a value no real count can take.
int recordedDays(const QString& store)
{
    StoreConnection connection(store);
    connection.open();
    QSqlQuery query(connection.database());
    return query.exec(u"SELECT COUNT(*) FROM POD"_s) && query.next() ? query.value(0).toInt() : -1;
}

// Returns an empty array when the file cannot be opened, so a missing file can still be compared
// before and after.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes a working folder with the real program; its exit code, or -1.
int setUpFolder(const QString& folder)
{
    PodProcess pod({u"--setup"_s, folder});
    return pod.finish() ? pod.result() : -1;
}

// A message of the English language file that `pod --setup` put in `folder`.
QString englishMessage(const QString& folder, int number)
{
    // Looks up a message by its number in the Message section of the English language file.
    return ReadIniString(folder + u"/language/enu.ini"_s, u"Message"_s, QString::number(number),
                         u"E"_s);
}

} // namespace

// What the program remembers: the settings file, the Settings dialog, and which working folder
// a run opens when it was started elsewhere (from the desktop's menu).
class tst_Settings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void roundTrip();
    void switchWords_data();
    void switchWords();
    void chooseWorkingFolder_data();
    void chooseWorkingFolder();
    void offerDialog_data();
    void offerDialog();
    void dialogShowsAndSaves();
    void dialogRefusesBadHost();
    void windowOpensTheDialog();
    void captionsBackOnOfferTheMissing_data();
    void captionsBackOnOfferTheMissing();
    void publisherChangeServesTheNextStart();
    void collectFromElsewhere_data();
    void collectFromElsewhere();
    void setupRemembersTheFirstFolder_data();
    void setupRemembersTheFirstFolder();
    void windowFromElsewhere_data();
    void windowFromElsewhere();

private:
    // Lies under the XDG configuration home set in initTestCase; initTestCase checks that
    // QSettings resolves to this same path.
    QString configFile() const { return m_config.filePath(u"pod/pod.conf"_s); }
    // The real program started in `folder` with this suite's configuration and home.
    PodProcess::Setup podSetup(const QString& folder) const;

    // Each folder is removed with the test object, which also takes the settings and child homes
    // away.
    QTemporaryDir m_config;
    QTemporaryDir m_home;
    QTemporaryDir m_tmp;
};

void tst_Settings::initTestCase()
{
    // The user's own configuration is never touched: every setting goes to a folder of the test.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    // Must come after the environment change so that the settings path is built from the test
    // folder.
    UseProgramSettingsFile();
    QCOMPARE(QSettings().fileName(), configFile());
}

void tst_Settings::init()
{
    // Each test starts with nothing remembered.
    QFile::remove(configFile());
}

PodProcess::Setup tst_Settings::podSetup(const QString& folder) const
{
    PodProcess::Setup setup;
    setup.folder = folder;
    setup.configHome = m_config.path();
    setup.variables.insert(u"HOME"_s, m_home.path());
    // The window's socket, left behind when the test ends it by force, goes with the test.
    setup.variables.insert(u"TMPDIR"_s, m_tmp.path());
    return setup;
}

void tst_Settings::roundTrip()
{
    PodSettings saved;
    saved.publisherHost = u"publisher.example:80"_s;
    saved.homeHost = u"home.example"_s;
    saved.workingFolder = u"/srv/photos"_s;
    saved.collectAutomatically = true;
    saved.Save();
    const PodSettings loaded = PodSettings::Load();
    QCOMPARE(loaded.publisherHost, saved.publisherHost);
    QCOMPARE(loaded.homeHost, saved.homeHost);
    QCOMPARE(loaded.workingFolder, saved.workingFolder);
    QCOMPARE(loaded.collectAutomatically, true);
    // The automatic collection is read under this key by the part that runs it.
    QCOMPARE(QSettings().value(u"Collect/Automatic"_s).toBool(), true);

    // An emptied host is forgotten, so that the default applies again.
    saved.publisherHost.clear();
    saved.Save();
    // An emptied host removes its key instead of storing an empty value, while the other hosts
    // stay.
    QVERIFY(!QSettings().contains(QString::fromLatin1(SettingsKey::PublisherHost)));
    QCOMPARE(PodSettings::Load().homeHost, saved.homeHost);
}

void tst_Settings::switchWords_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<std::optional<bool>>("word"); // nothing: not an on/off word

    // Case and surrounding blanks are ignored, as " on " and "ON" show.
    for (const char* on : {"true", "Yes", "ON", "1", " on "})
        QTest::newRow(on) << QString::fromLatin1(on) << std::optional(true);
    for (const char* off : {"false", "no", "Off", "0", "NO"})
        QTest::newRow(off) << QString::fromLatin1(off) << std::optional(false);
    // The empty value gets a named row, since the row needs a readable name.
    for (const char* other : {"maybe", "2", "", "y", "enabled"})
        QTest::newRow(*other ? other : "empty")
            << QString::fromLatin1(other) << std::optional<bool>();
}

void tst_Settings::switchWords()
{
    QFETCH(QString, value);
    QFETCH(std::optional<bool>, word);
    QCOMPARE(SwitchWord(value), word);
    // Every on/off setting reads the words alike; another value keeps the default, noted.
    QSettings settings;
    settings.setValue(QString::fromLatin1(SettingsKey::WriteCaptions), value);
    settings.setValue(QString::fromLatin1(SettingsKey::CollectAutomatically), value);
    settings.sync();
    const PodSettings loaded = PodSettings::Load();
    // An unrecognised word keeps each setting's default (captions on, collection off) and records
    // both keys in unreadWords, with CollectAutomatically listed first.
    QCOMPARE(loaded.writeCaptions, word.value_or(true));
    QCOMPARE(loaded.collectAutomatically, word.value_or(false));
    QCOMPARE(loaded.unreadWords.size(), word ? 0 : 2);
    if (!word) {
        QCOMPARE(loaded.unreadWords[0].key, QString::fromLatin1(SettingsKey::CollectAutomatically));
        QCOMPARE(loaded.unreadWords[0].value, value);
    }
}

// The tests expect this order: a current folder holding pod.htt wins, then a remembered folder
// holding pod.mdb, then the offer. A remembered folder that is gone is proposed again in place of
// the default under Pictures.
void tst_Settings::chooseWorkingFolder_data()
{
    QTest::addColumn<bool>("currentIsFolder");
    QTest::addColumn<QString>("remembered"); // "ready", "gone" or ""
    QTest::addColumn<QString>("answer");     // the offer's answer: "proposed", "other", "", "none"
    QTest::addColumn<QString>("expected");   // "current", "remembered", "proposed", "other", ""

    QTest::newRow("current folder first") << true << u"ready"_s << u"none"_s << u"current"_s;
    QTest::newRow("remembered folder") << false << u"ready"_s << u"none"_s << u"remembered"_s;
    QTest::newRow("first start, proposed folder")
        << false << QString() << u"proposed"_s << u"proposed"_s;
    QTest::newRow("first start, another folder") << false << QString() << u"other"_s << u"other"_s;
    QTest::newRow("first start, declined") << false << QString() << QString() << QString();
    QTest::newRow("remembered folder gone")
        << false << u"gone"_s << u"proposed"_s << u"remembered"_s;
    QTest::newRow("no window to ask") << false << QString() << u"none"_s << QString();
}

void tst_Settings::chooseWorkingFolder()
{
    QFETCH(bool, currentIsFolder);
    QFETCH(QString, remembered);
    QFETCH(QString, answer);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString current = dir.filePath(u"current"_s);
    QDir().mkpath(current);
    if (currentIsFolder)
        WriteTextFile(current + u"/pod.htt"_s, "<html></html>");
    const QString rememberedFolder = dir.filePath(u"remembered"_s);
    const QString other = dir.filePath(u"other"_s);
    PodSettings settings;
    if (!remembered.isEmpty())
        settings.workingFolder = rememberedFolder;
    if (remembered == u"ready"_s)
        WriteTextFile(rememberedFolder + u"/pod.mdb"_s, "");
    settings.Save();
    // No pictures folder of the user's is made.
    qputenv("HOME", QFile::encodeName(dir.path()));

    QString proposedSeen;
    FolderOfferFn offer;
    // An empty offer function stands for a run with no window to ask, and the result is then
    // empty.
    if (answer != u"none"_s) {
        offer = [&](const QString& proposed) {
            proposedSeen = proposed;
            return answer == u"proposed"_s ? proposed : answer == u"other"_s ? other : QString();
        };
    }
    const QString chosen = ChooseWorkingFolder(current, settings, offer);
    qputenv("HOME", QFile::encodeName(m_home.path()));

    // The proposed path differs between rows (under Pictures, or the remembered folder that is
    // gone), so the path the offer actually saw is used.
    const QString expectedPath = expected == u"current"_s      ? current
                                 : expected == u"remembered"_s ? rememberedFolder
                                 : expected == u"other"_s      ? other
                                 : expected == u"proposed"_s   ? proposedSeen
                                                               : QString();
    QCOMPARE(chosen, expectedPath);
    if (answer == u"proposed"_s && remembered.isEmpty())
        QCOMPARE(proposedSeen, dir.filePath(u"Pictures/Photo of the day"_s));
    if (remembered == u"gone"_s)
        QCOMPARE(proposedSeen, rememberedFolder);
    // A folder made on offer is ready for the window and remembered; nothing else is.
    const bool made = answer != u"none"_s && !answer.isEmpty();
    if (made) {
        QVERIFY(QFileInfo(chosen + u"/pod.mdb"_s).isFile());
        QVERIFY(QFileInfo(chosen + u"/language/enu.ini"_s).isFile());
        QVERIFY(QFileInfo(chosen + u"/pod/pictures/lg_wallpaper"_s).isDir());
    }
    QCOMPARE(PodSettings::Load().workingFolder, made                   ? chosen
                                                : remembered.isEmpty() ? QString()
                                                                       : rememberedFolder);
    // Declining must not leave a Pictures folder behind.
    if (answer.isEmpty())
        QVERIFY(!QFileInfo::exists(dir.filePath(u"Pictures"_s)));
}

void tst_Settings::offerDialog_data()
{
    QTest::addColumn<QString>("typed"); // "" keeps the proposed folder
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("expected");
    QTest::newRow("as proposed") << QString() << true << u"/home/u/Pictures/Photo of the day"_s;
    // The typed folder is taken without its surrounding blanks.
    QTest::newRow("another folder") << u" /srv/photos "_s << true << u"/srv/photos"_s;
    QTest::newRow("declined") << QString() << false << QString();
}

void tst_Settings::offerDialog()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QString, expected);
    // Before any working folder exists: the texts come from the files a new folder receives.
    QString caption;
    QString proposedShown;
    // The zero-delay timer fires inside the modal dialog's own event loop, which runs within
    // OfferWorkingFolder below. It finds the dialog as the active modal widget and the field by
    // its object name.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        caption = dialog->windowTitle();
        auto* folder = dialog->findChild<QLineEdit*>(u"edFolder"_s);
        proposedShown = folder->text();
        if (!typed.isEmpty())
            folder->setText(typed);
        accept ? dialog->accept() : dialog->reject();
    });
    QCOMPARE(OfferWorkingFolder(u"/home/u/Pictures/Photo of the day"_s), expected);
    QCOMPARE(caption, u"Working folder"_s);
    QCOMPARE(proposedShown, u"/home/u/Pictures/Photo of the day"_s);
}

void tst_Settings::dialogShowsAndSaves()
{
    WorkingFolderFixture folder;
    PodSettings before;
    before.publisherHost = u"publisher.example"_s;
    before.workingFolder = u"/srv/photos"_s;
    before.Save();

    ContextFixture fixture;
    // Stands in for the folder picker. It answers /srv/other only when it is started at
    // /srv/photos, so the later check also proves that the picker opens at the remembered folder.
    fixture.context.seams.chooseFolder = [](QWidget*, const QString&, const QString& start) {
        return start == u"/srv/photos"_s ? u"/srv/other"_s : QString();
    };
    SettingsDialog dialog(fixture.context);
    QCOMPARE(dialog.edPublisherHost->text(), u"publisher.example"_s);
    QCOMPARE(dialog.edHomeHost->text(), QString());
    // An empty home host shows the default from the options as a placeholder.
    QCOMPARE(dialog.edHomeHost->placeholderText(), fixture.context.options().homeHost);
    QCOMPARE(dialog.edFolder->text(), u"/srv/photos"_s);
    QVERIFY(!dialog.cbCollectAutomatically->isChecked());
    QVERIFY(dialog.cbWriteCaptions->isChecked()); // on by default

    // Saved as publisher.example:8080: trimmed, lowercased, without the trailing dot, with the
    // port kept.
    dialog.edPublisherHost->setText(u" Publisher.Example.:8080 "_s);
    dialog.edHomeHost->setText(u"home.example"_s);
    dialog.btnChooseFolder->click();
    dialog.cbCollectAutomatically->setChecked(true);
    dialog.cbWriteCaptions->setChecked(false);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const PodSettings after = PodSettings::Load();
    QCOMPARE(after.publisherHost, u"publisher.example:8080"_s);
    QCOMPARE(after.homeHost, u"home.example"_s);
    QCOMPARE(after.workingFolder, u"/srv/other"_s);
    QVERIFY(after.collectAutomatically);
    // The captions follow the box at once, in this run too.
    QVERIFY(!after.writeCaptions);
    QCOMPARE(QSettings().value(u"Captions/Write"_s).toBool(), false);
    QVERIFY(!fixture.context.options().writeCaptions);
    // Valid input raises no message box.
    QVERIFY(fixture.boxes.boxes.isEmpty());

    // Cancel keeps what was remembered.
    SettingsDialog cancelled(fixture.context);
    // Clearing a field and then cancelling must leave the saved home host unchanged.
    cancelled.edHomeHost->clear();
    cancelled.reject();
    QCOMPARE(PodSettings::Load().homeHost, u"home.example"_s);
}

void tst_Settings::dialogRefusesBadHost()
{
    WorkingFolderFixture folder;
    ContextFixture fixture;
    SettingsDialog dialog(fixture.context);
    dialog.show();
    // A URL with a scheme is refused with one box that names the host:port form; the dialog stays
    // open and no settings file is written.
    dialog.edPublisherHost->setText(u"http://publisher.example/"_s);
    dialog.accept();
    QCOMPARE(fixture.boxes.boxes.size(), 1);
    QVERIFY(fixture.boxes.boxes.constFirst().text.contains(u"host:port"_s));
    QVERIFY(dialog.isVisible());
    QVERIFY(!QFileInfo::exists(configFile()));
}

void tst_Settings::windowOpensTheDialog()
{
    WorkingFolderFixture folder;
    WindowFixture window;
    QVERIFY(window.start());
    QCOMPARE(window->tray()->miSettings->text(), u"Settings..."_s);
    QCOMPARE(window->tsAbout->btnSettings->text(), u"Settings..."_s);

    window->tray()->miSettings->trigger();
    QPointer<SettingsDialog> fromTray = window->settingsDialog();
    QVERIFY(fromTray && fromTray->isVisible());
    fromTray->reject();
    // Waits until the closed dialog is destroyed, which the QPointer reports by becoming null.
    QTRY_VERIFY(!fromTray);

    window->tsAbout->btnSettings->click();
    QVERIFY(window->settingsDialog() && window->settingsDialog()->isVisible());
    // A second request brings the same dialog forward.
    window->tray()->miSettings->trigger();
    // The second request must not create another SettingsDialog.
    QCOMPARE(window->findChildren<SettingsDialog*>().size(), 1);
}

void tst_Settings::captionsBackOnOfferTheMissing_data()
{
    QTest::addColumn<bool>("wasOn");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    // Yes writes one sidecar into each of the two photo folders; No writes none; captions already
    // on ask nothing.
    QTest::addColumn<int>("written"); // sidecars afterwards; -1: no question asked

    QTest::newRow("turned on, Yes") << false << QMessageBox::Yes << 2;
    QTest::newRow("turned on, No") << false << QMessageBox::No << 0;
    QTest::newRow("on already") << true << QMessageBox::Yes << -1;
}

void tst_Settings::captionsBackOnOfferTheMissing()
{
    QFETCH(bool, wasOn);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(int, written);
    WorkingFolderFixture folder;
    PodSettings settings;
    settings.writeCaptions = wasOn;
    settings.Save();
    // A day recorded while the captions were off.
    {
        StoreConnection connection;
        connection.open();
        InsertDay(connection,
                  DayTexts{u"Fox"_s, QString(), QString(), QString(), QString(), QString(),
                           QString(), u"20010421_fox.jpg"_s},
                  QDate(2001, 4, 21));
    }
    PodOptions options;
    options.writeCaptions = wasOn;
    WindowFixture window(options);
    QVERIFY(window.start());
    // The answer is queued before the dialog is accepted, because the question comes during
    // accept.
    window.boxes.answers = {answer};
    window->tray()->miSettings->trigger();
    SettingsDialog* dialog = window->settingsDialog();
    QVERIFY(dialog);
    dialog->cbWriteCaptions->setChecked(true);
    dialog->accept();
    QVERIFY(window->context().options().writeCaptions);
    const QStringList sidecars{NormalPhotoFolder + u"20010421_fox.xmp"_s,
                               LargePhotoFolder + u"20010421_fox.xmp"_s};
    if (written < 0) {
        QVERIFY2(window.boxes.boxes.isEmpty(), qPrintable(window.boxes.summary()));
        return;
    }
    QCOMPARE(window.boxes.boxes.size(), 1);
    QCOMPARE(window.boxes.boxes[0].text, window->MessageText(Msg::CaptionsTurnedOnAsk));
    if (written > 0) {
        // The box that says what was written comes once they are.
        QTRY_COMPARE(window.boxes.boxes.size(), 2);
        QVERIFY2(window.boxes.boxes[1].text.contains(u'2'), qPrintable(window.boxes.summary()));
    }
    for (const QString& file : sidecars)
        QCOMPARE(QFile::exists(file), written > 0);
}

void tst_Settings::publisherChangeServesTheNextStart()
{
    // Two publishers whose archives end on the archive's first day: a run reads one page.
    SamplePublisher before, after;
    for (SamplePublisher* publisher : {&before, &after}) {
        QVERIFY(publisher->start());
        // Both archives end on their first day, so a run reads only one page. Photos are turned
        // off below, so only that page is requested.
        publisher->setLastDay(FirstArchiveDay);
    }
    WorkingFolderFixture folder;
    PodOptions options;
    options.publisherHost = before.hostPort();
    WindowFixture window(options);
    QVERIFY(window.start());
    window->tsGet->tsGetShow();
    window->tsGet->cbDownPhoto->setChecked(false);

    window->tray()->miSettings->trigger();
    SettingsDialog* dialog = window->settingsDialog();
    QVERIFY(dialog);
    dialog->edPublisherHost->setText(after.hostPort());
    dialog->bbButtons->button(QDialogButtonBox::Ok)->click();

    // The next Start, without a restart, reads the day from the publisher now set.
    const QString page = QUrl(DayPageUrl(FirstArchiveDay, after.hostPort()))
                             .toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    // The day's URL already names the new publisher before Start, without a restart.
    QCOMPARE(window->tsGet->edURL->text(), DayPageUrl(FirstArchiveDay, after.hostPort()));
    QSignalSpy stopped(&window->harvest(), &HarvestEngine::HarvestStopped);
    window->tsGet->btnGet->click();
    QVERIFY(stopped.wait(30000));
    QCOMPARE(after.requestCount(page), 1);
    QCOMPARE(before.requestCount(page), 0);
    QCOMPARE(LatestRecordedDate(DefaultStorePath), FirstArchiveDay);
}

void tst_Settings::collectFromElsewhere_data()
{
    QTest::addColumn<bool>("override");
    QTest::newRow("remembered publisher") << false;
    QTest::newRow("--publisher-host for this run") << true;
}

void tst_Settings::collectFromElsewhere()
{
    QFETCH(bool, override);
    const QDate lastDay(2001, 4, 22);
    SamplePublisher remembered(lastDay);
    SamplePublisher given(lastDay);
    QVERIFY(remembered.start());
    QVERIFY(given.start());

    QTemporaryDir dir;
    const QString folder = dir.filePath(u"photos"_s);
    QCOMPARE(setUpFolder(folder), 0);
    PodSettings settings;
    settings.publisherHost = remembered.hostPort();
    settings.workingFolder = folder;
    settings.Save();
    // Snapshot of the settings file, to prove later that --publisher-host is not saved.
    const QByteArray config = fileBytes(configFile());

    // Started as a timer or a menu starts it: in a folder that is no working folder.
    QStringList arguments{u"--collect"_s};
    if (override)
        arguments << u"--publisher-host"_s << given.hostPort();
    // Started in the home folder, which holds no working folder, so the run has to use the
    // remembered one.
    PodProcess pod(arguments, podSetup(m_home.path()));
    QVERIFY(pod.finish());
    const QString out = pod.out();
    QVERIFY2(pod.exitCode() == 0, qPrintable(out + pod.err()));
    // The first line names the folder the run collects into.
    QCOMPARE(out.section(u'\n', 0, 0),
             englishMessage(folder, Msg::CollectingIntoRemembered).arg(folder));
    QVERIFY2(out.contains(u"days: 3 recorded, 0 already recorded, 0 failed"_s), qPrintable(out));
    QCOMPARE(recordedDays(folder + u"/pod.mdb"_s), 3);
    const QString firstPage = SamplePublisher::dayPagePath(QDate(2001, 3, 13));
    // Exactly one of the two publishers served the first day's page.
    QCOMPARE(remembered.requestCount(firstPage) > 0, !override);
    QCOMPARE(given.requestCount(firstPage) > 0, override);
    // The option is for this run only.
    QCOMPARE(fileBytes(configFile()), config);
}

void tst_Settings::setupRemembersTheFirstFolder_data()
{
    QTest::addColumn<QString>("remembered"); // "", "gone" or "ready"
    QTest::newRow("nothing remembered") << QString();
    QTest::newRow("remembered folder gone") << u"gone"_s;
    QTest::newRow("remembered folder kept") << u"ready"_s;
}

// The daily timer's run needs a remembered working folder: without one it names the way to
// make one, and the folder made that way is remembered unless another one still is.
void tst_Settings::setupRemembersTheFirstFolder()
{
    QFETCH(QString, remembered);
    QTemporaryDir dir;
    const QString rememberedFolder = dir.filePath(u"remembered"_s);
    // "ready" makes a real working folder; "gone" only remembers a path that is never created.
    if (remembered == u"ready"_s)
        QCOMPARE(setUpFolder(rememberedFolder), 0);
    if (!remembered.isEmpty()) {
        PodSettings settings;
        settings.workingFolder = rememberedFolder;
        settings.Save();
    }

    if (remembered != u"ready"_s) {
        // Started where a timer starts it, there is no folder to collect into.
        PodProcess collect({u"--collect"_s}, podSetup(m_home.path()));
        QVERIFY(collect.finish());
        // Exit code 2 with a hint to run pod --setup on standard error, nothing on standard
        // output, and none of the working files made in the start folder.
        QCOMPARE(collect.result(), 2);
        QVERIFY2(collect.err().contains(u"pod --setup"_s), qPrintable(collect.err()));
        QVERIFY(collect.out().isEmpty());
        for (const QString& name : {u"pod.lock"_s, u"pod.log"_s, u"pod.mdb"_s, u"photo.nqf"_s})
            QVERIFY2(!QFileInfo::exists(m_home.filePath(name)), qPrintable(name));
    }

    const QString made = dir.filePath(u"photos"_s);
    PodProcess setup({u"--setup"_s, made}, podSetup(m_home.path()));
    QVERIFY(setup.finish());
    QCOMPARE(setup.result(), 0);
    // The line that reports the new folder as remembered. The tests expect it last in the output,
    // and only when the setting changed.
    const QString rememberedLine =
        englishMessage(made, Msg::SetupFolderRemembered).arg(made) + u'\n';
    if (remembered == u"ready"_s) {
        QCOMPARE(PodSettings::Load().workingFolder, rememberedFolder);
        QVERIFY2(!setup.out().contains(rememberedLine), qPrintable(setup.out()));
    } else {
        QCOMPARE(PodSettings::Load().workingFolder, made);
        QVERIFY2(setup.out().endsWith(rememberedLine), qPrintable(setup.out()));
    }
}

void tst_Settings::windowFromElsewhere_data()
{
    QTest::addColumn<bool>("rememberedFolder");
    QTest::newRow("remembered folder") << true;
    QTest::newRow("first start") << false;
}

void tst_Settings::windowFromElsewhere()
{
    QFETCH(bool, rememberedFolder);
    QTemporaryDir dir;
    QString folder = dir.filePath(u"photos"_s);
    if (rememberedFolder) {
        QCOMPARE(setUpFolder(folder), 0);
        PodSettings settings;
        settings.workingFolder = folder;
        settings.Save();
    } else {
        // Without a screen the offer is taken as proposed.
        folder = m_home.filePath(u"Pictures/Photo of the day"_s);
    }

    // Started with no arguments in a folder that is not a working folder, so the window has to
    // find its folder through the settings.
    PodProcess pod({}, podSetup(dir.path()));
    // The window holds its working folder once it has started.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + u"/pod.lock"_s) || !pod.running(), 60000);
    QVERIFY2(pod.running(), qPrintable(pod.err()));
    QCOMPARE(PodSettings::Load().workingFolder, folder);
    QVERIFY(QFileInfo(folder + u"/pod.mdb"_s).isFile());
    QVERIFY(!QFileInfo::exists(dir.filePath(u"pod.lock"_s)));
    // The window does not end by itself, so it is killed. The Pictures folder is removed because
    // m_home is shared by the next row, which must start with no folder there.
    pod.process().kill();
    pod.process().waitForFinished(10000);
    QDir(m_home.filePath(u"Pictures"_s)).removeRecursively();
}

int main(int argc, char** argv)
{
    // PrepareBrowser is called before the application object is constructed.
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    tst_Settings test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings.moc"
