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
        m_followingWebLink = false;
    }
    return m_tab->wbViewBeforeNavigate2(url);
}
