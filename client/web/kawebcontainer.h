#pragma once

#include "web/webdownload.h"

#include <QWidget>

class KaJsApi;
class KaWebView;
class QStackedLayout;
class QWebEngineProfile;
class QWebEngineView;

// The widget a native window puts into its layout to host one page of the web application.
//
// Owns a KaWebView whose page runs on the process-wide profile "kavio" (disk-persistent, so cookies
// and local storage survive restarts and are shared by every container). Publishes one bridge object
// as "clientApi". With "WebDebug" true in group "config" of <AppDataLocation>/config/config.ini,
// Ctrl+Shift+I opens the developer tools; the setting is read on every press.
//
// GUI thread only. The bridge object and the URL may be set in either order after construction.
class KaWebContainer : public QWidget
{
    Q_OBJECT

public:
    explicit KaWebContainer(QWidget* parent = nullptr);
    ~KaWebContainer() override;

    KaWebView* webView() const;
    // Hands `api` to the web view (KaWebView::setJsApi).
    void setJsApi(KaJsApi* api);
    // Loads `url`, parsed tolerantly. Only the application's own web files are shown.
    void setUrl(const QString& url);

    // The next download that this container's page starts while it shows one of the application's
    // own pages is saved to exactly `path` (replacing a path allowed before). Every other download
    // is refused.
    void allowDownloadTo(const QString& path);
    QString allowedDownloadPath() const { return m_downloadPath; }

    // The shared profile "kavio", created on first use. Never destroyed before the process ends.
    static QWebEngineProfile* sharedProfile();

public slots:
    // Connected to the view's loadFinished: a successful load makes the view the current widget.
    void onLoadFinished(bool bOk);

private slots:
    void onDevToolsShortcut();
    void onDownloadRequested(WebDownload* download);

private:
    KaWebView* m_webView = nullptr;
    QStackedLayout* m_stackedLayout = nullptr;
    // Top-level, created on first use; deleted with this container.
    QWebEngineView* m_devToolsView = nullptr;
    // Where the page's next download may go; empty when none is allowed.
    QString m_downloadPath;
};
