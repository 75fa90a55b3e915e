#include "view/TViewPage.h"

#include "view/TViewRequestGuard.h"
#include "view/ViewTab.h"

#include <QWebEngineSettings>

TViewPage::TViewPage(QWebEngineProfile* profile, ViewTab* tab, QObject* parent)
    : QWebEnginePage(profile, parent), m_tab(tab)
{
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // A rendered page is a local file; without this its links to web pages would not load.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
}

namespace {

// Navigations the program starts (a load), or the user does (a click, back and forward).
bool ownOrUsers(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeTyped:
    case QWebEnginePage::NavigationTypeLinkClicked:
    case QWebEnginePage::NavigationTypeBackForward:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TViewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Frames are not loaded; the main frame goes through the tab's before-navigation handler.
    if (!isMainFrame)
        return false;
    if (TViewRequestGuard::IsNetworkUrl(url)) {
        const bool byUser = type == NavigationTypeLinkClicked;
        const bool onTheWeb =
            TViewRequestGuard::IsNetworkUrl(this->url()) && !this->url().isEmpty();
        if (!byUser && !onTheWeb && !(type == NavigationTypeRedirect && m_followingWebLink))
            return false;
        if (byUser)
            m_followingWebLink = true;
    } else {
        // A page shown from the store moves only by the program's own loads and the user's
        // clicks: a refresh or a script of a recorded text never takes it anywhere (not to
        // itself again, not to another file). The one page made from data in place, the
        // empty-collection notice, is the tab's to decide.
        if (!ownOrUsers(type) && url.scheme() != u"data")
            return false;
        m_followingWebLink = false;
    }
    return m_tab->wbViewBeforeNavigate2(url);
}
