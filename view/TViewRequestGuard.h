#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Keeps the View tab offline while it shows a rendered day page: whatever such a page asks of
// the network on its own (images, style sheets, fonts, frames, icons) is blocked, because the
// texts it shows came from the publisher and may point anywhere. Main-frame navigations are
// left to the View page's navigation handler, and a web page the user opened from a link
// loads its parts as any browser would.
class TViewRequestGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // True for an address on the network (anything but a local file or data kept in the page).
    static bool IsNetworkUrl(const QUrl& url);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
