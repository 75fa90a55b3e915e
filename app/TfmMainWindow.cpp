#include "app/TfmMain.h"

#include "app/Resource.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

using namespace Qt::StringLiterals;

// Window, tray and layout handlers. (Being completed: tray, layout rules, About page.)

void TfmMain::setupWindow() {}

void TfmMain::CenterOnMonitor(QWidget* form)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize size = screen->size();
    form->move((size.width() - form->frameGeometry().width()) / 2,
               (size.height() - form->frameGeometry().height()) / 2);
}

void TfmMain::miRestoreClick() {}
void TfmMain::miCloseClick() { close(); }
void TfmMain::tiPodDblClick() { miRestoreClick(); }
void TfmMain::FormKeyDown(QKeyEvent*) {}
bool TfmMain::FormCanResize(int newWidth, int newHeight) const
{
    return newWidth >= 800 && newHeight >= 600;
}
void TfmMain::plGetTopResize() {}
void TfmMain::plGetBottomResize() {}
void TfmMain::plViewTopResize() {}
void TfmMain::plViewBottomResize() {}
void TfmMain::plSearchResultResize() {}
void TfmMain::plABottomResize() {}
void TfmMain::sbPodResize() {}
void TfmMain::tsAboutResize() {}
void TfmMain::tsAboutShow() {}
void TfmMain::stHomeMouseMove(QLabel*, int, int) {}
void TfmMain::stHomeClick() {}
void TfmMain::stDonateClick() {}
void TfmMain::HideToTray() {}

void TfmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
}

void TfmMain::keyPressEvent(QKeyEvent* event)
{
    QMainWindow::keyPressEvent(event);
}

void TfmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    return QMainWindow::eventFilter(watched, event);
}
