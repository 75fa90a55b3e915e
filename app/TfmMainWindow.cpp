#include "app/TfmMain.h"

#include "app/PodTray.h"
#include "app/Resource.h"
#include "harvest/GetTab.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>

using namespace Qt::StringLiterals;

// The images are compiled into the GUI library; a static library must register them itself.
static void initGuiAssets()
{
    Q_INIT_RESOURCE(guiassets);
}

namespace {

const QColor LinkColour(0x00, 0x00, 0xff);
const QColor LinkHoverColour(0xff, 0x00, 0x00);

// Qt refuses negative sizes; a rule's result below zero only happens under the smallest size.
int notNegative(int length)
{
    return length < 0 ? 0 : length;
}

void moveLeftTo(QWidget* widget, int left)
{
    widget->move(left, widget->y());
}

void setLinkLook(QLabel* link, bool hover)
{
    QFont font = link->font();
    font.setUnderline(hover);
    link->setFont(font);
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText, hover ? LinkHoverColour : LinkColour);
    link->setPalette(palette);
}

// Puts a link back to its normal look and frees the mouse if it holds it.
void resetLink(QLabel* link)
{
    setLinkLook(link, false);
    if (QWidget::mouseGrabber() == link)
        link->releaseMouse();
}

// Hands every key meant for one of the window's controls to the window first, as the window's
// keyboard preview; a key that the window accepts goes no further.
class KeyPreview : public QObject
{
public:
    explicit KeyPreview(TfmMain* form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != m_form)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool wasAccepted = key->isAccepted();
        m_form->FormKeyDown(key);
        if (key->isAccepted())
            return true;
        key->setAccepted(wasAccepted);
        return false;
    }

private:
    TfmMain* m_form;
};

} // namespace

void TfmMain::setupWindow()
{
    initGuiAssets();

    // Images: the application's icon.
    QIcon appIcon;
    for (int size : {16, 32, 48, 256})
        appIcon.addFile(u":/icons/pod-%1.png"_s.arg(size), QSize(size, size));
    setWindowIcon(appIcon);
    QGuiApplication::setWindowIcon(appIcon);

    // The tab control: flat tabs with their images, the Get tab first.
    pcMain->setDocumentMode(true);
    pcMain->setIconSize(QSize(16, 16));
    const QWidget* pages[] = {tsGet, tsView, tsSearch, tsAbout};
    for (int i = 0; i < 4; ++i)
        pcMain->setTabIcon(pcMain->indexOf(pages[i]), m_tray->ilTray.at(2 + i));
    connect(pcMain, &QTabWidget::currentChanged, this, [this](int index) {
        const QWidget* page = pcMain->widget(index);
        // A link that had the pointer when its tab went away must not keep the mouse.
        if (page != tsAbout) {
            resetLink(stHome);
            resetLink(stDonate);
        }
        if (page == tsGet)
            tsGet->tsGetShow();
        else if (page == tsView)
            tsViewShow();
        else if (page == tsSearch)
            tsSearchShow();
        else if (page == tsAbout)
            tsAboutShow();
    });

    // ---- Get tab, harvest and downloads ----
    // The tray shows the application's icon; a link that had the pointer when the window went
    // into the tray must not keep the mouse.
    m_tray->tiPod->setIcon(appIcon);
    connect(m_tray, &PodTray::HidingToTray, this, [this] {
        resetLink(stHome);
        resetLink(stDonate);
    });
    // ---- end of Get tab, harvest and downloads ----

    // The About tab: the picture at its own size, and the two links.
    const QPixmap picture(u":/about/about.png"_s);
    iAbout->setPixmap(picture);
    iAbout->resize(picture.size());
    iAbout->lower();
    QFont linkFont(u"Tahoma"_s);
    linkFont.setPixelSize(17);
    for (QLabel* link : {stHome, stDonate}) {
        link->setFont(linkFont);
        link->setCursor(Qt::PointingHandCursor);
        link->setMouseTracking(true);
        link->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setLinkLook(link, false);
        link->installEventFilter(this);
    }

    // The layout rules run from the resize events of these controls.
    for (QWidget* watched :
         {static_cast<QWidget*>(plViewTop), static_cast<QWidget*>(plViewBottom),
          static_cast<QWidget*>(plSearchResult), static_cast<QWidget*>(plABottom), tsAbout})
        watched->installEventFilter(this);

    // The window sees every key first, whichever of its controls has the focus.
    qApp->installEventFilter(new KeyPreview(this));

    setMinimumSize(800, 600);
}

void TfmMain::CenterOnMonitor(QWidget* form)
{
    // Only the first monitor's size counts, not its place among several monitors.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize size = screen->size();
    form->move((size.width() - form->frameGeometry().width()) / 2,
               (size.height() - form->frameGeometry().height()) / 2);
}

void TfmMain::FormKeyDown(QKeyEvent* event)
{
    // F1 with any modifiers opens the help page of the user's language when there is one.
    // The key is accepted when it was F1; every other key is left ignored to pass on.
    if (event->key() != Qt::Key_F1) {
        event->ignore();
        return;
    }
    event->accept();
    const QFileInfo help(LanguageCode + u"help.html"_s);
    if (help.isFile())
        seams.openUrl(QUrl::fromLocalFile(help.absoluteFilePath()));
}

bool TfmMain::FormCanResize(int newWidth, int newHeight) const
{
    return newWidth >= 800 && newHeight >= 600;
}

void TfmMain::plViewTopResize()
{
    const int w = plViewTop->width();
    moveLeftTo(dtpView, w - ScaleByDpi(80));
    moveLeftTo(stView, w - ScaleByDpi(144));
    edFile->resize(notNegative(w - ScaleByDpi(151)), edFile->height());
}

void TfmMain::plViewBottomResize()
{
    moveLeftTo(cbKeep, plViewBottom->width() - ScaleByDpi(160));
}

void TfmMain::plSearchResultResize()
{
    // The grid's other columns are fixed; this distance is not scaled.
    sgResult->setColumnWidth(2, notNegative(plSearchResult->width() - 257));
}

void TfmMain::plABottomResize()
{
    moveLeftTo(stDonate, plABottom->width() - ScaleByDpi(294));
}

void TfmMain::tsAboutResize()
{
    // The strip of links along the bottom, and the picture centred in the whole tab; on a tab
    // smaller than the picture the offsets become negative and it is cut evenly at both sides.
    plABottom->setGeometry(0, tsAbout->height() - 50, tsAbout->width(), 50);
    iAbout->move((tsAbout->width() - iAbout->width()) / 2,
                 (tsAbout->height() - iAbout->height()) / 2);
}

void TfmMain::tsAboutShow()
{
    // The picture and the links stay as they are; the centring follows the resize events.
}

void TfmMain::stHomeMouseMove(QLabel* sender, int x, int y)
{
    // Inside the link: the hover look, and the mouse stays with the link so that the first
    // move outside it (however quick) comes back here to restore the normal look.
    const bool inside = x >= 0 && x < sender->width() && y >= 0 && y < sender->height();
    setLinkLook(sender, inside);
    if (inside)
        sender->grabMouse();
    else if (QWidget::mouseGrabber() == sender)
        sender->releaseMouse();
}

void TfmMain::stHomeClick()
{
    seams.openUrl(QUrl(u"http://"_s + options().homeHost + u"/"_s));
}

void TfmMain::stDonateClick()
{
    const QString page = LanguageCode.toUpper() == u"CHS"_s ? u"/donate.htm"_s : u"/endonate.htm"_s;
    seams.openUrl(QUrl(u"http://"_s + options().homeHost + page));
}

void TfmMain::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event);
    if (!event->isAccepted())
        QMainWindow::keyPressEvent(event);
}

void TfmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The minimum size keeps the window at 800 x 600 or more; a size set past it some other
    // way is taken back to the smallest allowed one.
    if (!FormCanResize(width(), height()))
        resize(qMax(width(), 800), qMax(height(), 600));
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == plViewTop)
            plViewTopResize();
        else if (watched == plViewBottom)
            plViewBottomResize();
        else if (watched == plSearchResult)
            plSearchResultResize();
        else if (watched == plABottom)
            plABottomResize();
        else if (watched == tsAbout)
            tsAboutResize();
        break;
    case QEvent::MouseMove:
        if (watched == stHome || watched == stDonate) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            stHomeMouseMove(static_cast<QLabel*>(watched), at.x(), at.y());
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == stHome || watched == stDonate) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            auto* link = static_cast<QLabel*>(watched);
            if (mouse->button() == Qt::LeftButton &&
                link->rect().contains(mouse->position().toPoint())) {
                if (link == stHome)
                    stHomeClick();
                else
                    stDonateClick();
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}
