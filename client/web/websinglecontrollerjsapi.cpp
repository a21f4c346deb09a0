/*
 * Adds a save-path question to the page's bridge and passes the chosen file to the container as
 * its download permission.
 */
#include "web/websinglecontrollerjsapi.h"

#include "session/screencapture.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"

#include <QJsonObject>
#include <QPointer>

WebSingleControllerJsApi::WebSingleControllerJsApi(QWebEngineView* view) : KaJsApi(view) {}

void WebSingleControllerJsApi::getSavePath(Context context)
{
    // A caller that fails this check gets neither a dialog nor an answer.
    if (!isCallerTrusted()) {
        return;
    }
    QPointer<WebSingleControllerJsApi> self(this);
    ScreenCapture::askSavePath(webView(), [self, context](const QString& path) {
        // The window may have released its page while the dialog was open.
        if (!self) {
            return;
        }
        // The permission is granted before the answer is published, since the page may start its
        // download as soon as it has the path.
        if (!path.isEmpty()) {
            auto* view = qobject_cast<KaWebView*>(self->webView());
            auto* container = view ? qobject_cast<KaWebContainer*>(view->container()) : nullptr;
            if (container) {
                container->allowDownloadTo(path);
            }
        }
        self->publishResult(context.callback(),
                            toResultJson(QJsonObject{{QStringLiteral("savePath"), path}}));
    });
}
