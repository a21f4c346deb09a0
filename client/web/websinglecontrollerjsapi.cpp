/*
 * Asks the user for a save location, permits one download to it in the hosting container and then
 * reports the path to the page. The permit comes before the answer, so a download that the page
 * starts on receiving it finds the permit in place.
 */
#include "web/websinglecontrollerjsapi.h"

#include "session/videoview.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"

#include <QFileDialog>
#include <QJsonObject>
#include <QPointer>

WebSingleControllerJsApi::WebSingleControllerJsApi(QWebEngineView* view) : KaJsApi(view) {}

void WebSingleControllerJsApi::getSavePath(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    const QString proposed = VideoView::proposedCapturePath();
    QPointer<WebSingleControllerJsApi> self(this);
    const QString chosen =
        QFileDialog::getSaveFileName(nullptr, tr("Save File"), proposed, tr("Image(*.jpg *.png)"));
    // The dialog runs its own event loop: the window may have released its page meanwhile.
    if (!self) {
        return;
    }
    const QString path = chosen.isEmpty() ? chosen : VideoView::captureTarget(chosen);
    // A cancelled dialog leaves an earlier permit untouched and still answers, with an empty
    // savePath.
    if (!path.isEmpty()) {
        auto* view = qobject_cast<KaWebView*>(webView());
        auto* container = view ? qobject_cast<KaWebContainer*>(view->container()) : nullptr;
        if (container) {
            container->allowDownloadTo(path);
        }
    }
    publishResult(context.callback(), toResultJson(QJsonObject{{QStringLiteral("savePath"), path}}));
}
