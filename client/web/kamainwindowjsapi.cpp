#include "web/kamainwindowjsapi.h"

#include "net/httphelper.h"
#include "session/singlecontroller.h"
#include "web/weblogging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineView>

KaMainWindowJsApi::KaMainWindowJsApi(QWebEngineView* view) : KaJsApi(view)
{
    qRegisterMetaType<StreamingData>("StreamingData");
}

KaMainWindowJsApi::~KaMainWindowJsApi()
{
    for (const QPointer<SingleController>& window : qAsConst(m_deviceWindows)) {
        if (window) {
            window->deleteLater();
        }
    }
}

SingleController* KaMainWindowJsApi::deviceWindow(const QString& serviceId) const
{
    return m_deviceWindows.value(serviceId);
}

int KaMainWindowJsApi::deviceWindowCount() const
{
    int count = 0;
    for (const QPointer<SingleController>& window : qAsConst(m_deviceWindows)) {
        if (window) {
            ++count;
        }
    }
    return count;
}

void KaMainWindowJsApi::notifyWindowMaximized(bool maximized)
{
    publishResult(QStringLiteral("window.windowMaximized"),
                  maximized ? QStringLiteral("1") : QStringLiteral("0"));
}

HttpHelper* KaMainWindowJsApi::http()
{
    if (!m_http) {
        m_http = new HttpHelper(this);
    }
    return m_http;
}

void KaMainWindowJsApi::evaluate(const QString& script, std::function<void(const QVariant&)> onResult)
{
    QWebEngineView* view = webView();
    if (!view || !view->page()) {
        return;
    }
    QPointer<KaMainWindowJsApi> self(this);
    view->page()->runJavaScript(script, [self, onResult](const QVariant& result) {
        if (self) {
            onResult(result);
        }
    });
}

void KaMainWindowJsApi::bringForward(SingleController* window)
{
    window->show();
    window->activateWindow();
    if (window->isMinimized()) {
        window->showNormal();
    }
    moveToScreenCenter(window);
}

void KaMainWindowJsApi::openSingleControlWnd(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    onOpenSingleController(context.value(QStringLiteral("serviceId")).toString(),
                           context.value(QStringLiteral("aliasName")).toString());
}

void KaMainWindowJsApi::onOpenSingleController(QString serviceId, QString deviceName)
{
    // Also reachable from the page's script as a slot of the bridge object.
    if (!isCallerTrusted()) {
        return;
    }
    if (SingleController* open = m_deviceWindows.value(serviceId)) {
        bringForward(open);
        return;
    }
    auto* window = new SingleController(nullptr);
    window->applyDevice(serviceId);
    window->setTitle(deviceName);

    QPointer<SingleController> guarded(window);
    evaluate(QStringLiteral("window.localStorage.getItem('standbyTime')"), [guarded](const QVariant& result) {
        if (!guarded) {
            return;
        }
        int minutes = kDefaultStandbyMinutes;
        if (result.isValid() && !result.isNull()) {
            bool ok = false;
            const int stored = result.toString().trimmed().toInt(&ok);
            if (ok) {
                minutes = stored;
            } else {
                qCWarning(lcWeb) << "stored standby time is not a number, using" << kDefaultStandbyMinutes
                                 << "minutes";
            }
        }
        guarded->setStandbyTime(minutes);
    });

    m_deviceWindows.insert(serviceId, guarded);
    connect(window, &KaWindowBase::sigCloseBtnClicked, this, &KaMainWindowJsApi::onCheckUnbindDevice,
            Qt::DirectConnection);
    bringForward(window);
}

void KaMainWindowJsApi::onCheckUnbindDevice()
{
    auto* window = qobject_cast<SingleController*>(sender());
    if (!window) {
        return;
    }
    // No group window exists in this build, so every device closed here is released.
    unbindDevice(window->serviceId());
}

void KaMainWindowJsApi::unbindDevice(const QString& serviceId)
{
    const QJsonObject body{{QStringLiteral("service_id"), serviceId},
                           {QStringLiteral("action_type"), QStringLiteral("device_unbind")}};
    http()->post(
        HttpHelper::baseUrl() + QStringLiteral("/apiv1/device/actionDevice"),
        QString::fromUtf8(QJsonDocument(body).toJson()),
        [](const ResponseData&) { qCDebug(lcWeb) << "unbind devices success!"; },
        [](const QString&) { qCDebug(lcWeb) << "unbind devices failed!"; });
}

void KaMainWindowJsApi::openGroupControlWnd(Context context)
{
    Q_UNUSED(context)
    if (!isCallerTrusted()) {
        return;
    }
    qCInfo(lcWeb) << "openGroupControlWnd: group control is not available yet";
}

void KaMainWindowJsApi::setLoginParams(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    HttpHelper::setLoginParams(context.value(QStringLiteral("access-token")).toString(),
                               context.value(QStringLiteral("login-id")).toString());
    if (HttpHelper::accessToken().isEmpty()) {
        evaluate(QStringLiteral("window.localStorage.getItem('accessToken')"), [](const QVariant& result) {
            HttpHelper::setAccessToken(result.isNull() ? QString() : result.toString());
            qCDebug(lcWeb) << "get access-token from local storage,"
                           << (HttpHelper::accessToken().isEmpty() ? "none stored" : "found");
        });
    }
    if (HttpHelper::loginId().isEmpty()) {
        evaluate(QStringLiteral("window.localStorage.getItem('loginId')"), [](const QVariant& result) {
            HttpHelper::setLoginId(result.isNull() ? QString() : result.toString());
            qCDebug(lcWeb).noquote() << "get login-id from local storage, login-id ---> " +
                                            HttpHelper::loginId();
        });
    }
}

void KaMainWindowJsApi::logout(Context context)
{
    Q_UNUSED(context)
    if (!isCallerTrusted()) {
        return;
    }
    m_groupOpen = false;
    closeDeviceWindows();
    emit sigLogout();
}

QStringList KaMainWindowJsApi::closeDeviceWindows()
{
    QStringList serviceIds;
    const QList<QPointer<SingleController>> windows = m_deviceWindows.values();
    for (const QPointer<SingleController>& window : windows) {
        if (window) {
            serviceIds.append(window->serviceId().isEmpty() ? m_deviceWindows.key(window)
                                                            : window->serviceId());
            window->close();
        }
    }
    return serviceIds;
}

void KaMainWindowJsApi::releaseDevices(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    const QString callback = context.callback();
    const QStringList serviceIds = closeDeviceWindows();
    QPointer<KaMainWindowJsApi> self(this);
    const auto answer = [self, callback, serviceIds](int code) {
        if (self) {
            self->publishResult(callback, toResultJson({{QStringLiteral("code"), code},
                                                        {QStringLiteral("serviceIds"),
                                                         QJsonArray::fromStringList(serviceIds)}}));
        }
    };
    if (serviceIds.isEmpty()) {
        answer(0);
        return;
    }
    const QJsonObject body{{QStringLiteral("service_ids"), QJsonArray::fromStringList(serviceIds)},
                           {QStringLiteral("action_type"), QStringLiteral("device_unbind")}};
    http()->post(
        HttpHelper::baseUrl() + QStringLiteral("/apiv1/device/batchActionDevice"),
        QString::fromUtf8(QJsonDocument(body).toJson()),
        [answer](const ResponseData& response) {
            const bool released = response.code == 200;
            qCDebug(lcWeb) << (released ? "unbind devices success!" : "unbind devices failed!");
            answer(released ? 0 : 1);
        },
        [answer](const QString&) {
            qCDebug(lcWeb) << "unbind devices failed!";
            answer(1);
        });
}

void KaMainWindowJsApi::showRenewWnd(Context context)
{
    Q_UNUSED(context)
    if (!isCallerTrusted()) {
        return;
    }
    qCDebug(lcWeb) << "showRenewWnd ignored: no group window is open";
}

void KaMainWindowJsApi::deviceExpiration(Context context)
{
    Q_UNUSED(context)
    if (!isCallerTrusted()) {
        return;
    }
    qCDebug(lcWeb) << "deviceExpiration ignored: no group window is open";
}

void KaMainWindowJsApi::setStandbyTime(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    const int minutes = context.value(QStringLiteral("standbyTime")).toInt();
    for (const QPointer<SingleController>& window : qAsConst(m_deviceWindows)) {
        if (window) {
            window->setStandbyTime(minutes);
        }
    }
}

void KaMainWindowJsApi::updateNewVersion(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    const QJsonObject info = context.value(QStringLiteral("pc_update_info")).toJsonObject();
    const QString path = info.value(QStringLiteral("update_path")).toString();
    const QJsonArray files = info.value(QStringLiteral("file_info")).toArray();
    if (!path.isEmpty()) {
        emit sigUpdateNewVersion(path, files);
    }
}

void KaMainWindowJsApi::onOpenWebSingleController(StreamingData data)
{
    qCInfo(lcWeb).noquote() << "web device window for" << data.serviceId << "is not available yet";
}

void KaMainWindowJsApi::onUpdateGroup()
{
    publishResult(QStringLiteral("window.getList"), QString());
}

void KaMainWindowJsApi::onCloseGroupControlWnd()
{
    qCDebug(lcWeb) << "onCloseGroupControlWnd: group control is not available yet";
}
