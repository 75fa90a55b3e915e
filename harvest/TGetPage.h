#pragma once

#include "harvest/PageSnapshot.h"

#include <QList>
#include <QUrl>
#include <QWebEnginePage>
#include <functional>

class QWebEngineLoadingInfo;
class QWebEngineProfile;

// The page behind the Get tab's browser. It loads the publisher's pages as plain documents:
// the page's own scripts, images, plug-ins, pop-ups and the HTTP cache are off. A page is
// loaded once and read as it came: a navigation the document starts by itself (a refresh, a
// script) is refused. Every other main-frame navigation (the program's own loads and the
// user's clicks) is put to the navigation filter first; frames are never loaded. A load the
// publisher answers with a redirect (301, 302, 303, 307, 308) goes on to its target only when
// the redirect filter lets it.
class TGetPage : public QWebEnginePage
{
    Q_OBJECT
public:
    using NavigationFilter = std::function<bool(const QUrl& url)>;
    // `redirects`: the redirects of this load so far, this one included.
    using RedirectFilter = std::function<bool(const QUrl& url, int redirects)>;
    using SnapshotReady = std::function<void(const PageSnapshot& snapshot)>;

    // An off-the-record profile without cache for the page. The profile must outlive every
    // page made with it, so give it an owner that is destroyed after the page's owner.
    static QWebEngineProfile* makeProfile(QObject* owner);

    TGetPage(QWebEngineProfile* profile, QObject* parent);

    void setNavigationFilter(NavigationFilter filter) { m_filter = std::move(filter); }
    // Without one, every redirect is refused.
    void setRedirectFilter(RedirectFilter filter) { m_redirectFilter = std::move(filter); }

    // True for the browser's report of a navigation this page refused because the document
    // started it (a load that starts and stops at once): it tells nothing of the page's load.
    bool isRefusedNavigationReport(const QWebEngineLoadingInfo& info);

    // Reads the loaded document into a snapshot; `ready` runs later, on the main thread, and
    // not at all when the page is gone before the result arrives.
    void readSnapshot(SnapshotReady ready);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    NavigationFilter m_filter;
    RedirectFilter m_redirectFilter;
    // A load is on its way and its document has not come: a redirect now is the publisher's
    // answer to it. The document's own navigations come only once its load has ended.
    bool m_loading = false;
    int m_redirects = 0; // of the load on its way
    // The addresses of navigations refused as the document's own, whose reports are to come.
    QList<QUrl> m_refused;
    bool m_refusedStarted = false; // the first of them has been reported started
};
