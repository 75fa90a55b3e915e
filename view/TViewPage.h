#pragma once

#include <QWebEnginePage>

class ViewTab;
class QWebEngineProfile;

// The page behind the View tab's browser: it shows local pages with their images, runs none of
// their scripts, loads no plugins and no frames, and asks the tab before every navigation of
// the main frame. A rendered page goes elsewhere only when the user clicks a link: a refresh
// or redirect that a page starts by itself does not take the tab away from it, nor re-render it.
class TViewPage : public QWebEnginePage
{
    Q_OBJECT
public:
    TViewPage(QWebEngineProfile* profile, ViewTab* tab, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    ViewTab* m_tab;
    // The tab is on its way to the web by the user's click, so redirects on the way may follow.
    bool m_followingWebLink = false;
};
