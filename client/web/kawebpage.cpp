/*
 * Checks the page's navigations against WebUrlPolicy and gives its scripts their start-up
 * configuration. The constructor installs that script before a URL can be loaded, so the first
 * document already sees it. Requests for a new window get a separate page from createWindow, and
 * this page stays where it is.
 */
#include "web/kawebpage.h"

#include "net/httphelper.h"
#include "web/externallinkpage.h"
#include "web/weblogging.h"
#include "web/weburlpolicy.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

KaWebPage::KaWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    injectConfig();
}

void KaWebPage::injectConfig()
{
    // The base URL is written into the script text here, so a later change does not reach this
    // page, even on reload.
    const QJsonObject config{{QStringLiteral("apiBaseUrl"), HttpHelper::baseUrl()}};
    QWebEngineScript script;
    script.setName(QStringLiteral("kavioConfig"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral("window.kavioConfig = %1;")
                             .arg(QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))));
    scripts().insert(script);
}

bool KaWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (WebUrlPolicy::isAppUrl(url) || WebUrlPolicy::isBlankUrl(url)) {
        return true;
    }
    // An http link clicked in a sub-frame, or a form sent to an http address, fails this test and
    // is refused below.
    if (isMainFrame && type == NavigationTypeLinkClicked && WebUrlPolicy::isExternalWebUrl(url)) {
        qCInfo(lcWeb).noquote() << "link opened in the default browser:" << WebUrlPolicy::redacted(url);
        QDesktopServices::openUrl(url);
        return false;
    }
    qCWarning(lcWeb).noquote() << "navigation refused:" << WebUrlPolicy::redacted(url);
    return false;
}

QWebEnginePage* KaWebPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type)
    return new ExternalLinkPage(profile(), this);
}
