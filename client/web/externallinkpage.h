#pragma once

#include <QWebEnginePage>

// Stands in for a window that a page asked to open. It never shows anything: the first navigation it
// is asked for goes to the default browser when it is an http or https URL with a host, and is
// refused otherwise; then the page deletes itself. GUI thread only.
class ExternalLinkPage : public QWebEnginePage
{
    Q_OBJECT

public:
    // `parent` is the requesting page; `profile` must be that page's profile.
    ExternalLinkPage(QWebEngineProfile* profile, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    bool m_handled = false;
};
