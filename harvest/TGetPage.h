#pragma once

#include "harvest/PageSnapshot.h"

#include <QWebEnginePage>
#include <functional>

class QWebEngineProfile;

// The page behind the Get tab's browser. It loads the publisher's pages as plain documents:
// the page's own scripts, images, plug-ins, pop-ups and the HTTP cache are off. Every
// main-frame navigation (the program's own loads included) is put to the navigation filter
// first; frames are never loaded.
class TGetPage : public QWebEnginePage
{
    Q_OBJECT
public:
    using NavigationFilter = std::function<bool(const QUrl& url)>;
    using SnapshotReady = std::function<void(const PageSnapshot& snapshot)>;

    // An off-the-record profile without cache for the page. The profile must outlive every
    // page made with it, so give it an owner that is destroyed after the page's owner.
    static QWebEngineProfile* makeProfile(QObject* owner);

    TGetPage(QWebEngineProfile* profile, QObject* parent);

    void setNavigationFilter(NavigationFilter filter) { m_filter = std::move(filter); }

    // Reads the loaded document into a snapshot; `ready` runs later, on the main thread, and
    // not at all when the page is gone before the result arrives.
    void readSnapshot(SnapshotReady ready);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    NavigationFilter m_filter;
};
