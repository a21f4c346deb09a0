#include "web/kamainwindowjsapi.h"

#include "group/groupcontroller.h"
#include "net/httphelper.h"
#include "session/singlecontroller.h"
#include "web/weblogging.h"
#include "web/websinglecontroller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>

KaMainWindowJsApi::KaMainWindowJsApi(QWebEngineView* view) : KaJsApi(view)
{
    // StreamingData is a slot parameter here, and Qt can queue a call or invoke it by name only
    // with a registered type.
    qRegisterMetaType<StreamingData>("StreamingData");
}

// The windows have no parent, so nothing else deletes them along with the bridge. They go in a
// later event loop pass, when the connections to this object are already gone, so the destroyed
// handler of openGroupControlWnd no longer runs.
KaMainWindowJsApi::~KaMainWindowJsApi()
{
    if (m_groupWindow) {
        m_groupWindow->deleteLater();
    }
    for (const QPointer<SingleController>& window : qAsConst(m_deviceWindows)) {
        if (window) {
            window->deleteLater();
        }
    }
    for (const QPointer<WebSingleController>& window : qAsConst(m_webDeviceWindows)) {
        if (window) {
            window->deleteLater();
        }
    }
}

WebSingleController* KaMainWindowJsApi::webDeviceWindow(const QString& serviceId) const
{
    // An unknown id and a deleted window both come out as null.
    return m_webDeviceWindows.value(serviceId);
}

QString KaMainWindowJsApi::devicePageUrl(const QUrl& mainPage, const StreamingData& data)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("deviceId"), data.deviceId);
    query.addQueryItem(QStringLiteral("serviceId"), data.serviceId);
    query.addQueryItem(QStringLiteral("nodeType"), QString::number(data.nodeType));
    query.addQueryItem(QStringLiteral("payMode"), data.payMode);
    query.addQueryItem(QStringLiteral("uuid"), data.uuid);
    query.addQueryItem(QStringLiteral("apiHost"), data.apiHost);
    query.addQueryItem(QStringLiteral("aliasName"), data.aliasName);
    query.addQueryItem(QStringLiteral("ttl"), QString::number(data.ttl));
    QUrl page = mainPage.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    // The query text is already percent-encoded and StrictMode takes it that way: a space stays
    // %20, where DecodedMode would turn it into %2520.
    page.setFragment(QStringLiteral("/deviceWin/?") + query.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    return page.toString(QUrl::FullyEncoded);
}

SingleController* KaMainWindowJsApi::deviceWindow(const QString& serviceId) const
{
    return m_deviceWindows.value(serviceId);
}

// Counts instead of taking the map's size, because entries of deleted windows remain in the map.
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

GroupController* KaMainWindowJsApi::groupWindow() const
{
    return m_groupWindow;
}

HttpHelper* KaMainWindowJsApi::http()
{
    if (!m_http) {
        // Being a child, the helper is deleted with the bridge.
        m_http = new HttpHelper(this);
    }
    return m_http;
}

// The result comes back asynchronously, after this method has returned. Without a view or page
// onResult is never called, so a caller must not put work there that has to happen in every case.
void KaMainWindowJsApi::evaluate(const QString& script, std::function<void(const QVariant&)> onResult)
{
    QWebEngineView* view = webView();
    if (!view || !view->page()) {
        return;
    }
    // The web engine may deliver the callback as late as the destruction of the page, with an
    // invalid value; the guard drops it when the bridge has gone by then.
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
    // show() leaves a minimised window minimised, so it is restored explicitly, and it is centred
    // last, when it has its normal size.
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
    // A window deleted since the last request reads as null here, so a new one is made and the
    // insert below replaces the stale entry.
    if (SingleController* open = m_deviceWindows.value(serviceId)) {
        bringForward(open);
        return;
    }
    auto* window = new SingleController(nullptr);
    window->applyDevice(serviceId);
    window->setTitle(deviceName);

    QPointer<SingleController> guarded(window);
    // The window is shown without waiting for this value, and the guard covers its deletion in the
    // meantime. A stored "10" or " 10 " gives 10 minutes; no entry gives the default of 5, and so
    // does "abc", with a warning.
    evaluate(QStringLiteral("window.localStorage.getItem('standbyTime')"), [guarded](const QVariant& result) {
        if (!guarded) {
            return;
        }
        int minutes = kDefaultStandbyMinutes;
        // A missing storage entry is null in script and may arrive as an invalid or a null
        // variant, so both are tested.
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
    // A direct connection runs the slot inside the emission, while the window still exists and can
    // be asked for its service id.
    connect(window, &KaWindowBase::sigCloseBtnClicked, this, &KaMainWindowJsApi::onCheckUnbindDevice,
            Qt::DirectConnection);
    bringForward(window);
}

// Finds the window through sender(), so a call that does not come from a device window's signal
// does nothing. With a group holding A, closing A's own window sends no release and asks the group
// to reconnect A; without a group, A is released.
void KaMainWindowJsApi::onCheckUnbindDevice()
{
    auto* window = qobject_cast<SingleController*>(sender());
    if (!window) {
        return;
    }
    const QString id = window->serviceId();
    if (!m_groupWindow || !m_groupWindow->contains(id)) {
        unbindDevice(id);
    }
    if (m_groupWindow) {
        m_groupWindow->reconnectDevice(id);
    }
}

// The outcome is only logged; neither the page nor the caller hears of it. releaseDevices is the
// variant that answers.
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

void KaMainWindowJsApi::unbindDevices(const QStringList& serviceIds)
{
    const QJsonObject body{{QStringLiteral("service_ids"), QJsonArray::fromStringList(serviceIds)},
                           {QStringLiteral("action_type"), QStringLiteral("device_unbind")}};
    http()->post(
        HttpHelper::baseUrl() + QStringLiteral("/apiv1/device/batchActionDevice"),
        QString::fromUtf8(QJsonDocument(body).toJson()),
        [](const ResponseData&) { qCDebug(lcWeb) << "unbind devices success!"; },
        [](const QString&) { qCDebug(lcWeb) << "unbind devices failed!"; });
}

// Entries that are not objects are skipped, and a missing text field becomes an empty string. Two
// entries with id "A" leave only the second, and entries without an id share the empty key in the
// same way. The map is ordered by service id, not in the page's order.
QMap<QString, StreamingData> KaMainWindowJsApi::groupDevices(const QJsonArray& children)
{
    QMap<QString, StreamingData> devices;
    for (const QJsonValue& value : children) {
        if (!value.isObject()) {
            continue;
        }
        const QJsonObject child = value.toObject();
        StreamingData data;
        data.serviceId = child.value(QStringLiteral("service_id")).toString();
        data.aliasName = child.value(QStringLiteral("alias_name")).toString();
        data.payMode = child.value(QStringLiteral("pay_mode")).toString();
        // Text in any other format gives an invalid QDateTime.
        data.expireTime = QDateTime::fromString(child.value(QStringLiteral("expire_time")).toString(),
                                                QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        data.networkTime = child.value(QStringLiteral("network_time")).toString();
        devices.insert(data.serviceId, data);
    }
    return devices;
}

void KaMainWindowJsApi::openGroupControlWnd(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    evaluate(QStringLiteral("window.clusterOpened(1)"), [](const QVariant&) {});
    if (m_groupOpen) {
        return;
    }
    m_groupOpen = true;
    const QJsonObject winData = context.params().value(QStringLiteral("winData")).toObject();
    const QMap<QString, StreamingData> devices =
        groupDevices(winData.value(QStringLiteral("children")).toArray());

    auto* window = new GroupController(nullptr);
    m_groupWindow = window;
    connect(window, &GroupController::openSingleController, this, &KaMainWindowJsApi::onOpenSingleController);
    connect(window, &GroupController::updateGroup, this, &KaMainWindowJsApi::onUpdateGroup);
    connect(window, &KaWindowBase::sigCloseBtnClicked, this, &KaMainWindowJsApi::onCloseGroupControlWnd);
    // However the window goes, the page must not believe a group is still open. The window is
    // half destroyed here (no longer a GroupController), so it is known by its number only.
    const int number = ++m_groupWindows;
    connect(window, &QObject::destroyed, this, [this, number] {
        if (m_groupOpen && number == m_groupWindows) {
            m_groupOpen = false;
            evaluate(QStringLiteral("window.clusterOpened(0)"), [](const QVariant&) {});
        }
    });
    window->applyDevices(devices);
    QString name = winData.value(QStringLiteral("label")).toString();
    if (name.isEmpty()) {
        name = tr("Temporary grouping");
    }
    window->setGroupName(name);
    window->show();
    moveToScreenCenter(window);
}

// The given values are set first, and each one that is empty is then looked up on its own in local
// storage. That lookup is asynchronous, so the value stays empty until the page has answered.
void KaMainWindowJsApi::setLoginParams(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    HttpHelper::setLoginParams(context.value(QStringLiteral("access-token")).toString(),
                               context.value(QStringLiteral("login-id")).toString());
    if (HttpHelper::accessToken().isEmpty()) {
        evaluate(QStringLiteral("window.localStorage.getItem('accessToken')"), [](const QVariant& result) {
            // A missing entry arrives as null and is stored as an empty token.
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
    if (m_groupWindow) {
        m_groupWindow->close();
    }
    // With the flag cleared, a later destroyed signal of the group window no longer runs
    // clusterOpened(0) in a page that is logging out.
    m_groupOpen = false;
    // The returned ids are dropped: logout itself sends no release request, unlike releaseDevices.
    closeDeviceWindows();
    emit sigLogout();
}

QStringList KaMainWindowJsApi::closeDeviceWindows()
{
    QStringList serviceIds;
    // A copy of the values, so the loop stays valid even if closing a window leads to a change of
    // the map.
    const QList<QPointer<SingleController>> windows = m_deviceWindows.values();
    for (const QPointer<SingleController>& window : windows) {
        if (window) {
            // The id is read before close(), which may end the window's life. A window that
            // reports no id is looked up by its pointer, which gives the id it was opened under.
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
    // The ids are gathered while the windows are being closed, since afterwards there may be no
    // window left to ask.
    QStringList serviceIds = closeDeviceWindows();
    if (m_groupWindow) {
        serviceIds += m_groupWindow->serviceIds();
        m_groupWindow->close();
    }
    // A device can have its own window and also be in the group: windows A and B with a group of B
    // and C give A, B, B, C, and the request names A, B, C.
    serviceIds.removeDuplicates();
    qCDebug(lcWeb).noquote() << "releasing devices before sign-out:" << serviceIds.join(QLatin1Char(' '));
    QPointer<KaMainWindowJsApi> self(this);
    // Holds copies of the callback name and the ids, because the reply arrives after this method
    // has returned, and a guard in case the bridge is gone by then.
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
            // A reply alone is not success; the service must also report 200 in it, otherwise the
            // page gets code 1 just as for a failed request.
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
    if (!isCallerTrusted()) {
        return;
    }
    const QJsonObject params = context.params().value(QStringLiteral("params")).toObject();
    // toInt() accepts only a JSON number: 3 is passed on as "3", while a missing value or the
    // string "3" becomes "0".
    const QString notice = QString::number(params.value(QStringLiteral("expire_notice")).toInt());
    if (m_groupWindow) {
        m_groupWindow->showExpiryNotice(params.value(QStringLiteral("service_id")).toString(),
                                        params.value(QStringLiteral("device_id")).toString(), notice);
    }
}

void KaMainWindowJsApi::deviceExpiration(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    const QJsonObject params = context.params().value(QStringLiteral("params")).toObject();
    if (m_groupWindow) {
        m_groupWindow->onDeviceExpired(params.value(QStringLiteral("service_id")).toString(),
                                       params.value(QStringLiteral("device_id")).toString());
    }
}

void KaMainWindowJsApi::setStandbyTime(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    // Reaches only windows that exist now. A window opened later takes its time from local storage
    // in onOpenSingleController, and nothing is stored here.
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
    // A value that is not an object becomes an empty one, so its path is empty too and no signal
    // is sent.
    const QJsonObject info = context.value(QStringLiteral("pc_update_info")).toJsonObject();
    const QString path = info.value(QStringLiteral("update_path")).toString();
    const QJsonArray files = info.value(QStringLiteral("file_info")).toArray();
    if (!path.isEmpty()) {
        emit sigUpdateNewVersion(path, files);
    }
}

void KaMainWindowJsApi::openWebSingleControlWnd(Context context)
{
    if (!isCallerTrusted()) {
        return;
    }
    // Only these four fields come from the page; the others keep the defaults of StreamingData,
    // and devicePageUrl writes them into the address as they are.
    StreamingData data;
    data.serviceId = context.value(QStringLiteral("serviceId")).toString();
    data.aliasName = context.value(QStringLiteral("aliasName")).toString();
    data.deviceId = context.value(QStringLiteral("deviceId")).toString();
    data.payMode = context.value(QStringLiteral("payMode")).toString();
    onOpenWebSingleController(data);
}

void KaMainWindowJsApi::onOpenWebSingleController(StreamingData data)
{
    if (!isCallerTrusted()) {
        return;
    }
    // For a window that still exists only the service id of data counts; the other new fields are
    // not applied to it.
    if (WebSingleController* open = m_webDeviceWindows.value(data.serviceId)) {
        open->showPage();
        open->show();
        moveToScreenCenter(open);
        return;
    }
    auto* window = new WebSingleController;
    // The address is built from the main page's current URL, which isCallerTrusted has just
    // accepted.
    window->loadPage(devicePageUrl(webView()->page()->url(), data));
    m_webDeviceWindows.insert(data.serviceId, window);
    window->show();
    moveToScreenCenter(window);
}

void KaMainWindowJsApi::onUpdateGroup()
{
    // The empty text makes publishResult run "window.getList()" without arguments.
    publishResult(QStringLiteral("window.getList"), QString());
}

void KaMainWindowJsApi::onCloseGroupControlWnd()
{
    evaluate(QStringLiteral("window.clusterOpened(0)"), [](const QVariant&) {});
    // Cleared here so that the destroyed handler does not send clusterOpened(0) again when the
    // window goes.
    m_groupOpen = false;
    auto* window = qobject_cast<GroupController*>(sender());
    if (!window) {
        // Without a group window as sender, as in a direct call, the current group is used; if
        // there is none either, nothing is released.
        window = m_groupWindow;
    }
    if (window) {
        unbindDevices(window->serviceIds());
    }
}
