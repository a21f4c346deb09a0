/*
 * Drives the client's main page as a user would, by running scripts in it and polling their
 * results while the event loop runs. The calls build on each other: the container and bridge come
 * first, then the stored session signs the page in, and only a signed-in page lists devices to
 * open. Values from the test enter the scripts as JSON.
 */
#include "support/mainpage.h"

#include "support/cloudsignin.h"
#include "support/webtest.h"
#include "web/kamainwindowjsapi.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>

namespace mainpage {

namespace {

const QString kMainPage = QStringLiteral("qrc:/html/kavio/index.html");

} // namespace

Shown show(const QSize& size)
{
    Shown shown;
    shown.container = new KaWebContainer;
    shown.container->resize(size);
    // The bridge is built on the container's view, so the container must exist first; the
    // container then gets the bridge before a page is loaded.
    shown.bridge = new KaMainWindowJsApi(shown.container->webView());
    shown.container->setJsApi(shown.bridge);
    shown.container->show();
    return shown;
}

QString signInFromStoredSession(KaWebContainer* container, const cloudsignin::Session& session,
                                const QJsonObject& extraItems, int waitMs)
{
    QWebEnginePage* page = container->webView()->page();
    if (!webtest::loadAndWait(page, QUrl(kMainPage))) {
        return QStringLiteral("the main page did not load");
    }
    const auto showsSignInForm = [page] {
        return webtest::evalJs(page, QStringLiteral("!!document.getElementById('login-submit')")).toBool();
    };
    if (!QTest::qWaitFor(showsSignInForm, waitMs)) {
        return QStringLiteral("the sign-in form did not appear");
    }
    QJsonObject items = extraItems;
    // The session's own keys go in last, so an entry of the same name in extraItems is replaced.
    items.insert(QStringLiteral("accessToken"), session.accessToken);
    items.insert(QStringLiteral("loginId"), session.loginId);
    items.insert(QStringLiteral("userName"), QStringLiteral("demo"));
    // The values travel as a JSON literal, so no text of theirs can change what the script does.
    const QString store = QStringLiteral("(function(items){Object.keys(items).forEach(function(key){"
                                         "localStorage.setItem(key, items[key]);}); return true;})(%1)")
                              .arg(QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)));
    // The script returns true only after its last setItem, so true means that all items are
    // stored.
    if (!webtest::evalJs(page, store).toBool()) {
        return QStringLiteral("the session was not stored");
    }
    // Local storage belongs to the page's origin, so the same address finds the items again when
    // it starts anew.
    container->setUrl(kMainPage);
    return QString();
}

SingleController* openDevice(KaWebContainer* container, KaMainWindowJsApi* bridge, const QString& serviceId,
                             int waitMs)
{
    QWebEnginePage* page = container->webView()->page();
    // The id travels as a JSON literal, like the stored session above.
    const QString id = QString::fromUtf8(QJsonDocument(QJsonArray{serviceId}).toJson(QJsonDocument::Compact));
    // QJsonDocument takes an array or an object but no bare string, hence the one-element array
    // and the [0]: for svc-1 the selector is built from ["svc-1"][0].
    const QString button = QStringLiteral("document.querySelector('tr[data-service-id=\"' + %1[0] + '\"] "
                                          "[data-action=open]')")
                               .arg(id);
    const auto offered = [page, &button] {
        return webtest::evalJs(page, QStringLiteral("!!") + button).toBool();
    };
    // The page may redraw its list between the poll and the click, so the click script looks the
    // button up again and returns false when it is gone.
    if (!QTest::qWaitFor(offered, waitMs) ||
        !webtest::evalJs(
             page,
             QStringLiteral("(function(e){if(!e) return false; e.click(); return true;})(%1)").arg(button))
             .toBool()) {
        return nullptr;
    }
    const auto opened = [bridge, &serviceId] { return bridge->deviceWindow(serviceId) != nullptr; };
    return QTest::qWaitFor(opened, waitMs) ? bridge->deviceWindow(serviceId) : nullptr;
}

} // namespace mainpage
