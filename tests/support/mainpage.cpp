#include "support/mainpage.h"

#include "support/cloudsignin.h"
#include "support/webtest.h"
#include "web/kamainwindowjsapi.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"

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
    items.insert(QStringLiteral("accessToken"), session.accessToken);
    items.insert(QStringLiteral("loginId"), session.loginId);
    items.insert(QStringLiteral("userName"), QStringLiteral("demo"));
    // The values travel as a JSON literal, so no text of theirs can change what the script does.
    const QString store = QStringLiteral("(function(items){Object.keys(items).forEach(function(key){"
                                         "localStorage.setItem(key, items[key]);}); return true;})(%1)")
                              .arg(QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)));
    if (!webtest::evalJs(page, store).toBool()) {
        return QStringLiteral("the session was not stored");
    }
    container->setUrl(kMainPage);
    return QString();
}

} // namespace mainpage
