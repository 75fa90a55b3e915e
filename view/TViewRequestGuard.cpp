#include "view/TViewRequestGuard.h"

#include <QUrl>

using namespace Qt::StringLiterals;

bool TViewRequestGuard::IsNetworkUrl(const QUrl& url)
{
    const QString scheme = url.scheme();
    return !(url.isLocalFile() || scheme == u"data"_s || scheme == u"blob"_s ||
             scheme == u"about"_s || scheme == u"qrc"_s);
}

void TViewRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        return;
    if (!IsNetworkUrl(info.requestUrl()))
        return;
    // The page that asks: a web page the user went to may load its parts; a local page may not.
    if (IsNetworkUrl(info.firstPartyUrl()) && !info.firstPartyUrl().isEmpty())
        return;
    info.block(true);
}
