#include "app/PodApplication.h"
#include "app/TfmMain.h"
#include "get/GetTab.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "view/ViewTab.h"
#include "widgets/PodStatusBar.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

// The real window on the screen this suite is run with (ctest runs it on the offscreen
// platform's small 800 x 600 screen and on a 1280 x 800 screen at 150 %): its smallest size fits
// the screen's available area with its frame, and every control can be reached.
class tst_WindowFit : public QObject
{
    Q_OBJECT

private slots:
    void fitsTheScreen();
};

void tst_WindowFit::fitsTheScreen()
{
    WorkingFolderFixture folder;
    WindowFixture fixture;
    QVERIFY(fixture.start());
    TfmMain& window = fixture.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QRect available = window.screen()->availableGeometry();
    const QSize designed(800, 600);
    QTRY_VERIFY(window.frameGeometry().width() <= available.width());
    QTRY_VERIFY(window.frameGeometry().height() <= available.height());
    // Where the designed size fits it stays the smallest; otherwise the smallest fills the room.
    const QMargins frame = window.windowHandle()->frameMargins();
    const QSize room = available.size().shrunkBy(frame);
    QCOMPARE(window.minimumSize(), designed.boundedTo(room));
    // Made as small as it goes, the window still shows every control of its tabs.
    window.resize(window.minimumSize());
    QTRY_COMPARE(window.size(), window.minimumSize());
    const QRect inside = window.rect();
    for (QWidget* page :
         {static_cast<QWidget*>(window.tsGet), static_cast<QWidget*>(window.tsView)}) {
        window.pcMain->setCurrentWidget(page);
        const QList<QWidget*> controls = page->findChildren<QWidget*>();
        for (QWidget* control : controls) {
            if (!control->isVisibleTo(&window) || control->objectName().isEmpty() ||
                !(qobject_cast<QPushButton*>(control) || qobject_cast<QCheckBox*>(control) ||
                  qobject_cast<QDateEdit*>(control)))
                continue;
            const auto placed = [&] {
                return QRect(control->mapTo(&window, QPoint(0, 0)), control->size());
            };
            // The layout rules run from the panels' resize events. The designed layout lets a
            // picker's edge run a pixel past its panel: the control, less its edges, must show.
            QTRY_VERIFY2(inside.contains(placed().adjusted(2, 2, -2, -2)),
                         qPrintable(control->objectName() + u" lies outside the window: "_s +
                                    QString::number(placed().x()) + u","_s +
                                    QString::number(placed().y()) + u" "_s +
                                    QString::number(placed().width()) + u"x"_s +
                                    QString::number(placed().height()) + u" in "_s +
                                    QString::number(inside.width()) + u"x"_s +
                                    QString::number(inside.height())));
        }
    }
    const QRect status(window.sbPod->mapTo(&window, QPoint(0, 0)), window.sbPod->size());
    QVERIFY(inside.contains(status));
    QCOMPARE(window.sbPod->isVisible(), true);

    // During a run the progress bar joins the panels; with a long text (a large font, another
    // language) everything still lies inside the status bar, side by side, and the bar's
    // tool-tip has the whole text.
    PodStatusBar& bar = *window.sbPod;
    const QSize smallest = window.size();
    const auto insideTheBar = [&bar](QWidget* widget) {
        return QRect(widget->mapTo(&bar, QPoint(0, 0)), widget->size());
    };
    const QString longTexts[] = {u"about 1 h 6 min left"_s, u"约 1 小时 6 分钟剩余"_s,
                                 QString(60, u'W')};
    for (const QString& timeLeft : longTexts) {
        bar.ShowProgress(19, 9370, timeLeft, u"19 / 9370 "_s + timeLeft);
        QTRY_VERIFY(bar.pbHarvest->isVisible());
        // The window does not have to grow for it (on a real screen it could not).
        QVERIFY2(bar.minimumSizeHint().width() <= bar.width(),
                 qPrintable(u"the status bar needs "_s +
                            QString::number(bar.minimumSizeHint().width()) + u" of "_s +
                            QString::number(bar.width())));
        QCOMPARE(window.size(), smallest);
        QTRY_VERIFY2(inside.contains(QRect(bar.mapTo(&window, QPoint(0, 0)), bar.size())),
                     qPrintable(u"the status bar is "_s + QString::number(bar.width()) +
                                u" wide in a window "_s + QString::number(inside.width())));
        QWidget* const inOrder[] = {bar.sbPanel[0], bar.sbPanel[1], bar.sbPanel[2], bar.sbPanel[3],
                                    bar.pbHarvest};
        QTRY_VERIFY2(bar.rect().contains(insideTheBar(bar.pbHarvest)),
                     qPrintable(u"the progress bar ends at "_s +
                                QString::number(insideTheBar(bar.pbHarvest).right()) +
                                u" in a status bar "_s + QString::number(bar.width()) +
                                u" wide"_s));
        for (int i = 1; i < 5; ++i) {
            QTRY_VERIFY2(insideTheBar(inOrder[i - 1]).right() < insideTheBar(inOrder[i]).left() ||
                             inOrder[i]->width() == 0,
                         qPrintable(inOrder[i]->objectName() + u" overlaps "_s +
                                    inOrder[i - 1]->objectName()));
        }
        QCOMPARE(bar.pbHarvest->toolTip(), u"19 / 9370 "_s + timeLeft);
        bar.HideProgress();
    }
    QCOMPARE(bar.sbPanel[0]->width(), 250);
}

int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    tst_WindowFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowfit.moc"
