#include "about/AboutTab.h"

#include "widgets/ControlMaking.h"
#include "widgets/ReadableColours.h"
#include "widgets/Resource.h"
#include "widgets/UiContext.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

using namespace Qt::StringLiterals;

// The picture is compiled into the GUI library; a static library must register it itself.
static void initGuiAssets()
{
    Q_INIT_RESOURCE(guiassets);
}

namespace {

// The hover colour's hue; the shade is chosen against the strip's background.
const QColor HoverHue(0xff, 0x00, 0x00);

// A link reads as one in the desktop's palette: its link colour, and red under the pointer, each
// made readable on the strip behind it. A link with the keyboard focus is underlined, as one
// under the pointer is.
void setLinkLook(QLabel* link, bool hover)
{
    QFont font = link->font();
    font.setUnderline(hover || link->hasFocus());
    link->setFont(font);
    const QPalette strip = link->parentWidget()->palette();
    const QColor background = strip.color(QPalette::Window);
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText,
                     ReadableOn(hover ? HoverHue : strip.color(QPalette::Link), background));
    link->setPalette(palette);
}

// Puts a link back to its normal look and frees the mouse if it holds it.
void resetLink(QLabel* link)
{
    setLinkLook(link, false);
    if (QWidget::mouseGrabber() == link)
        link->releaseMouse();
}

} // namespace

AboutTab::AboutTab(UiContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    named(this, "tsAbout", 32003);
    iAbout = named(new QLabel(this), "iAbout");
    iAbout->setGeometry(45, 32, 700, 402);
    plABottom = MakePanel(this, "plABottom");
    stHome = named(new QLabel(plABottom), "stHome", 34001);
    stHome->setGeometry(88, 11, 250, 25);
    stDonate = named(new QLabel(plABottom), "stDonate", 34002);
    stDonate->setGeometry(490, 11, 219, 25);
    btnSettings = named(new QPushButton(plABottom), "btnSettings");
    btnSettings->setGeometry(350, 11, 100, 25);
    connect(btnSettings, &QPushButton::clicked, this, &AboutTab::settingsRequested);

    // The picture at its own size, and the two links.
    initGuiAssets();
    ShowPicture();
    iAbout->lower();
    QFont linkFont(u"Tahoma"_s);
    linkFont.setPixelSize(17);
    for (QLabel* link : {stHome, stDonate}) {
        link->setFont(linkFont);
        link->setCursor(Qt::PointingHandCursor);
        link->setMouseTracking(true);
        link->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Reached with Tab and opened with Enter or Space, as a link in a web page is.
        link->setFocusPolicy(Qt::TabFocus);
        setLinkLook(link, false);
        link->installEventFilter(this);
    }
    // The keyboard goes through the strip from left to right.
    setTabOrder(stHome, btnSettings);
    setTabOrder(btnSettings, stDonate);
    // The links' layout rule runs from the resize events of their strip.
    plABottom->installEventFilter(this);
}

void AboutTab::tsAboutResize()
{
    // The strip of links along the bottom, and the picture centred in the tab. The links and
    // the Settings button never lie on the picture: where the centred picture would reach the
    // strip, it is centred in the room above the strip, and shown smaller when even that room
    // is lower than the picture. A tab narrower than the picture cuts it evenly at both sides.
    const int strip = 50;
    plABottom->setGeometry(0, height() - strip, width(), strip);
    const int room = qMax(1, height() - strip);
    const QPixmap shown =
        m_picture.isNull() || m_picture.height() <= room
            ? m_picture
            : m_picture.scaled(QSize(m_picture.width() * room / m_picture.height(), room),
                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (iAbout->pixmap().cacheKey() != shown.cacheKey()) {
        iAbout->setPixmap(shown);
        iAbout->resize(shown.size());
    }
    int top = (height() - iAbout->height()) / 2;
    if (top + iAbout->height() > room)
        top = (room - iAbout->height()) / 2;
    iAbout->move((width() - iAbout->width()) / 2, top);
}

void AboutTab::ShowPicture()
{
    // The picture speaks the language of the program's texts when there is one in it.
    const QString own = u":/about/about_"_s + m_context.LanguageCode.toLower() + u".png"_s;
    m_picture = QPixmap(
        !m_context.LanguageCode.isEmpty() && QFile::exists(own) ? own : u":/about/about.png"_s);
    iAbout->setPixmap(m_picture);
    iAbout->resize(m_picture.size());
    tsAboutResize();
}

void AboutTab::tsAboutShow()
{
    // The language is known by now; the centring follows the resize events.
    ShowPicture();
}

void AboutTab::plABottomResize()
{
    stDonate->move(plABottom->width() - ScaleByDpi(294), stDonate->y());
    btnSettings->move((plABottom->width() - btnSettings->width()) / 2, btnSettings->y());
}

void AboutTab::stHomeMouseMove(QLabel* sender, int x, int y)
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

void AboutTab::stHomeClick()
{
    m_context.OpenUrl(QUrl(u"http://"_s + m_context.options().homeHost + u"/"_s));
}

void AboutTab::stDonateClick()
{
    const QString page =
        m_context.LanguageCode.toUpper() == u"CHS"_s ? u"/donate.htm"_s : u"/endonate.htm"_s;
    m_context.OpenUrl(QUrl(u"http://"_s + m_context.options().homeHost + page));
}

void AboutTab::resetLinks()
{
    resetLink(stHome);
    resetLink(stDonate);
}

void AboutTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    tsAboutResize();
}

bool AboutTab::eventFilter(QObject* watched, QEvent* event)
{
    const bool link = watched == stHome || watched == stDonate;
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == plABottom)
            plABottomResize();
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (link)
            setLinkLook(static_cast<QLabel*>(watched), QWidget::mouseGrabber() == watched);
        break;
    case QEvent::PaletteChange:
        // The strip has the desktop's new palette (a dark theme chosen): the links' colours are
        // chosen again (the strip hears of it before its links take it).
        if (watched == plABottom) {
            for (QLabel* each : {stHome, stDonate})
                setLinkLook(each, QWidget::mouseGrabber() == each);
        }
        break;
    case QEvent::KeyPress:
        if (link) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                if (watched == stHome)
                    stHomeClick();
                else
                    stDonateClick();
                return true;
            }
        }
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
    return QWidget::eventFilter(watched, event);
}
