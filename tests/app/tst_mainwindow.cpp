/*
 * Qt Test suite that drives one shared main window, built once by a WindowFixture inside a
 * working-folder fixture, through its layout, tray, link, colour, help-key and status-bar
 * behaviour. initTestCase builds and shows the window and replaces URL opening with a recorder
 * that fills m_opened. init then puts back the state every test expects: an empty m_opened,
 * language ENU, and a visible, unminimised 800 x 600 window. Data-driven tests pair a _data table
 * with QFETCH. The helpers wait for the window system before a test reads any geometry. Tests that
 * swap a seam, the palette or the tray check put it back afterwards, so later tests see the first
 * setup.
 */
#include "about/AboutTab.h"
#include "app/PodApplication.h"
#include "app/TfmMain.h"
#include "base/Language.h"
#include "base/MessageIds.h"
#include "desktop/PodTray.h"
#include "download/DownloadEngine.h"
#include "get/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "search/SearchTab.h"
#include "store/RecordStore.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "view/ViewTab.h"
#include "widgets/PodStatusBar.h"
#include "widgets/ReadableColours.h"
#include "widgets/Resource.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What a layout rule sets: a control's left edge, its width, or the grid's column 2.
enum class Measure { Left, Width };

// Counts close requests and refuses them, so that the window survives the test.
class CloseCatcher : public QObject
{
public:
    // Counts Close events seen while the filter is installed; closeFromTrayAsksTheWindow expects
    // exactly one.
    int count = 0;

protected:
    // Only Close events are touched; returning false for every other type lets them reach the
    // window as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        ++count;
        // Ignoring the event refuses the close, and returning true keeps it from the window's own
        // handler, so the shared window stays open for the tests after this one.
        event->ignore();
        return true;
    }
};

} // namespace

// The enum and the tray's activation reason must be registered as metatypes before
// QTest::addColumn and QFETCH can carry them in data rows.
Q_DECLARE_METATYPE(Measure)
Q_DECLARE_METATYPE(QSystemTrayIcon::ActivationReason)

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls initTestCase once, init before every test function and every data row, and
    // cleanupTestCase once at the end.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void scaleByDpi_data();
    void scaleByDpi();
    void smallestWindowSize_data();
    void smallestWindowSize();
    void formCanResize_data();
    void formCanResize();
    void windowStaysAtLeastSmallestSize();
    void layoutRules_data();
    void layoutRules();
    void aboutPictureCentred_data();
    void aboutPictureCentred();
    void minimiseWithoutTrayOnlyMinimises();
    void trayRoundTrip_data();
    void trayRoundTrip();
    void closeFromTrayAsksTheWindow();
    void linkHoverLook_data();
    void linkHoverLook();
    void linkTargets_data();
    void linkTargets();
    void linksFromTheKeyboard();
    void coloursChosenAgainstThePalette_data();
    void coloursChosenAgainstThePalette();
    void settingsFromTheKeyboardAndTheGetTab();
    void helpKey_data();
    void helpKey();
    void missingOpenerIsSaid();
    void aboutPictureSpeaksTheLanguage();
    void controlsAndImages();
    void viewTabShowResetsTrayTip();
    void exportButtonAsksForFolder();

private:
    // Returns the window's child with this object name, or nullptr when none matches; "sbPanel2"
    // is looked up separately.
    QWidget* control(const QString& name) const;
    // Reads a control's left edge or width in its parent's coordinates; it does not check the
    // name, so callers verify the control exists first.
    int measure(const QString& name, Measure what) const;
    void showTab(QWidget* page);
    void resizeWindow(int width, int height);
    void activateWindow();

    // The folder is reset after the window fixture in cleanupTestCase, so the window is torn down
    // while its working folder still exists.
    std::unique_ptr<WorkingFolderFixture> m_folder;
    std::unique_ptr<WindowFixture> m_fixture;
    // Not owned: it points into m_fixture and is cleared before the fixture is destroyed.
    TfmMain* m_window = nullptr;
    // Every URL handed to the openUrl seam, in order; tests compare whole lists, so the order of
    // opens matters.
    QList<QUrl> m_opened;
};

void tst_MainWindow::initTestCase()
{
    m_folder = std::make_unique<WorkingFolderFixture>();
    QVERIFY(m_folder->isValid());
    PodOptions options;
    options.homeHost = u"home.example:8088"_s;
    m_fixture = std::make_unique<WindowFixture>(options);
    // missingOpenerIsSaid turns warnEach off for its own check and back on afterwards. The No
    // answer is the one recorded message boxes get for the rest of the suite.
    m_fixture->boxes.warnEach = true;
    m_fixture->boxes.answer = QMessageBox::No;
    m_window = &m_fixture->window();
    // No real browser or file viewer is started: the URL is recorded and success reported, so
    // tests read m_opened instead.
    m_window->context().seams.openUrl = [this](const QUrl& url) {
        m_opened.append(url);
        return true;
    };
    QVERIFY(m_fixture->start());
    m_window->show();
    // Geometry tests need real sizes, and those exist only once the window has been exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_MainWindow::init()
{
    // Cleared so that each test's exact QCOMPARE on m_opened sees only its own opens.
    m_opened.clear();
    // linkTargets, helpKey and aboutPictureSpeaksTheLanguage change the language, so it is reset
    // before every test.
    m_window->context().LanguageCode = u"ENU"_s;
    // Tray tests can leave the window hidden or minimised, and geometry checks need it shown at
    // normal size.
    if (!m_window->isVisible() || m_window->isMinimized())
        m_window->showNormal();
    // 800 x 600 is the window's minimum size, as controlsAndImages checks, so every test starts
    // from the designed size.
    resizeWindow(800, 600);
}

void tst_MainWindow::cleanupTestCase()
{
    m_window = nullptr;
    m_fixture.reset();
    m_folder.reset();
}

QWidget* tst_MainWindow::control(const QString& name) const
{
    // The status bar's panels are reached through its array rather than by object name.
    if (name == u"sbPanel2"_s)
        return m_window->sbPod->sbPanel[2];
    return m_window->findChild<QWidget*>(name);
}

int tst_MainWindow::measure(const QString& name, Measure what) const
{
    switch (what) {
    case Measure::Left:
        return control(name)->x();
    case Measure::Width:
        return control(name)->width();
    }
    // Not reached for either enumerator; it gives the function a return value on every path.
    return -1;
}

void tst_MainWindow::showTab(QWidget* page)
{
    m_window->pcMain->setCurrentWidget(page);
    // Switching tabs takes effect through events, so the wait makes sure the page is really shown
    // before layout or focus is read.
    QTRY_VERIFY(page->isVisible());
    // Lets show and resize handlers that were queued by the switch run before the caller measures
    // anything.
    QCoreApplication::processEvents();
}

void tst_MainWindow::activateWindow()
{
    // The keyboard's window: after the tray's round trips the platform may not say so itself.
    m_window->activateWindow();
    // Sets the active window directly only when activateWindow alone has not done it.
    if (QApplication::activeWindow() != m_window)
        QApplication::setActiveWindow(m_window);
    // QTRY_COMPARE polls, up to its default timeout, until the application reports the window as
    // active; keyboard tests depend on this.
    QTRY_COMPARE(QApplication::activeWindow(), m_window);
}

void tst_MainWindow::resizeWindow(int width, int height)
{
    m_window->resize(width, height);
    // The window manager applies a resize asynchronously; the wait fails the test if the size is
    // never granted, e.g. below the minimum.
    QTRY_COMPARE(m_window->size(), QSize(width, height));
    QCoreApplication::processEvents();
}

// Rows follow length × dpi / 96, rounded to the nearest integer with halves going to the even
// neighbour: 151 at 120 is 188.75, giving 189; 442 at 120 is 552.5, giving 552; 1 at 144 is 1.5,
// giving 2.
void tst_MainWindow::scaleByDpi_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("expected");
    QTest::newRow("80 at 96") << 80 << 96 << 80;
    QTest::newRow("442 at 96") << 442 << 96 << 442;
    QTest::newRow("80 at 120") << 80 << 120 << 100;
    QTest::newRow("144 at 120") << 144 << 120 << 180;
    QTest::newRow("151 at 120 (188.75)") << 151 << 120 << 189;
    QTest::newRow("480 at 120") << 480 << 120 << 600;
    QTest::newRow("442 at 120 (552.5, to even)") << 442 << 120 << 552;
    QTest::newRow("151 at 144 (226.5, to even)") << 151 << 144 << 226;
    QTest::newRow("294 at 144 (441)") << 294 << 144 << 441;
    QTest::newRow("1 at 144 (1.5, to even)") << 1 << 144 << 2;
}

void tst_MainWindow::scaleByDpi()
{
    QFETCH(int, length);
    QFETCH(int, dpi);
    QFETCH(int, expected);
    // This is the two-argument form; layoutRules uses the one-argument form, which scales by the
    // current screen.
    QCOMPARE(ScaleByDpi(length, dpi), expected);
}

void tst_MainWindow::smallestWindowSize_data()
{
    // The screen's available area (in the window's pixels, so a scaled screen is smaller) and
    // the window's frame.
    QTest::addColumn<QSize>("available");
    // Rows expect each side to be min(designed, available minus frame), floored at 1. Example: 800
    // - 8 = 792 wide and 572 - 32 = 540 high; at 853 x 515, 845 is capped to 800 and 515 - 32
    // gives 483.
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("smallest");
    // A frame 8 pixels wide in total (4 + 4) and 32 high (28 + 4).
    const QMargins decorated(4, 28, 4, 4);
    QTest::newRow("large screen") << QSize(1920, 1050) << decorated << QSize(800, 600);
    QTest::newRow("just room for it") << QSize(808, 632) << decorated << QSize(800, 600);
    QTest::newRow("800 x 600 with a panel") << QSize(800, 572) << decorated << QSize(792, 540);
    QTest::newRow("1280 x 800 at 150 %, with a panel")
        << QSize(853, 515) << decorated << QSize(800, 483);
    QTest::newRow("no frame yet") << QSize(853, 533) << QMargins() << QSize(800, 533);
    // 4 - 8 and 20 - 32 would be negative, and the row expects 1 x 1 instead.
    QTest::newRow("tiny") << QSize(4, 20) << decorated << QSize(1, 1);
}

void tst_MainWindow::smallestWindowSize()
{
    QFETCH(QSize, available);
    QFETCH(QMargins, frame);
    QFETCH(QSize, smallest);
    QCOMPARE(SmallestWindowSize(available, frame), smallest);
}

// Both sides must reach 800 x 600: 1000 x 500 is wider than the minimum but is refused on height
// alone.
void tst_MainWindow::formCanResize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("799 x 600") << QSize(799, 600) << false;
    QTest::newRow("800 x 599") << QSize(800, 599) << false;
    QTest::newRow("800 x 600") << QSize(800, 600) << true;
    QTest::newRow("1024 x 768") << QSize(1024, 768) << true;
    QTest::newRow("1000 x 500") << QSize(1000, 500) << false;
}

void tst_MainWindow::formCanResize()
{
    QFETCH(QSize, size);
    QFETCH(bool, accepted);
    QCOMPARE(m_window->FormCanResize(size.width(), size.height()), accepted);
}

void tst_MainWindow::windowStaysAtLeastSmallestSize()
{
    // Starting at 900 x 700 makes the shrink below a real change of size.
    resizeWindow(900, 700);
    m_window->resize(799, 599);
    QCoreApplication::processEvents();
    // Whatever size the window ends at after asking for 799 x 599 must be one FormCanResize
    // accepts; the message prints that size.
    QVERIFY2(m_window->FormCanResize(m_window->width(), m_window->height()),
             qPrintable(u"%1 x %2"_s.arg(m_window->width()).arg(m_window->height())));
    // A width request under 800 with a valid height must still leave the width at 800.
    m_window->resize(700, 650);
    QCoreApplication::processEvents();
    QCOMPARE(m_window->width(), 800);
}

// Each row's rule reads measure = reference width - distance; at the designed width of 784: dtpGet
// left 784 - 80 = 704, plCB left 784 - 480 = 304, edURL width 784 - 151 = 633, stDonate left 784 -
// 294 = 490.
void tst_MainWindow::layoutRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Measure>("what");
    QTest::addColumn<QString>("reference"); // the control whose width the rule reads
    QTest::addColumn<int>("distance");      // the rule's design distance from that width
    QTest::addColumn<bool>("scaled");
    QTest::addColumn<int>("designWidth"); // the reference's designed width ...
    QTest::addColumn<int>("designValue"); // ... and what the rule gives back there

    // Keeps each row on one line and turns the Latin-1 names into QStrings for the table.
    const auto row = [](const char* label, const char* name, Measure what, const char* reference,
                        int distance, bool scaled, int designWidth, int designValue) {
        QTest::newRow(label) << QString::fromLatin1(name) << what << QString::fromLatin1(reference)
                             << distance << scaled << designWidth << designValue;
    };
    row("dtpGet left", "dtpGet", Measure::Left, "plGetTop", 80, true, 784, 704);
    row("stSF left", "stSF", Measure::Left, "plGetTop", 144, true, 784, 640);
    row("edURL width", "edURL", Measure::Width, "plGetTop", 151, true, 784, 633);
    row("btnGet left", "btnGet", Measure::Left, "plGetBottom", 80, true, 784, 704);
    row("plCB left", "plCB", Measure::Left, "plGetBottom", 480, true, 784, 304);
    row("dtpView left", "dtpView", Measure::Left, "plViewTop", 80, true, 784, 704);
    row("stView left", "stView", Measure::Left, "plViewTop", 144, true, 784, 640);
    row("edFile width", "edFile", Measure::Width, "plViewTop", 199, true, 784, 585);
    row("cbKeep left", "cbKeep", Measure::Left, "plViewBottom", 160, true, 784, 624);
    row("stDonate left", "stDonate", Measure::Left, "plABottom", 294, true, 784, 490);
}

void tst_MainWindow::layoutRules()
{
    QFETCH(QString, name);
    QFETCH(Measure, what);
    QFETCH(QString, reference);
    QFETCH(int, distance);
    QFETCH(bool, scaled);
    QFETCH(int, designWidth);
    QFETCH(int, designValue);

    QWidget* target = control(name);
    QWidget* panel = control(reference);
    QVERIFY(target);
    QVERIFY(panel);
    // Finds the tab page that holds the reference panel so it can be shown; when no page holds it,
    // page stays pcMain and no tab is switched.
    QWidget* page = m_window->pcMain;
    for (int i = 0; i < m_window->pcMain->count(); ++i) {
        if (m_window->pcMain->widget(i)->isAncestorOf(panel))
            page = m_window->pcMain->widget(i);
    }
    if (page != m_window->pcMain)
        showTab(page);
    // A date picker wider than designed, so that its whole date shows, moves the controls its
    // panel's rule places left by as much.
    int extra = 0;
    // Only the two top panels hold a date picker, so only rows measured against them get the extra
    // offset.
    if (reference == u"plGetTop"_s || reference == u"plViewTop"_s) {
        const auto* picker = m_window->findChild<QDateEdit*>(
            reference == u"plGetTop"_s ? u"dtpGet"_s : u"dtpView"_s);
        QVERIFY(picker);
        // Whatever the picker's size hint exceeds ScaleByDpi(81) is added to every such row's gap;
        // qMax keeps a narrower picker from moving controls right.
        extra = qMax(0, picker->sizeHint().width() - ScaleByDpi(81));
    }
    // Example at 96 dpi with a picker hinting 95: extra is 95 - 81 = 14, so dtpGet's left is the
    // panel width - 94.
    const int gap = (scaled ? ScaleByDpi(distance) : distance) + extra;

    // The rule holds at the window's first size, and everything it names follows a window
    // 200 pixels wider by exactly 200 pixels.
    QTRY_COMPARE(measure(name, what), panel->width() - gap);
    const int before = measure(name, what);
    const int panelBefore = panel->width();
    // Widening the window from 800 to 1000 must widen the panel by exactly 200, and move or widen
    // the measured control by the same 200.
    resizeWindow(1000, 600);
    QTRY_COMPARE(panel->width(), panelBefore + 200);
    QTRY_COMPARE(measure(name, what), before + 200);
    QCOMPARE(measure(name, what), panel->width() - gap);

    // Controls the rules do not name keep their designed places.
    QCOMPARE(m_window->tsGet->edURL->pos(), QPoint(0, 0));
    QCOMPARE(m_window->tsGet->btnExportPhotoURL->pos(), QPoint(8, 12));
    QCOMPARE(m_window->tsAbout->stHome->pos(), QPoint(88, 11));

    // At 96 dpi the rule gives back the designed bounds for the designed width.
    if (ScaleByDpi(100) == 100) {
        // The panel is resized by hand to the designed width; the control then lands at
        // designValue minus whatever the picker's extra width shifts it.
        panel->resize(designWidth, panel->height());
        QTRY_COMPARE(measure(name, what), designValue - extra);
    }
    // Let the layouts place the panel again.
    resizeWindow(800, 600);
    resizeWindow(801, 600);
}

// With the 700 x 402 picture: roomy gives (900 - 700) / 2 = 100 and (560 - 402) / 2 = 79; the odd
// room uses integer division, so 203 / 2 = 101 and 103 / 2 = 51.
void tst_MainWindow::aboutPictureCentred_data()
{
    QTest::addColumn<QSize>("tab");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("roomy") << QSize(900, 560) << QPoint(100, 79);
    QTest::newRow("odd room") << QSize(903, 505) << QPoint(101, 51);
    // Centred in the tab it would reach the strip of links: centred above the strip.
    QTest::newRow("low") << QSize(900, 470) << QPoint(100, 9);
    // Lower than the picture and the strip: the picture is shown as high as the room above the
    // strip (251 of 402, 437 wide); narrower than the picture, it is cut evenly at both sides.
    QTest::newRow("narrow and low") << QSize(601, 301) << QPoint(82, 0);
    // A tab narrower than the scaled picture gives a negative left edge: (401 - 437) / 2 = -18.
    QTest::newRow("narrower than the small picture") << QSize(401, 301) << QPoint(-18, 0);
}

void tst_MainWindow::aboutPictureCentred()
{
    QFETCH(QSize, tab);
    QFETCH(QPoint, expected);
    showTab(m_window->tsAbout);
    QCOMPARE(m_window->tsAbout->iAbout->size(), QSize(700, 402));
    QVERIFY(!m_window->tsAbout->iAbout->pixmap().isNull());

    // Through the window: centred at its size, 100 pixels further right when 200 wider.
    const QWidget* about = m_window->tsAbout;
    // Through the window's own layout the picture is centred in the whole tab, before the strip's
    // limit comes into play.
    QTRY_COMPARE(m_window->tsAbout->iAbout->pos(),
                 QPoint((about->width() - 700) / 2, (about->height() - 402) / 2));
    const int left = m_window->tsAbout->iAbout->x();
    resizeWindow(1000, 600);
    QTRY_COMPARE(m_window->tsAbout->iAbout->x(), left + 100);
    // The strip fills the tab's full width along its bottom 50 pixels.
    QCOMPARE(m_window->tsAbout->plABottom->geometry(),
             QRect(0, about->height() - 50, about->width(), 50));

    // The tab at given sizes.
    m_window->tsAbout->resize(tab);
    QTRY_COMPARE(m_window->tsAbout->iAbout->pos(), expected);
    // Never under the links and the Settings button.
    QVERIFY(m_window->tsAbout->iAbout->geometry().bottom() <
            m_window->tsAbout->plABottom->geometry().top());
    resizeWindow(800, 600);

    // Showing the tab again leaves the picture as it was.
    const QImage picture = m_window->tsAbout->iAbout->pixmap().toImage();
    showTab(m_window->tsGet);
    showTab(m_window->tsAbout);
    QCOMPARE(m_window->tsAbout->iAbout->pixmap().toImage(), picture);
}

void tst_MainWindow::minimiseWithoutTrayOnlyMinimises()
{
    // On a desktop with a tray, minimising is allowed to hide the window to the tray, so this
    // check runs only without one.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("this desktop has a system tray");
    m_window->showMinimized();
    QTRY_VERIFY(m_window->isMinimized());
    // Give a deferred hide every chance to run.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QVERIFY(!m_window->isHidden());
    QVERIFY(!m_window->tray()->tiPod->isVisible());
    m_window->showNormal();
    QTRY_VERIFY(!m_window->isMinimized());
}

// Rows: reason, whether that reason alone restores the window, whether it is minimised before
// hiding, and what the replaced tray check reports.
void tst_MainWindow::trayRoundTrip_data()
{
    // How the user reaches for the window: an activation of the icon, or (Unknown) the menu's
    // Restore; whether that restores it; whether the desktop has a tray.
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<bool>("restores");
    QTest::addColumn<bool>("minimisedFirst");
    QTest::addColumn<bool>("withTray");
    using R = QSystemTrayIcon::ActivationReason;
    QTest::newRow("menu Restore") << R::Unknown << true << false << false;
    QTest::newRow("menu Restore after minimise") << R::Unknown << true << true << false;
    QTest::newRow("click (activate)") << R::Trigger << true << false << true;
    QTest::newRow("double-click") << R::DoubleClick << true << false << true;
    QTest::newRow("click, no tray") << R::Trigger << true << true << false;
    QTest::newRow("middle click") << R::MiddleClick << false << false << true;
    QTest::newRow("context menu request") << R::Context << false << false << true;
}

void tst_MainWindow::trayRoundTrip()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(bool, restores);
    QFETCH(bool, minimisedFirst);
    QFETCH(bool, withTray);
    PodTray* tray = m_window->tray();
    // The real check is kept so it can be put back; each row substitutes its own answer.
    const std::function<bool()> realTray = tray->trayAvailable;
    tray->trayAvailable = [withTray] { return withTray; };
    // An unusual size shows whether restoring keeps the size the window had before hiding.
    resizeWindow(912, 640);
    if (minimisedFirst) {
        m_window->showMinimized();
        QTRY_VERIFY(m_window->isMinimized());
    }
    // The rows with withTray false still expect the icon shown while the window is hidden, so
    // HideToTray shows the icon whatever the check says.
    tray->HideToTray();
    QVERIFY(m_window->isHidden());
    QVERIFY(tray->tiPod->isVisible());
    QVERIFY(!tray->tiPod->icon().isNull());

    // Unknown stands for the menu's Restore rather than an activation of the icon.
    if (reason == QSystemTrayIcon::Unknown)
        tray->miRestore->trigger();
    else
        emit tray->tiPod->activated(reason);
    QCOMPARE(m_window->isVisible(), restores);
    // Middle clicks and context-menu requests leave the window hidden, so it is restored through
    // the menu for the remaining checks and later tests.
    if (!restores)
        tray->miRestoreClick();
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->isMinimized());
    // The icon stays in a tray beside the open window, for its menu.
    QCOMPARE(tray->tiPod->isVisible(), withTray);
    QTRY_COMPARE(m_window->size(), QSize(912, 640));
    tray->trayAvailable = realTray;
    // Hidden so that the next row starts with the icon off.
    tray->tiPod->hide();
}

void tst_MainWindow::closeFromTrayAsksTheWindow()
{
    // The filter lives on the stack and is removed before it goes out of scope.
    CloseCatcher catcher;
    m_window->installEventFilter(&catcher);
    m_window->tray()->HideToTray();
    // Close from the tray menu must reach the window as a single close request, which the filter
    // refuses.
    m_window->tray()->miClose->trigger();
    m_window->removeEventFilter(&catcher);
    QCOMPARE(catcher.count, 1);
    // The window was hidden to the tray, so it is brought back for later tests.
    m_window->tray()->miRestoreClick();
}

// Points are relative to the link: above it, beyond its right or bottom edge, and one pixel left
// of it.
void tst_MainWindow::linkHoverLook_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("outside");
    QTest::newRow("stHome, far away") << u"stHome"_s << QPoint(400, -200);
    QTest::newRow("stDonate, just right of it") << u"stDonate"_s << QPoint(219, 5);
    QTest::newRow("stHome, just below it") << u"stHome"_s << QPoint(10, 25);
    QTest::newRow("stDonate, left of it") << u"stDonate"_s << QPoint(-1, 5);
}

void tst_MainWindow::linkHoverLook()
{
    QFETCH(QString, name);
    QFETCH(QPoint, outside);
    showTab(m_window->tsAbout);
    auto* link = m_window->findChild<QLabel*>(name);
    QVERIFY(link);
    // The keyboard elsewhere: a link with the focus is underlined too.
    m_window->tsAbout->btnSettings->setFocus();
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(link->font().pixelSize(), 17);
    // The palette's link colour and a red under the pointer, each readable on the strip.
    const QPalette strip = m_window->tsAbout->plABottom->palette();
    // ReadableOn is given a colour and a background, and both the normal and the hover colour are
    // taken against the strip's window colour.
    const QColor Blue = ReadableOn(strip.color(QPalette::Link), strip.color(QPalette::Window));
    const QColor Red = ReadableOn(QColor(0xff, 0x00, 0x00), strip.color(QPalette::Window));
    QCOMPARE(link->palette().color(QPalette::WindowText), Blue);
    QVERIFY(!link->font().underline());
    const bool bold = link->font().bold();

    // Sends a button-less MouseMove straight to the link, at the given local point and its mapped
    // global point.
    const auto moveTo = [link](const QPoint& at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), link->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(link, &move);
    };
    moveTo(QPoint(5, 5));
    QCOMPARE(link->palette().color(QPalette::WindowText), Red);
    QVERIFY(link->font().underline());
    // While hovered, the link grabs the mouse, so the move that leaves it still reaches it,
    // however far away.
    QCOMPARE(QWidget::mouseGrabber(), link);
    moveTo(QPoint(link->width() - 1, link->height() - 1));
    QCOMPARE(QWidget::mouseGrabber(), link);

    // One move outside, however far, restores the normal look and frees the mouse.
    moveTo(outside);
    QCOMPARE(link->palette().color(QPalette::WindowText), Blue);
    QVERIFY(!link->font().underline());
    QCOMPARE(link->font().bold(), bold);
    QCOMPARE(QWidget::mouseGrabber(), nullptr);

    // A link under the pointer when its tab goes away lets the mouse go as well.
    moveTo(QPoint(5, 5));
    QCOMPARE(QWidget::mouseGrabber(), link);
    // Hiding the tab must release the grab and restore the normal look even though no move ever
    // left the link.
    showTab(m_window->tsSearch);
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    QCOMPARE(link->palette().color(QPalette::WindowText), Blue);
    QVERIFY(!link->font().underline());
}

// Rows expect the home link always to open the host's root, and the donation link to open
// donate.htm for CHS in either case and endonate.htm for any other code or none.
void tst_MainWindow::linkTargets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("home") << u"stHome"_s << u"ENU"_s << u"http://home.example:8088/"_s;
    QTest::newRow("donate CHS") << u"stDonate"_s << u"CHS"_s
                                << u"http://home.example:8088/donate.htm"_s;
    QTest::newRow("donate chs") << u"stDonate"_s << u"chs"_s
                                << u"http://home.example:8088/donate.htm"_s;
    QTest::newRow("donate ENU") << u"stDonate"_s << u"ENU"_s
                                << u"http://home.example:8088/endonate.htm"_s;
    QTest::newRow("donate CHT") << u"stDonate"_s << u"CHT"_s
                                << u"http://home.example:8088/endonate.htm"_s;
    QTest::newRow("donate no code")
        << u"stDonate"_s << QString() << u"http://home.example:8088/endonate.htm"_s;
}

void tst_MainWindow::linkTargets()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    showTab(m_window->tsAbout);
    // Set after init has reset the language, so the click reads the row's code.
    m_window->context().LanguageCode = code;
    auto* link = m_window->findChild<QLabel*>(name);
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(m_opened, QList<QUrl>{QUrl(expected)});

    // A right click, or a release after the pointer has left, opens nothing.
    m_opened.clear();
    QTest::mouseClick(link, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mousePress(link, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Pressed inside and released at (-20, 60), outside the link; that pair must open nothing,
    // just as the right click must not.
    QTest::mouseRelease(link, Qt::LeftButton, Qt::NoModifier, QPoint(-20, 60));
    QVERIFY(m_opened.isEmpty());
}

void tst_MainWindow::linksFromTheKeyboard()
{
    showTab(m_window->tsAbout);
    // Key events go to the active window, so the window is activated first.
    activateWindow();
    AboutTab* about = m_window->tsAbout;
    // Tab goes along the strip from left to right: the home page, Settings, the donation page.
    about->stHome->setFocus(Qt::TabFocusReason);
    QVERIFY(about->stHome->hasFocus());
    QVERIFY(about->stHome->font().underline());
    QTest::keyClick(about->stHome, Qt::Key_Tab);
    QVERIFY(about->btnSettings->hasFocus());
    QVERIFY(!about->stHome->font().underline());
    QTest::keyClick(about->btnSettings, Qt::Key_Tab);
    QVERIFY(about->stDonate->hasFocus());

    // Enter, the keypad's Enter and Space open the link with the focus.
    QTest::keyClick(about->stDonate, Qt::Key_Return);
    QTest::keyClick(about->stDonate, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(about->stDonate, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(about->btnSettings, Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(about->stHome->hasFocus());
    QTest::keyClick(about->stHome, Qt::Key_Space);
    const QUrl donate(u"http://home.example:8088/endonate.htm"_s);
    QCOMPARE(m_opened, (QList<QUrl>{donate, donate, QUrl(u"http://home.example:8088/"_s)}));
    // A mouse click opens without taking the focus.
    m_opened.clear();
    // Tab leaves the focus on Settings, and the later mouse click on the home link must open it
    // without taking the focus back.
    QTest::keyClick(about->stHome, Qt::Key_Tab);
    QTest::mouseClick(about->stHome, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(about->btnSettings->hasFocus());
    QCOMPARE(m_opened.size(), 1);
}

void tst_MainWindow::coloursChosenAgainstThePalette_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("link");
    QTest::newRow("dark, pure blue links") << QColor(0x35, 0x35, 0x35) << QColor(0x2a, 0x2a, 0x2a)
                                           << QColor(Qt::white) << QColor(0x00, 0x00, 0xff);
    QTest::newRow("dark, light blue links") << QColor(0x2b, 0x2b, 0x2b) << QColor(0x1e, 0x1e, 0x1e)
                                            << QColor(0xee, 0xee, 0xee) << QColor(0x8a, 0xb4, 0xf8);
    QTest::newRow("light") << QColor(0xef, 0xef, 0xef) << QColor(Qt::white) << QColor(Qt::black)
                           << QColor(0x00, 0x00, 0xff);
}

// The About links, the Get tab's browser before its first page and the View tab's back arrow
// take their colours from the palette, or are chosen against it: readable on a dark desktop.
void tst_MainWindow::coloursChosenAgainstThePalette()
{
    QFETCH(QColor, window);
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    QFETCH(QColor, link);
    // The copied palette is changed in all three colour groups and set on the window; the scope
    // guard puts back the old palette on every exit, including a failed check.
    QPalette palette = m_window->palette();
    const QPalette before = palette;
    const auto restore = qScopeGuard([&] { m_window->setPalette(before); });
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::Button, window);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Link, link);
    }
    // Disabled button text is set halfway between the text and window colours, e.g. white on 0x35
    // grey gives about (1 + 0.21) / 2 per channel.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                     QColor::fromRgbF((text.redF() + window.redF()) / 2,
                                      (text.greenF() + window.greenF()) / 2,
                                      (text.blueF() + window.blueF()) / 2));
    m_window->setPalette(palette);

    showTab(m_window->tsAbout);
    for (QLabel* link : {m_window->tsAbout->stHome, m_window->tsAbout->stDonate}) {
        const QColor shown = link->palette().color(QPalette::WindowText);
        // Whatever colour the link ends up in must reach ReadableContrast against the palette's
        // window colour.
        QVERIFY2(ContrastRatio(shown, window) >= ReadableContrast, qPrintable(shown.name()));
        // The palette's own link colour where it reads.
        if (ContrastRatio(link->palette().color(QPalette::Link), window) >= ReadableContrast)
            QCOMPARE(shown, link->palette().color(QPalette::Link));
    }

    // Before its first page the Get tab's browser is no white slab.
    showTab(m_window->tsGet);
    // Before it loads anything, the browser page must take the palette's Base colour as its
    // background.
    QCOMPARE(m_window->tsGet->wbGet->page()->backgroundColor(), base);

    // The back arrow stands out from its panel while it can be used, and less when it cannot.
    showTab(m_window->tsView);
    QToolButton* back = m_window->tsView->btnBack;
    // Grabs the button and returns the highest contrast of any of its pixels against the window
    // colour; 1.0 is the contrast of a colour with itself, so it is the floor.
    const auto arrowContrast = [back, window](bool enabled) {
        back->setEnabled(enabled);
        const QImage image = back->grab().toImage();
        double best = 1.0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                best = qMax(best, ContrastRatio(QColor(image.pixel(x, y)), window));
        }
        return best;
    };
    // The button's state is saved and put back, since the check toggles it.
    const bool wasEnabled = back->isEnabled();
    const double usable = arrowContrast(true);
    const double unusable = arrowContrast(false);
    back->setEnabled(wasEnabled);
    // When enabled the arrow must reach 3:1; when disabled it must fall below three quarters of
    // that best contrast.
    QVERIFY2(usable >= 3.0, qPrintable(QString::number(usable)));
    QVERIFY2(unusable < usable * 0.75, qPrintable(QString::number(unusable)));
}

void tst_MainWindow::settingsFromTheKeyboardAndTheGetTab()
{
    activateWindow();
    // Ctrl+, from whichever tab, and the Settings button of the Get tab.
    showTab(m_window->tsSearch);
    // Ctrl+, is sent to the Search tab's edit box to show that the shortcut works from inside a
    // control on any tab.
    QTest::keyClick(m_window->tsSearch->edQS, Qt::Key_Comma, Qt::ControlModifier);
    QTRY_VERIFY(m_window->settingsDialog() && m_window->settingsDialog()->isVisible());
    m_window->settingsDialog()->close();
    // After close, settingsDialog must return null again, so the next opening starts fresh; QTRY
    // waits for that.
    QTRY_VERIFY(!m_window->settingsDialog());
    showTab(m_window->tsGet);
    QVERIFY(m_window->tsGet->btnSettings->isVisible());
    // The button's text must be the ENU interface text for Settings.
    QCOMPARE(m_window->tsGet->btnSettings->text(), InterfaceText(u"ENU"_s, Msg::SettingsButton));
    m_window->tsGet->btnSettings->click();
    QTRY_VERIFY(m_window->settingsDialog() && m_window->settingsDialog()->isVisible());
    m_window->settingsDialog()->close();
    QTRY_VERIFY(!m_window->settingsDialog());
}

void tst_MainWindow::missingOpenerIsSaid()
{
    // A desktop where nothing opens files or web addresses (no xdg-open).
    BoxRecorder& boxes = m_fixture->boxes;
    // Boxes recorded earlier are dropped, and warnEach is off for this test; both are restored at
    // its end.
    boxes.clear();
    boxes.warnEach = false;
    // The replaced opener records each URL but reports failure, as on a desktop with no opener.
    m_window->context().seams.openUrl = [this](const QUrl& url) {
        m_opened.append(url);
        return false;
    };
    showTab(m_window->tsSearch);
    // Written into the current folder so that F1 has an ENU help file to open.
    WriteTextFile(u"ENUhelp.html"_s, "<html><body>help</body></html>");
    QTest::keyClick(m_window->tsSearch->edQS, Qt::Key_F1);
    showTab(m_window->tsAbout);
    QTest::mouseClick(m_window->tsAbout->stHome, Qt::LeftButton);

    // Both attempts, from F1 and from the home link, must reach the opener, and each failure must
    // raise exactly one box with the NoOpener text.
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(boxes.boxes.size(), 2);
    for (const RecordedBox& box : std::as_const(boxes.boxes)) {
        QCOMPARE(box.text, m_window->MessageText(Msg::NoOpener));
        QVERIFY(box.text.contains(u"xdg-open"_s));
    }
    boxes.clear();
    boxes.warnEach = true;
    // Puts back the suite's usual opener so later tests record successful opens.
    m_window->context().seams.openUrl = [this](const QUrl& url) {
        m_opened.append(url);
        return true;
    };
}

void tst_MainWindow::aboutPictureSpeaksTheLanguage()
{
    // Each language is checked in turn; tsAboutShow is called directly so the picture is chosen
    // again for the new code.
    for (const QString& code : {u"CHS"_s, u"ENU"_s}) {
        m_window->context().LanguageCode = code;
        showTab(m_window->tsAbout);
        m_window->tsAbout->tsAboutShow();
        const QImage shown = m_window->tsAbout->iAbout->pixmap().toImage();
        const QString file = code == u"CHS"_s ? u":/about/about_chs.png"_s : u":/about/about.png"_s;
        // The resource image is converted to the shown image's format, so only the pixels are
        // compared.
        QCOMPARE(shown, QImage(file).convertToFormat(shown.format()));
    }
}

// Rows expect F1 to open help with any modifiers and from any control, to open nothing when the
// file is missing, and F2 never to open it.
void tst_MainWindow::helpKey_data()
{
    QTest::addColumn<QString>("target"); // the control that has the key
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<bool>("opens");
    QTest::newRow("F1 in an edit box")
        << u"edQS"_s << int(Qt::Key_F1) << Qt::KeyboardModifiers() << true << true;
    QTest::newRow("Shift+F1 in the grid")
        << u"sgResult"_s << int(Qt::Key_F1) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true
        << true;
    QTest::newRow("Ctrl+Alt+F1 on the window")
        << u"fmMain"_s << int(Qt::Key_F1)
        << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << true << true;
    QTest::newRow("F1, no help file")
        << u"edQS"_s << int(Qt::Key_F1) << Qt::KeyboardModifiers() << false << false;
    QTest::newRow("F2") << u"edQS"_s << int(Qt::Key_F2) << Qt::KeyboardModifiers() << true << false;
}

void tst_MainWindow::helpKey()
{
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, fileThere);
    QFETCH(bool, opens);
    showTab(m_window->tsSearch);
    // The help file's name is the language code followed by help.html, so CHS reads CHShelp.html.
    m_window->context().LanguageCode = u"CHS"_s;
    const QString help = QDir::current().absoluteFilePath(u"CHShelp.html"_s);
    // Removed first, so whether the file exists matches the row.
    QFile::remove(help);
    if (fileThere)
        WriteTextFile(u"CHShelp.html"_s, "<html><body>help</body></html>");

    // "fmMain" names the window itself rather than one of its children.
    QWidget* widget = target == u"fmMain"_s ? m_window : control(target);
    QVERIFY(widget);
    QTest::keyClick(widget, Qt::Key(key), modifiers);
    if (opens)
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(help)});
    else
        QVERIFY(m_opened.isEmpty());

    // Other keys still reach the control.
    if (target == u"edQS"_s) {
        m_window->tsSearch->edQS->clear();
        QTest::keyClicks(m_window->tsSearch->edQS, u"abc"_s);
        QCOMPARE(m_window->tsSearch->edQS->text(), u"abc"_s);
        m_window->tsSearch->edQS->clear();
    }
}

void tst_MainWindow::controlsAndImages()
{
    // The tabs in order with their images, Get first; the tray menu's images; the icon.
    QCOMPARE(m_window->tray()->ilTray.size(), 6);
    for (const QIcon& image : std::as_const(m_window->tray()->ilTray)) {
        QVERIFY(!image.isNull());
        QCOMPARE(image.availableSizes().value(0), QSize(16, 16));
    }
    // The gallery, after the View tab, shares its image; the overview after it draws its own.
    QWidget* const pages[] = {m_window->tsGet,      m_window->tsView,   m_window->tsGallery,
                              m_window->tsOverview, m_window->tsSearch, m_window->tsAbout};
    // Indices into the tray's image list: View and gallery share 3; -1 marks the overview, which
    // draws its own icon, so only its size is checked. Entries 0 and 1 go to the tray menu's
    // Restore and Close.
    const int images[] = {2, 3, 3, -1, 4, 5};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(m_window->pcMain->widget(i), pages[i]);
        if (images[i] < 0) {
            QCOMPARE(m_window->pcMain->tabIcon(i).availableSizes().value(0), QSize(16, 16));
            continue;
        }
        QCOMPARE(m_window->pcMain->tabIcon(i).pixmap(16).toImage(),
                 m_window->tray()->ilTray.at(images[i]).pixmap(16).toImage());
    }
    QCOMPARE(m_window->tray()->miRestore->icon().pixmap(16).toImage(),
             m_window->tray()->ilTray.at(0).pixmap(16).toImage());
    QCOMPARE(m_window->tray()->miClose->icon().pixmap(16).toImage(),
             m_window->tray()->ilTray.at(1).pixmap(16).toImage());
    QVERIFY(!m_window->windowIcon().isNull());
    QCOMPARE(m_window->minimumSize(), QSize(800, 600));

    // The status panels: 250 and 20; the workers and the queue count as wide as the widest
    // texts they can show, side by side within the status bar.
    QCOMPARE(m_window->sbPod->sbPanel[0]->width(), 250);
    QCOMPARE(m_window->sbPod->sbPanel[1]->width(), 20);
    QLabel* workers = m_window->sbPod->sbPanel[2];
    QLabel* queue = m_window->sbPod->sbPanel[3];
    QVERIFY(queue->minimumWidth() >= 50);
    // The queue panel must end inside the status bar, and the workers panel must end left of where
    // the queue panel begins.
    QTRY_VERIFY(queue->geometry().right() < m_window->sbPod->width());
    QTRY_VERIFY(workers->geometry().right() < queue->geometry().left());
}

void tst_MainWindow::viewTabShowResetsTrayTip()
{
    // With nothing recorded, and with a day to show.
    for (const bool recorded : {false, true}) {
        if (recorded) {
            StoreConnection connection;
            connection.open();
            InsertDay(connection, DayTexts{u"t"_s, {}, {}, {}, {}, {}, {}, u"a.jpg"_s},
                      QDate(2001, 3, 13));
        }
        showTab(m_window->tsGet);
        // A tip set beforehand shows that showing the View tab puts back the application title.
        m_window->tray()->tiPod->setToolTip(u"downloading"_s);
        // The spy is created before the tab is shown, so a load that the show starts is caught.
        QSignalSpy loaded(m_window->tsView->wbView, &QWebEngineView::loadFinished);
        showTab(m_window->tsView);
        QCOMPARE(m_window->tray()->tiPod->toolTip(), ApplicationTitle());
        if (recorded)
            QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 15000);
    }
    StoreConnection connection;
    connection.open();
    // All POD rows are deleted so later tests see an empty store again.
    QVERIFY(QSqlQuery(connection.database()).exec(u"delete from POD"_s));
}

void tst_MainWindow::exportButtonAsksForFolder()
{
    // The Get tab's export button starts the export: its first step asks for the folder.
    QStringList titles;
    const UiSeams::FolderFn previous = m_window->context().seams.chooseFolder;
    // The replaced chooser records each dialog title and returns an empty string.
    m_window->context().seams.chooseFolder = [&titles](QWidget*, const QString& title,
                                                       const QString&) {
        titles << title;
        return QString();
    };
    showTab(m_window->tsGet);
    m_window->tsGet->btnExportPhotoURL->click();
    // The seam is put back before the comparison, so a failing check does not leave it replaced.
    m_window->context().seams.chooseFolder = previous;
    QCOMPARE(titles, QStringList{m_window->MessageText(Msg::ListFolderTitle)});
}

// A hand-written main replaces QTEST_MAIN so that PrepareBrowser runs first and the application
// object is a PodApplication.
int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    tst_MainWindow test;
    // qExec runs the private slots in declaration order and takes its options, such as which tests
    // to run, from the command line.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
