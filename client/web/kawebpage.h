#pragma once

#include <QWebEnginePage>

// The page of a KaWebContainer. Its main frame and sub-frames show only the application's own web
// files (WebUrlPolicy); a clicked http or https link, also one that asks for a new window, opens in
// the default browser instead, and every other navigation is refused and logged.
//
// Before any page script runs, window.kavioConfig = {"apiBaseUrl": <service base URL>} is defined in
// the main world of the main frame. GUI thread only.
class KaWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    KaWebPage(QWebEngineProfile* profile, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // Returns a short-lived page that hands the requested URL to the default browser.
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void injectConfig();
};
