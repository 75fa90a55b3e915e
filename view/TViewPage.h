#pragma once

#include <QWebEnginePage>

class TfmMain;
class QWebEngineProfile;

// The page behind the View tab's browser: it shows local pages with their images, runs none of
// their scripts, loads no plugins and no frames, and asks the window before every navigation of
// the main frame.
class TViewPage : public QWebEnginePage
{
    Q_OBJECT
public:
    TViewPage(QWebEngineProfile* profile, TfmMain* window, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    TfmMain* m_window;
};
