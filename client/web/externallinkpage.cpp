/*
 * Hands the first main-frame navigation of a new window to the default browser if the URL policy
 * accepts it, and loads nothing itself.
 */
#include "web/externallinkpage.h"

#include "web/weblogging.h"
#include "web/weburlpolicy.h"

#include <QDesktopServices>

ExternalLinkPage::ExternalLinkPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
}

bool ExternalLinkPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    Q_UNUSED(type)
    if (!isMainFrame || m_handled) {
        return false;
    }
    m_handled = true;
    if (WebUrlPolicy::isExternalWebUrl(url)) {
        qCInfo(lcWeb).noquote() << "new window opened in the default browser:" << WebUrlPolicy::redacted(url);
        QDesktopServices::openUrl(url);
    } else {
        qCWarning(lcWeb).noquote() << "new window refused:" << WebUrlPolicy::redacted(url);
    }
    // Deletion waits for the event loop because the engine is still inside this call; until then
    // m_handled refuses further requests.
    deleteLater();
    return false;
}
