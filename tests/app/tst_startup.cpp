#include "app/PodApplication.h"
#include "app/Startup.h"
#include "app/TfmMain.h"
#include "base/IniFile.h"
#include "base/MessageIds.h"
#include "desktop/PodTray.h"
#include "download/DownloadEngine.h"
#include "get/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "support/PodProcess.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "widgets/PodStatusBar.h"
#include "widgets/Resource.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString enu(const QString& section, int key)
{
    return ReadIniString(u"language/enu.ini"_s, section, QString::number(key), u"E"_s);
}

// Takes away one item of a ready working folder: a file or a whole folder.
void removeItem(const QString& item)
{
    if (QFileInfo(item).isDir())
        QDir(item).removeRecursively();
    else
        QFile::remove(item);
}

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void missingWorkingFiles_data();
    void missingWorkingFiles();
    void startsWithCaptionsFromTheLanguageFile();
    void writeLog_data();
    void writeLog();
    void failedStartTellsWhyOnStandardError();
    void commandLineWithoutDisplay_data();
    void commandLineWithoutDisplay();
    void windowWithoutDisplay_data();
    void windowWithoutDisplay();

private:
    // A window over the current working folder whose message boxes are recorded.
    TfmMain& window();
    const QList<RecordedBox>& boxes() const { return m_window->boxes.boxes; }

    std::unique_ptr<WorkingFolderFixture> m_folder;
    std::unique_ptr<WindowFixture> m_window;
};

void tst_Startup::init()
{
    m_folder = std::make_unique<WorkingFolderFixture>();
    QVERIFY(m_folder->isValid());
}

void tst_Startup::cleanup()
{
    m_window.reset();
    m_folder.reset();
}

TfmMain& tst_Startup::window()
{
    m_window = std::make_unique<WindowFixture>();
    return m_window->window();
}

void tst_Startup::missingWorkingFiles_data()
{
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<int>("message"); // 0: the fixed English text
    QTest::newRow("pod.mdb") << QStringList{u"pod.mdb"_s} << Msg::StoreMissing;
    QTest::newRow("pod.htt") << QStringList{u"pod.htt"_s} << Msg::TemplateMissing;
    QTest::newRow("pod.mdb and pod.htt")
        << QStringList{u"pod.htt"_s, u"pod.mdb"_s} << Msg::StoreMissing;
    QTest::newRow("large photo folder")
        << QStringList{u"pod/pictures/lg_wallpaper"_s} << Msg::PhotoFolderMissing;
    QTest::newRow("normal photo folder")
        << QStringList{u"pod/pictures/normal"_s} << Msg::PhotoFolderMissing;
    QTest::newRow("pod.htt and both photo folders")
        << QStringList{u"pod"_s, u"pod.htt"_s} << Msg::TemplateMissing;
    // Without language files nothing else could be said: that comes first.
    QTest::newRow("photo folders and language folder") << QStringList{u"pod"_s, u"language"_s} << 0;
    QTest::newRow("every working file")
        << QStringList{u"pod"_s, u"language"_s, u"pod.mdb"_s, u"pod.htt"_s} << 0;
    QTest::newRow("language folder") << QStringList{u"language"_s} << 0;
    // The user's own file does not stand in for the fallback file.
    QTest::newRow("enu.ini, chs.ini present") << QStringList{u"language/enu.ini"_s} << 0;
}

void tst_Startup::missingWorkingFiles()
{
    QFETCH(QStringList, missing);
    QFETCH(int, message);

    WriteTextFile(u"photo.nqf"_s, "saved queue\r\n");
    WriteTextFile(u"POD20040101.HTM"_s, "page");
    for (const QString& item : missing)
        removeItem(item);
    // Without language files the built-in English text names the folder and the way out.
    const QString caption = message ? enu(u"Message"_s, Msg::ErrorCaption) : u"pod"_s;
    const QString text =
        message ? enu(u"Message"_s, message) : MissingLanguageFilesText(QDir::currentPath());

    TfmMain& w = window();
    QVERIFY(!w.FormCreate());
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes()[0].caption, caption);
    QCOMPARE(boxes()[0].text, text);
    if (message == 0) {
        QVERIFY(text.contains(QDir::currentPath()));
        QVERIFY(text.contains(u"pod --setup DIR"_s));
        QVERIFY(!text.contains(u'\n'));
    }
    // Nothing of the run happened: the saved queue is still there to be loaded next time.
    QCOMPARE(ReadFileBytes(u"photo.nqf"_s), QByteArray("saved queue\r\n"));
    QVERIFY(QFileInfo::exists(u"POD20040101.HTM"_s));
    QVERIFY(!w.isVisible());
}

void tst_Startup::startsWithCaptionsFromTheLanguageFile()
{
    // The language follows the locale (en_US under the tests); a file of another language
    // beside it changes nothing.
    TfmMain& w = window();
    QVERIFY(w.FormCreate());
    QVERIFY(boxes().isEmpty());
    QCOMPARE(w.context().LanguageCode, u"ENU"_s);
    // The working files are the started folder's, by their absolute paths.
    QCOMPARE(w.context().LogPath, QDir::current().absoluteFilePath(u"pod.log"_s));
    QCOMPARE(w.context().TemplatePath, QDir::current().absoluteFilePath(u"pod.htt"_s));
    QVERIFY(!w.harvest().isHarvesting());

    QCOMPARE(ApplicationTitle(), enu(u"Interface"_s, 30000));
    QCOMPARE(w.windowTitle(), enu(u"Interface"_s, 32000));
    QCOMPARE(w.sbPod->sbPanel[0]->text(), enu(u"Message"_s, Msg::Ready));
    int tagged = 0;
    const QList<QObject*> objects = w.findChildren<QObject*>();
    for (const QObject* object : objects) {
        const int tag = object->property("Tag").toInt();
        if (tag <= 0)
            continue;
        ++tagged;
        QString caption;
        if (auto* button = qobject_cast<const QPushButton*>(object))
            caption = button->text();
        else if (auto* check = qobject_cast<const QCheckBox*>(object))
            caption = check->text();
        else if (auto* label = qobject_cast<const QLabel*>(object))
            caption = label->text();
        else if (auto* action = qobject_cast<const QAction*>(object))
            caption = action->text();
        else
            caption = w.pcMain->tabText(w.pcMain->indexOf(qobject_cast<const QWidget*>(object)));
        QVERIFY2(caption == enu(u"Interface"_s, tag), qPrintable(object->objectName()));
        QVERIFY2(caption != u"E"_s, qPrintable(object->objectName()));
    }
    // Every tab, button, check box, label with a caption and both tray menu items.
    QVERIFY(tagged >= 20);
}

void tst_Startup::writeLog_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("detail");
    QTest::addColumn<QString>("start"); // the line up to its time stamp; "" for no line
    const QString date = u"Tuesday, March 13, 2001"_s;
    // %N stands for message N's English text.
    const auto mark = [](int number) -> QString { return u'%' + QString::number(number); };
    QTest::newRow("recorded") << 0 << Msg::DayAlreadyRecorded
                              << date + u' ' + mark(Msg::LogRecorded);
    QTest::newRow("already recorded")
        << 1 << Msg::DayAlreadyRecorded
        << date + u' ' + mark(Msg::LogSkipped) + mark(Msg::DayAlreadyRecorded);
    QTest::newRow("failed") << 2 << Msg::RecordNotWritten
                            << date + u' ' + mark(Msg::LogFailed) + mark(Msg::RecordNotWritten);
    QTest::newRow("unknown outcome") << 9 << Msg::RecordNotWritten << QString();
}

void tst_Startup::writeLog()
{
    QFETCH(int, outcome);
    QFETCH(int, detail);
    QFETCH(QString, start);
    for (int number : {Msg::LogRecorded, Msg::LogFailed, Msg::LogSkipped, Msg::DayAlreadyRecorded,
                       Msg::RecordNotWritten})
        start.replace(u'%' + QString::number(number), enu(u"Message"_s, number));

    TfmMain& w = window();
    QVERIFY(w.FormCreate());
    QVERIFY(!QFileInfo::exists(u"pod.log"_s));
    w.WriteLog(u"Tuesday, March 13, 2001"_s, enu(u"Message"_s, detail), RecordOutcome(outcome));
    QVERIFY(QFileInfo(u"pod.log"_s).isFile());
    const QString log = QString::fromUtf8(ReadFileBytes(u"pod.log"_s));
    if (start.isEmpty()) {
        QCOMPARE(log, QString());
        return;
    }
    // One line: the texts, two blanks, today's date in the short form and the time.
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    QVERIFY2(log.startsWith(start + u"  "_s + today + u' '), qPrintable(log));
    QVERIFY2(log.endsWith(u"\r\n"_s) && log.count(u'\n') == 1, qPrintable(log));
    QVERIFY(log.size() > start.size() + today.size() + 8);
}

void tst_Startup::commandLineWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("inWorkingFolder");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("outHas"); // standard output contains each
    QTest::addColumn<QString>("errHas");     // standard error: "" must be empty

    QTest::newRow("help") << QStringList{u"--help"_s} << false << 0
                          << QStringList{u"--publisher-host"_s,       u"(default:"_s,
                                         u"127.0.0.1:8471"_s,         u"--version"_s,
                                         u"pod --collect --repair"_s, u"pod --setup"_s}
                          << QString();
    QTest::newRow("version") << QStringList{u"--version"_s} << false << 0 << QStringList{u"pod "_s}
                             << QString();
    QTest::newRow("collect in a folder that is no working folder")
        << QStringList{u"--collect"_s} << false << 2 << QStringList{}
        << u"pod: No language files"_s;
    QTest::newRow("bad option") << QStringList{u"--no-such-option"_s} << true << 2 << QStringList{}
                                << u"no-such-option"_s;
}

void tst_Startup::commandLineWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, inWorkingFolder);
    QFETCH(int, status);
    QFETCH(QStringList, outHas);
    QFETCH(QString, errHas);

    // No display of any kind, and no platform chosen for the program.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString folder = inWorkingFolder ? m_folder->path() : elsewhere.path();
    PodProcess::Setup setup;
    setup.folder = folder;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        setup.variables.insert(QString::fromLatin1(name), QString());
    PodProcess pod(arguments, setup);
    QVERIFY(pod.finish());
    const QString out = pod.out();
    const QString err = pod.err();
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QVERIFY2(pod.exitCode() == status, qPrintable(out + err));
    for (const QString& part : outHas)
        QVERIFY2(out.contains(part), qPrintable(out));
    if (errHas.isEmpty())
        QVERIFY2(err.isEmpty(), qPrintable(err));
    else
        QVERIFY2(err.contains(errHas), qPrintable(err));
    if (status == 2 && !inWorkingFolder) {
        // The whole built-in line, naming the folder, and nothing on standard output.
        QVERIFY2(err.contains(MissingLanguageFilesText(QDir(folder).absolutePath())),
                 qPrintable(err));
        QVERIFY(out.isEmpty());
    }
}

void tst_Startup::windowWithoutDisplay_data()
{
    // The locale, and the language file whose line it gets.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << u"en_US.UTF-8"_s << u"language/enu.ini"_s;
    QTest::newRow("Chinese") << u"zh_CN.UTF-8"_s << u"language/chs.ini"_s;
}

void tst_Startup::windowWithoutDisplay()
{
    QFETCH(QString, locale);
    QFETCH(QString, file);
    // The window asked for where there is no display of any kind: one line that says so and
    // names the run that works without one, instead of Qt's abort.
    PodProcess::Setup setup;
    setup.folder = m_folder->path();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        setup.variables.insert(QString::fromLatin1(name), QString());
    setup.variables.insert(u"LANG"_s, locale);
    setup.variables.insert(u"LC_ALL"_s, locale);
    PodProcess pod({}, setup);
    QVERIFY(pod.finish());
    QCOMPARE(pod.result(), 2);
    const QString expected =
        u"pod: "_s +
        ReadIniString(file, u"Message"_s, QString::number(Msg::NoGraphicalSession), u"E"_s) + u'\n';
    QCOMPARE(pod.err(), expected);
    QVERIFY(expected.contains(u"pod --collect"_s));
    QVERIFY(pod.out().isEmpty());
}

void tst_Startup::failedStartTellsWhyOnStandardError()
{
    // The real program, without a screen: the reason reaches standard error and the program
    // ends instead of waiting for somebody to press OK.
    QVERIFY(QFile::remove(u"pod.mdb"_s));
    PodProcess::Setup setup;
    setup.folder = m_folder->path();
    setup.variables.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    PodProcess pod({}, setup);
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pod.exitCode(), 1);
    const QString err = pod.err();
    QVERIFY2(err.contains(enu(u"Message"_s, Msg::ErrorCaption) + u": "_s +
                          enu(u"Message"_s, Msg::StoreMissing)),
             qPrintable(err));
    QVERIFY(!QFileInfo::exists(u"pod.mdb"_s));
}

int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    tst_Startup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
