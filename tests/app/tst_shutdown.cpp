/*
 * Tests how the program ends: an exception that escapes a call run by the window's event loop, and
 * the deletion of rendered pages on close, which the keep box controls. init gives each test a
 * fresh working folder, and cleanup drops the window before that folder. Message boxes are read
 * back through boxes(), which returns the list recorded by the window fixture. QTest runs the
 * slots in the order they are declared, and the class comment depends on that order.
 */
#include "app/PodApplication.h"
#include "app/TfmMain.h"
#include "base/IniFile.h"
#include "base/MessageIds.h"
#include "desktop/PodTray.h"
#include "download/DownloadEngine.h"
#include "get/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "store/PodError.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "widgets/PodStatusBar.h"

#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Looks up a message by number in the English language file, passing "E" as ReadIniString's
// fallback value.
QString enuMessage(int number)
{
    return ReadIniString(u"language/enu.ini"_s, u"Message"_s, QString::number(number), u"E"_s);
}

// Folders are listed along with files, so the folder named POD20040103.HTM shows up as kept. The
// list is sorted so it can be compared with the sorted expected lists.
QStringList pageFiles()
{
    QStringList names = QDir().entryList({u"*.HTM"_s, u"POD*.html"_s},
                                         QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

// The order of the tests matters: once the program has been asked to end, Qt lets no further
// event loop run in this process, so the test that needs one comes first.
class tst_Shutdown : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void uncaughtExceptionEndsTheProgram();
    void closeDeletesRenderedPages_data();
    void closeDeletesRenderedPages();

private:
    TfmMain& startWindow();
    const QList<RecordedBox>& boxes() const { return m_window->boxes.boxes; }

    std::unique_ptr<WorkingFolderFixture> m_folder;
    std::unique_ptr<WindowFixture> m_window;
};

void tst_Shutdown::init()
{
    m_folder = std::make_unique<WorkingFolderFixture>();
    QVERIFY(m_folder->isValid());
}

void tst_Shutdown::cleanup()
{
    m_window.reset();
    m_folder.reset();
}

TfmMain& tst_Shutdown::startWindow()
{
    m_window = std::make_unique<WindowFixture>();
    // qFatal ends the whole run here, because this function returns a reference and has no failed
    // result it could give back.
    if (!m_window->start())
        qFatal("the window did not start");
    m_window->window().show();
    return m_window->window();
}

void tst_Shutdown::uncaughtExceptionEndsTheProgram()
{
    TfmMain& w = startWindow();
    WriteTextFile(u"POD20040101.HTM"_s, "page");
    // The process log cannot be created while a folder stands under its name; the failure
    // leaves the handler uncaught.
    QVERIFY(QDir().mkdir(u"pod.log"_s));
    // The zero-delay timer makes WriteLog run from inside the event loop below. QFAIL is reached
    // only if WriteLog returns normally.
    QTimer::singleShot(0, &w, [&w] {
        w.WriteLog(u"March 13, 2001"_s, QString(), RecordOutcome::roRecorded);
        QFAIL("WriteLog did not raise");
    });

    QEventLoop loop;
    QTimer::singleShot(20000, &loop, [&loop] { loop.exit(99); });
    // The loop has to end with code 1 from the error path, not 99 from the 20-second guard.
    QCOMPARE(loop.exec(), 1);

    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes()[0].caption, enuMessage(Msg::UnexpectedErrorCaption));
    // The box text is the unexpected-error message, then CRLF, then the reason the log could not
    // be created.
    QCOMPARE(boxes()[0].text,
             enuMessage(Msg::UnexpectedError) + u"\r\n"_s + enuMessage(Msg::LogNotCreated));
    // No close question, no deleted pages.
    QVERIFY(QFileInfo::exists(u"POD20040101.HTM"_s));
    // After the error, closing asks nothing and deletes no page.
    w.close();
    QCOMPARE(boxes().size(), 1);
    QVERIFY(QFileInfo::exists(u"POD20040101.HTM"_s));
}

void tst_Shutdown::closeDeletesRenderedPages_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QStringList>("left");
    const QStringList kept = {u"NOTE.HTM"_s,         u"POD.HTM"_s,         u"POD2004.HTM"_s,
                              u"POD20040101.html"_s, u"POD20040103.HTM"_s, u"pod20040101.HTM"_s};
    // Four files are deleted when the box is clear: those whose names start with upper-case POD
    // and eight digits and end in .HTM or .htm. A shorter digit run, lower-case pod, the .html
    // ending and the folder are all kept.
    QTest::newRow("keep box clear") << false << kept;
    QStringList all = kept;
    all << u"POD12345678.HTM"_s << u"POD20040101.HTM"_s << u"POD20040101X.HTM"_s
        << u"POD20040102.htm"_s;
    all.sort();
    // With the box ticked, nothing is deleted.
    QTest::newRow("keep box ticked") << true << all;
}

void tst_Shutdown::closeDeletesRenderedPages()
{
    QFETCH(bool, keep);
    QFETCH(QStringList, left);

    for (const char* name :
         {"POD20040101.HTM", "POD20040101X.HTM", "POD12345678.HTM", "POD20040102.htm",
          "pod20040101.HTM", "POD2004.HTM", "POD.HTM", "NOTE.HTM", "POD20040101.html"})
        WriteTextFile(QString::fromLatin1(name), "page");
    // A folder with a page's name is not a page.
    QVERIFY(QDir().mkdir(u"POD20040103.HTM"_s));

    TfmMain& w = startWindow();
    w.tsView->cbKeep->setChecked(keep);
    // Closing succeeds without showing any box.
    QVERIFY(w.close());
    QVERIFY(boxes().isEmpty());
    QCOMPARE(pageFiles(), left);
}

int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    tst_Shutdown test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shutdown.moc"
