#include "view/ViewTab.h"

#include "base/DateText.h"
#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "run/WallpaperSetter.h"
#include "store/PodError.h"
#include "view/DayPage.h"
#include "view/PageAddress.h"
#include "view/TViewPage.h"
#include "view/TViewRequestGuard.h"
#include "widgets/ControlMaking.h"
#include "widgets/PickerCloseUp.h"
#include "widgets/Resource.h"
#include "widgets/UiContext.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

// The images are compiled into the GUI library; a static library must register them itself.
static void initGuiAssets()
{
    Q_INIT_RESOURCE(guiassets);
}

namespace {

QString shownDate(const QDate& day)
{
    return QLocale::system().toString(day, QLocale::ShortFormat);
}

// Sets the picker's upper bound and then its date from code, which does not count as the
// user's change. A bound below the lower one (nothing recorded) and a date outside the bounds
// are refused with an error, and the picker is left as it was.
void setPickerDate(QDateEdit* picker, const QDate& upperBound, const QDate& day)
{
    if (upperBound < picker->minimumDate())
        throw PodError(u"Date exceeds maximum of "_s + shownDate(upperBound));
    const QSignalBlocker blocker(picker);
    picker->setMaximumDate(upperBound);
    if (day < picker->minimumDate())
        throw PodError(u"Date is less than minimum of "_s + shownDate(picker->minimumDate()));
    if (day > picker->maximumDate())
        throw PodError(u"Date exceeds maximum of "_s + shownDate(picker->maximumDate()));
    picker->setDate(day);
}

// A local file inside the working folder's photo folders.
bool isPhotoFileUrl(const QUrl& url, const WorkingPaths& paths)
{
    if (!url.isLocalFile())
        return false;
    const QString path = QDir::cleanPath(url.toLocalFile());
    for (const QString& folder : {paths.normalPhotos(), paths.largePhotos()}) {
        const QString prefix = QDir::cleanPath(QDir(folder).absolutePath()) + u'/';
        if (path.startsWith(prefix) && !path.mid(prefix.size()).contains(u'/'))
            return true;
    }
    return false;
}

// Qt refuses negative sizes; a rule's result below zero only happens under the smallest size.
int notNegative(int length)
{
    return length < 0 ? 0 : length;
}

void moveLeftTo(QWidget* widget, int left)
{
    widget->move(left, widget->y());
}

// The width the back and viewer buttons take at the left of the top panel.
constexpr int TopButtonsWidth = 48;

QToolButton* makeTopButton(QWidget* parent, const char* name, int left)
{
    auto* button = named(new QToolButton(parent), name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(left, 0, 23, 22);
    return button;
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

ViewTab::ViewTab(UiContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    named(this, "tsView", 32002);
    buildControls();

    // The view's own profile keeps nothing: off the record and without an HTTP cache. Created
    // after the browser, so it outlives the browser's page when the tab goes.
    auto* profile = new QWebEngineProfile(this);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // A rendered day page asks nothing of the network by itself.
    profile->setUrlRequestInterceptor(new TViewRequestGuard(profile));
    m_viewPage = new TViewPage(profile, this, wbView);
    wbView->setPage(m_viewPage);

    connect(dtpView, &QDateEdit::dateChanged, this, [this] { dtpViewChange(); });
    connect(btnBack, &QToolButton::clicked, this, &ViewTab::btnBackClick);
    connect(btnImageViewer, &QToolButton::clicked, this, &ViewTab::btnImageViewerClick);
    connect(wbView, &QWebEngineView::urlChanged, this, &ViewTab::updateTopButtons);
    connect(wbView, &QWebEngineView::loadFinished, this, &ViewTab::updateTopButtons);
    updateTopButtons();

    // Left and Right (also with Alt) walk through the recorded days, as long as the picker is
    // not being typed into.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Left), QKeySequence(Qt::ALT | Qt::Key_Left),
          QKeySequence(Qt::Key_Right), QKeySequence(Qt::ALT | Qt::Key_Right)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        const int step = keys[0].key() == Qt::Key_Left ? -1 : 1;
        connect(shortcut, &QShortcut::activated, this,
                [this, step] { showRecordedDayBeside(step); });
    }
    new PickerCloseUp(dtpView, [this] { dtpViewCloseUp(); });

    // The layout rules run from the resize events of the panels.
    plViewTop->installEventFilter(this);
    plViewBottom->installEventFilter(this);
}

void ViewTab::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    plViewTop = MakePanel(this, "plViewTop");
    plViewTop->setFixedHeight(23);
    btnBack = makeTopButton(plViewTop, "btnBack", 0);
    paintBackIcon();
    btnImageViewer = makeTopButton(plViewTop, "btnImageViewer", 24);
    // The desktop's image-viewer icon, else the program's own picture sign.
    initGuiAssets();
    btnImageViewer->setIcon(QIcon::fromTheme(u"image-x-generic"_s, QIcon(u":/icons/view.png"_s)));
    edFile = named(new QLineEdit(plViewTop), "edFile");
    edFile->setGeometry(TopButtonsWidth, 0, 633 - TopButtonsWidth, 21);
    edFile->setReadOnly(true);
    edFile->setFocusPolicy(Qt::NoFocus);
    spoken(edFile, Msg::ShownPageAddressName);
    dtpView = MakeDatePicker(plViewTop, "dtpView");
    dtpView->setGeometry(704, 0, 81, 21);
    stView = named(new QLabel(plViewTop), "stView", 32201);
    stView->setGeometry(640, 3, 61, 17);
    stView->setBuddy(dtpView);

    plViewBw = MakePanel(this, "plViewBw", QFrame::Sunken);
    auto* bwLayout = new QVBoxLayout(plViewBw);
    bwLayout->setContentsMargins(1, 1, 1, 1);
    wbView = named(new QWebEngineView(plViewBw), "wbView");
    wbView->setFocusPolicy(Qt::NoFocus);
    bwLayout->addWidget(wbView);

    plViewBottom = MakePanel(this, "plViewBottom");
    plViewBottom->setFixedHeight(26);
    cbKeep = named(new QCheckBox(plViewBottom), "cbKeep", 32202);
    cbKeep->setGeometry(624, 6, 153, 17);
    btnWallpaper = named(new QPushButton(plViewBottom), "btnWallpaper");
    btnWallpaper->setGeometry(8, 2, 129, 22);
    connect(btnWallpaper, &QPushButton::clicked, this,
            [this] { emit wallpaperRequested(dtpView->date()); });

    layout->addWidget(plViewTop);
    layout->addWidget(plViewBw, 1);
    layout->addWidget(plViewBottom);
}

void ViewTab::tsViewShow()
{
    const QDate latest = LatestRecordedDate(m_context.paths.store());
    markRecordedDays();
    if (latest >= dtpView->minimumDate()) {
        {
            const QSignalBlocker blocker(dtpView);
            dtpView->setMaximumDate(latest);
            dtpView->setDate(latest);
        }
        dtpView->setEnabled(true);
        dtpViewChange();
    } else {
        dtpView->setEnabled(false);
        showEmptyCollection();
    }
}

void ViewTab::showEmptyCollection()
{
    // In the desktop's colours: the tab's own around a card of the fields' colours.
    const QPalette& colours = palette();
    const QString page =
        u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
        "body{font:16px/1.5 sans-serif;color:%3;background:%4;margin:0}"
        "div{max-width:36em;margin:18vh auto;padding:28px 36px;background:%5;"
        "border:1px solid %6;border-radius:10px}"
        "h1{font-size:22px;font-weight:normal;margin:0 0 10px}</style></head>"
        "<body><div><h1>%1</h1><p>%2</p></div></body></html>"_s.arg(
            escaped(m_context.MessageText(Msg::NothingCollected)),
            escaped(m_context.MessageText(Msg::CollectInGetTab)
                        .arg(m_context.MessageText(Msg::GetTabCaption))),
            colours.color(QPalette::Text).name(), colours.color(QPalette::Window).name(),
            colours.color(QPalette::Base).name(), colours.color(QPalette::Mid).name());
    m_loadingNotice = true;
    wbView->setHtml(page, QUrl(u"about:blank"_s));
}

void ViewTab::markRecordedDays()
{
    // The calendar shows the recorded days in bold; the formats are set afresh each time,
    // as days are recorded while the program runs.
    QCalendarWidget* calendar = dtpView->calendarWidget();
    calendar->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const QDate& day : RecordedDays(m_context.paths.store()))
        calendar->setDateTextFormat(day, bold);
}

void ViewTab::showRecordedDayBeside(int step)
{
    if (!dtpView->isEnabled())
        return;
    const QDate day = RecordedDayBeside(dtpView->date(), step, m_context.paths.store());
    if (day.isValid())
        goToDay(day);
}

bool ViewTab::CanGoBackToDay() const
{
    // Anything but a day's page (a photo, a web page) shown after a day has a way back to it.
    const QUrl shown = wbView->url();
    if (!dtpView->isEnabled() || shown.isEmpty() || shown.scheme() == u"data"_s)
        return false;
    return isPhotoFileUrl(shown, m_context.paths) || !shown.isLocalFile() ||
           QFileInfo(shown.toLocalFile()).fileName() != PageFileName(dtpView->date());
}

void ViewTab::btnBackClick()
{
    if (CanGoBackToDay())
        ShowLocalPage(dtpView->date());
}

QString ViewTab::PhotoToOpen() const
{
    const QUrl shown = wbView->url();
    if (isPhotoFileUrl(shown, m_context.paths))
        return QFileInfo::exists(shown.toLocalFile()) ? shown.toLocalFile() : QString();
    if (!shown.isLocalFile() || !dtpView->isEnabled())
        return {};
    // A day's page: its large wallpaper when there is one, else its photo.
    return DayWallpaperFile(dtpView->date());
}

void ViewTab::btnImageViewerClick()
{
    const QString photo = PhotoToOpen();
    if (!photo.isEmpty())
        m_context.OpenUrl(QUrl::fromLocalFile(photo));
}

void ViewTab::updateTopButtons()
{
    btnBack->setEnabled(CanGoBackToDay());
    btnImageViewer->setEnabled(!PhotoToOpen().isEmpty());
}

void ViewTab::dtpViewChange()
{
    // While the drop-down calendar is open the user is still choosing; its close-up follows.
    if (dtpView->calendarWidget()->window()->isVisible())
        return;
    dtpViewCloseUp();
}

void ViewTab::dtpViewCloseUp()
{
    {
        const QSignalBlocker blocker(dtpView);
        CheckPickerDate(dtpView, m_context);
    }
    ShowLocalPage(dtpView->date());
}

void ViewTab::ShowLocalPage(const QDate& day)
{
    // The page file need not exist yet: the before-navigation handler writes it.
    wbView->load(LocalPageUrl(day, m_context.paths.folder()));
}

bool ViewTab::wbViewBeforeNavigate2(const QUrl& url)
{
    const QString address = url.toString();
    // The empty-collection notice is the one page that does not come from a file.
    if (m_loadingNotice && url.scheme() == u"data"_s) {
        m_loadingNotice = false;
        return true;
    }
    m_loadingNotice = false;
    // Web addresses open in the tab as they are. The scheme decides, so that a working folder
    // whose path holds "http" still has its pages rendered.
    if (url.scheme().startsWith(u"http"_s, Qt::CaseInsensitive))
        return true;
    // The photos a rendered page links to (the large wallpaper) are shown as they are.
    if (isPhotoFileUrl(url, m_context.paths))
        return true;
    edFile->setText(address);
    try {
        const QDate day = PageDateFromAddress(edFile->text());
        setPickerDate(dtpView, LatestRecordedDate(m_context.paths.store()), day);
        RenderPhotoPage(day);
    } catch (const std::exception& e) {
        m_context.ShowBox(QMessageBox::Critical, m_context.MessageText(Msg::ErrorCaption),
                          m_context.MessageText(Msg::PageCannotBeShown) + u"\r\n"_s + ErrorText(e));
        return false;
    }
    return true;
}

void ViewTab::RenderPhotoPage(const QDate& day)
{
    PageLabels labels;
    labels.language = m_context.MessageText(Msg::PageLanguage);
    labels.previousDay = m_context.MessageText(Msg::PagePreviousDay);
    labels.nextDay = m_context.MessageText(Msg::PageNextDay);
    labels.where = m_context.MessageText(Msg::PageWhere);
    labels.when = m_context.MessageText(Msg::PageWhen);
    labels.who = m_context.MessageText(Msg::PageWho);
    labels.related = m_context.MessageText(Msg::PageRelated);
    labels.largeWallpaper = m_context.MessageText(Msg::PageLargeWallpaper);
    labels.openLargeWallpaper = m_context.MessageText(Msg::PageOpenLargeWallpaper);
    labels.photoNotDownloaded = m_context.MessageText(Msg::PagePhotoNotDownloaded);
    labels.textsTooLong = m_context.MessageText(Msg::PageTextsTooLong);
    labels.dateLocale = QLocale();
    ReadConnection.setPath(m_context.paths.store());
    if (!WriteDayPage(ReadConnection, m_context.TemplatePath, day, labels))
        m_context.ShowBox(QMessageBox::Warning, m_context.MessageText(Msg::DayNotCollectedCaption),
                          m_context.MessageText(Msg::DayNotRecorded));
}

void ViewTab::showDay(const QDate& day)
{
    goToDay(day);
    // The keyboard is on the day, not in the picker (where Left and Right would move its
    // cursor): Left and Right go on to the neighbouring recorded days.
    setFocus(Qt::OtherFocusReason);
}

void ViewTab::goToDay(const QDate& day)
{
    {
        // The picker follows the chosen day at once; the page itself is shown below.
        const QSignalBlocker block(dtpView);
        dtpView->setDate(day);
    }
    ShowLocalPage(day);
}

void ViewTab::plViewTopResize()
{
    const int w = plViewTop->width();
    const int wider = FitPickerWidth(dtpView);
    moveLeftTo(dtpView, w - ScaleByDpi(80) - wider);
    moveLeftTo(stView, w - ScaleByDpi(144) - wider);
    edFile->resize(notNegative(w - ScaleByDpi(151 + TopButtonsWidth) - wider), edFile->height());
}

void ViewTab::plViewBottomResize()
{
    moveLeftTo(cbKeep, plViewBottom->width() - ScaleByDpi(160));
}

void ViewTab::showEvent(QShowEvent* event)
{
    // Captioned once the user's language is known.
    btnWallpaper->setText(m_context.MessageText(Msg::SetWallpaperAction));
    QWidget::showEvent(event);
}

void ViewTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The picture buttons have no caption: a screen reader says their tool-tips.
        for (const auto& [button, text] : {std::pair{btnBack, Msg::BackToDay},
                                           std::pair{btnImageViewer, Msg::OpenInImageViewer}}) {
            button->setToolTip(m_context.MessageText(text));
            button->setAccessibleName(m_context.MessageText(text));
        }
    } else if (event->type() == QEvent::PaletteChange) {
        paintBackIcon();
    }
}

void ViewTab::paintBackIcon()
{
    // An arrow in the palette's button text colour, and in its disabled text colour for the
    // disabled button: the button looks as usable as it is, on a light or a dark desktop.
    // The tab's palette: in its change event the button has not taken the new one yet.
    const QPalette& colours = palette();
    QIcon icon;
    for (const auto& [mode, group] :
         {std::pair{QIcon::Normal, QPalette::Active}, std::pair{QIcon::Active, QPalette::Active},
          std::pair{QIcon::Disabled, QPalette::Disabled}}) {
        for (const int edge : {16, 32}) {
            QPixmap pixmap(edge, edge);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(edge / 16.0, edge / 16.0);
            QPen pen(colours.color(group, QPalette::ButtonText), 2.0, Qt::SolidLine, Qt::RoundCap,
                     Qt::RoundJoin);
            painter.setPen(pen);
            painter.drawLine(QPointF(3, 8), QPointF(13, 8));
            painter.drawPolyline(QPolygonF({QPointF(8, 3), QPointF(3, 8), QPointF(8, 13)}));
            painter.end();
            icon.addPixmap(pixmap, mode);
        }
    }
    btnBack->setIcon(icon);
}

bool ViewTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == plViewTop)
            plViewTopResize();
        else if (watched == plViewBottom)
            plViewBottomResize();
    }
    return QWidget::eventFilter(watched, event);
}
