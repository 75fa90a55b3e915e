#include "app/TfmMain.h"

#include "app/PickerCloseUp.h"
#include "app/PodError.h"
#include "app/PodTray.h"
#include "app/Resource.h"
#include "download/PhotoUrls.h"
#include "store/RecordStore.h"
#include "view/DayPage.h"
#include "view/PageAddress.h"
#include "view/TViewPage.h"
#include "view/TViewRequestGuard.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

// View tab: the day picker, the local browser and the rendering of a day's page.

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

} // namespace

void TfmMain::setupView()
{
    // The view's own profile keeps nothing: off the record and without an HTTP cache. Created
    // after the browser, so it outlives the browser's page when the window goes.
    auto* profile = new QWebEngineProfile(this);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // A rendered day page asks nothing of the network by itself.
    profile->setUrlRequestInterceptor(new TViewRequestGuard(profile));
    m_viewPage = new TViewPage(profile, this, wbView);
    wbView->setPage(m_viewPage);

    connect(dtpView, &QDateEdit::dateChanged, this, [this] { dtpViewChange(); });
    new PickerCloseUp(dtpView, [this] { dtpViewCloseUp(); });
}

void TfmMain::tsViewShow()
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
    m_tray->tiPod->setToolTip(ApplicationTitle());
}

void TfmMain::dtpViewChange()
{
    // While the drop-down calendar is open the user is still choosing; its close-up follows.
    if (dtpView->calendarWidget()->window()->isVisible())
        return;
    dtpViewCloseUp();
}

void TfmMain::dtpViewCloseUp()
{
    {
        const QSignalBlocker blocker(dtpView);
        CheckPickerDate(dtpView);
    }
    ShowLocalPage(dtpView->date());
}

void TfmMain::ShowLocalPage(const QDate& day)
{
    // The page file need not exist yet: the before-navigation handler writes it.
    wbView->load(LocalPageUrl(day));
}

namespace {

// A local file inside the working folder's photo folders.
bool IsPhotoFileUrl(const QUrl& url)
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

} // namespace

bool TfmMain::wbViewBeforeNavigate2(const QUrl& url)
{
    const QString address = url.toString();
    // Web addresses open in the tab as they are. The scheme decides, so that a working folder
    // whose path holds "http" still has its pages rendered.
    if (url.scheme().startsWith(u"http"_s, Qt::CaseInsensitive))
        return true;
    // The photos a rendered page links to (the large wallpaper) are shown as they are.
    if (IsPhotoFileUrl(url))
        return true;
    edFile->setText(address);
    try {
        const QDate day = PageDateFromAddress(edFile->text());
        setPickerDate(dtpView, LatestRecordedDate(), day);
        RenderPhotoPage(day);
    } catch (const std::exception& e) {
        ShowBox(QMessageBox::Critical, MessageText(60002),
                MessageText(60502) + u"\r\n"_s + ErrorText(e));
        return false;
    }
    return true;
}

void TfmMain::RenderPhotoPage(const QDate& day)
{
    if (!WriteDayPage(ReadConnection, TemplatePath, day))
        ShowBox(QMessageBox::Warning, MessageText(60005), MessageText(60501));
}
