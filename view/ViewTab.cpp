#include "view/ViewTab.h"

#include "app/ControlMaking.h"
#include "app/MessageIds.h"
#include "app/PickerCloseUp.h"
#include "app/PodContext.h"
#include "app/PodError.h"
#include "app/Resource.h"
#include "download/PhotoUrls.h"
#include "view/DayPage.h"
#include "view/PageAddress.h"
#include "view/TViewPage.h"
#include "view/TViewRequestGuard.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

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
bool isPhotoFileUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    const QString path = QDir::cleanPath(url.toLocalFile());
    const QDir base(QDir::currentPath());
    for (const QString& folder : {NormalPhotoFolder, LargePhotoFolder}) {
        const QString prefix = QDir::cleanPath(base.filePath(folder)) + u'/';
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

} // namespace

ViewTab::ViewTab(PodContext& context, QWidget* parent) : QWidget(parent), m_context(context)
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
    edFile = named(new QLineEdit(plViewTop), "edFile");
    edFile->setGeometry(0, 0, 633, 21);
    edFile->setReadOnly(true);
    edFile->setFocusPolicy(Qt::NoFocus);
    dtpView = MakeDatePicker(plViewTop, "dtpView");
    dtpView->setGeometry(704, 0, 81, 21);
    stView = named(new QLabel(plViewTop), "stView", 32201);
    stView->setGeometry(640, 3, 61, 17);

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
    const QDate latest = LatestRecordedDate();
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
    }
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
    wbView->load(LocalPageUrl(day));
}

bool ViewTab::wbViewBeforeNavigate2(const QUrl& url)
{
    const QString address = url.toString();
    // Web addresses open in the tab as they are. The scheme decides, so that a working folder
    // whose path holds "http" still has its pages rendered.
    if (url.scheme().startsWith(u"http"_s, Qt::CaseInsensitive))
        return true;
    // The photos a rendered page links to (the large wallpaper) are shown as they are.
    if (isPhotoFileUrl(url))
        return true;
    edFile->setText(address);
    try {
        const QDate day = PageDateFromAddress(edFile->text());
        setPickerDate(dtpView, LatestRecordedDate(), day);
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
    if (!WriteDayPage(ReadConnection, m_context.TemplatePath, day))
        m_context.ShowBox(QMessageBox::Warning, m_context.MessageText(Msg::DayNotCollectedCaption),
                          m_context.MessageText(Msg::DayNotRecorded));
}

void ViewTab::showDay(const QDate& day)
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
    moveLeftTo(dtpView, w - ScaleByDpi(80));
    moveLeftTo(stView, w - ScaleByDpi(144));
    edFile->resize(notNegative(w - ScaleByDpi(151)), edFile->height());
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
