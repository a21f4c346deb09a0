/*
 * Hosts one web page in a stacked layout and decides where its downloads may go. The constructor
 * gives the view a page on the shared profile and wires finished loads, the developer-tools
 * shortcut and the profile's downloads to the slots here. A caller names a file with
 * allowDownloadTo(); the next download this page requests uses up that permission, whether it is
 * accepted or refused.
 */
#include "web/kawebcontainer.h"

#include "web/kawebpage.h"
#include "web/kawebview.h"
#include "web/webdownload.h"
#include "web/weblogging.h"
#include "web/weburlpolicy.h"

#include <QFileInfo>

#include <QSettings>
#include <QShortcut>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

KaWebContainer::KaWebContainer(QWidget* parent) : QWidget(parent)
{
    m_stackedLayout = new QStackedLayout;
    m_webView = new KaWebView(this);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    m_stackedLayout->addWidget(m_webView);
    connect(m_webView, &QWebEngineView::loadFinished, this, &KaWebContainer::onLoadFinished);

    // KaWebView::setJsApi() attaches its channel to the page the view has at that moment, so this
    // page must be in place before a bridge is set.
    auto* page = new KaWebPage(sharedProfile(), this);
    m_webView->setPage(page);
    page->setBackgroundColor(Qt::transparent);
    page->settings()->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    setLayout(m_stackedLayout);

    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+I")), this, nullptr, nullptr,
                                   Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &KaWebContainer::onDevToolsShortcut);
    connect(sharedProfile(), &QWebEngineProfile::downloadRequested, this,
            &KaWebContainer::onDownloadRequested);
}

KaWebContainer::~KaWebContainer()
{
    // The tools view has no parent, so no other object deletes it; the inspected page is detached
    // first because the tools page goes with that view.
    if (m_devToolsView) {
        m_webView->page()->setDevToolsPage(nullptr);
        delete m_devToolsView;
    }
}

KaWebView* KaWebContainer::webView() const
{
    return m_webView;
}

void KaWebContainer::setJsApi(KaJsApi* api)
{
    m_webView->setJsApi(api);
}

void KaWebContainer::setUrl(const QString& url)
{
    m_webView->setUrl(QUrl(url));
}

QWebEngineProfile* KaWebContainer::sharedProfile()
{
    static QWebEngineProfile* const profile = new QWebEngineProfile(QStringLiteral("kavio"));
    return profile;
}

void KaWebContainer::onLoadFinished(bool bOk)
{
    if (bOk) {
        m_stackedLayout->setCurrentWidget(m_webView);
    }
}

void KaWebContainer::allowDownloadTo(const QString& path)
{
    m_downloadPath = path;
}

void KaWebContainer::onDownloadRequested(WebDownload* download)
{
    // Every container sees every download of the shared profile; only the page's own is handled.
    // A download nobody accepts is cancelled by the engine.
    if (download->page() != m_webView->page() || download->state() != WebDownload::DownloadRequested) {
        return;
    }
    // Taken and cleared before the checks, so one permission serves one download: after a refused
    // https download, a blob one is refused too until allowDownloadTo() is called again.
    const QString path = m_downloadPath;
    m_downloadPath.clear();
    const QString scheme = download->url().scheme();
    if (path.isEmpty() || !WebUrlPolicy::isAppUrl(m_webView->page()->url()) ||
        (scheme != QLatin1String("blob") && scheme != QLatin1String("data"))) {
        qCWarning(lcWeb).noquote() << "download refused:" << WebUrlPolicy::redacted(download->url());
        download->cancel();
        return;
    }
    // A path /home/u/a.png splits into /home/u and a.png; both must be set before accept(), which
    // starts the download.
    const QFileInfo target(path);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
    qCInfo(lcWeb) << "saving the page's download to the chosen file";
}

void KaWebContainer::onDevToolsShortcut()
{
    const QString file = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                         QStringLiteral("/config/config.ini");
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("config"));
    if (!settings.value(QStringLiteral("WebDebug"), false).toBool()) {
        return;
    }
    // Built once and kept; closing the tools window only hides it, so a later press shows the same
    // view.
    if (!m_devToolsView) {
        m_devToolsView = new QWebEngineView;
        m_webView->page()->setDevToolsPage(m_devToolsView->page());
    }
    m_devToolsView->show();
}
