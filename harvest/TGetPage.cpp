#include "harvest/TGetPage.h"

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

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
}

void TGetPage::readSnapshot(SnapshotReady ready)
{
    runJavaScript(PageSnapshot::readerScript(), QWebEngineScript::ApplicationWorld,
                  [ready = std::move(ready)](const QVariant& result) {
                      ready(PageSnapshot::fromScriptResult(result));
                  });
}

bool TGetPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    if (!isMainFrame)
        return false;
    return !m_filter || m_filter(url);
}

QWebEnginePage* TGetPage::createWindow(WebWindowType)
{
    return nullptr;
}
