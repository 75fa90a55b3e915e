#include "harvest/TGetPage.h"

#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {

// Refused navigations whose reports may still come; more are not waited for.
constexpr qsizetype MaxRefusedWaiting = 4;

} // namespace

QWebEngineProfile* TGetPage::makeProfile(QObject* owner)
{
    // A profile without a storage name keeps nothing on disk.
    auto* profile = new QWebEngineProfile(owner);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    return profile;
}

TGetPage::TGetPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);

    // Photos are not loaded here (the downloads fetch them); without this rule the browser
    // would draw a broken-image sign in their place. The script runs in the program's own
    // world, so the page's scripts stay off.
    QWebEngineScript hideImages;
    hideImages.setName(QStringLiteral("hide-unloaded-images"));
    hideImages.setInjectionPoint(QWebEngineScript::DocumentReady);
    hideImages.setWorldId(QWebEngineScript::ApplicationWorld);
    hideImages.setRunsOnSubFrames(false);
    hideImages.setSourceCode(QStringLiteral(
        "(function () {"
        "  var style = document.createElement('style');"
        "  style.textContent = 'img, input[type=image] { visibility: hidden !important; }';"
        "  (document.head || document.documentElement).appendChild(style);"
        "})();"));
    scripts().insert(hideImages);

    // Seen before anyone else hears of it: the reports of refused navigations are not loads.
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (!m_refused.isEmpty() && info.url() == m_refused.first())
            return;
        m_loading = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    });
}

void TGetPage::readSnapshot(SnapshotReady ready)
{
    runJavaScript(PageSnapshot::readerScript(), QWebEngineScript::ApplicationWorld,
                  [ready = std::move(ready)](const QVariant& result) {
                      ready(PageSnapshot::fromScriptResult(result));
                  });
}

bool TGetPage::isRefusedNavigationReport(const QWebEngineLoadingInfo& info)
{
    if (m_refused.isEmpty() || info.url() != m_refused.first())
        return false;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        if (m_refusedStarted)
            return false;
        m_refusedStarted = true;
        return true;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_refused.removeFirst();
        m_refusedStarted = false;
        return true;
    default:
        // A load of that address that ran to its end was not the refused one after all.
        m_refused.removeFirst();
        m_refusedStarted = false;
        return false;
    }
}

bool TGetPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame)
        return false;
    // The browser reports the publisher's redirect of a request and a page's own refresh or
    // script navigation alike. The publisher's comes while the load is on its way; the
    // document's only after its load has ended. Followed, a page that reloads itself would
    // never be read.
    if (type == NavigationTypeRedirect && m_loading) {
        ++m_redirects;
        return m_redirectFilter && m_redirectFilter(url, m_redirects);
    }
    if (type == NavigationTypeRedirect) {
        // Bounded: a page that asks again and again while no report comes keeps the last few.
        if (m_refused.size() >= MaxRefusedWaiting) {
            m_refused.removeFirst();
            m_refusedStarted = false;
        }
        m_refused.append(url);
        return false;
    }
    m_redirects = 0;
    const bool accepted = !m_filter || m_filter(url);
    if (accepted)
        m_loading = true;
    return accepted;
}

QWebEnginePage* TGetPage::createWindow(WebWindowType)
{
    return nullptr;
}
