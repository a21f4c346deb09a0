#pragma once

#include "session/streamingdata.h"
#include "web/kajsapi.h"

#include <QJsonArray>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class GroupController;
class HttpHelper;
class SingleController;
class WebSingleController;

// The bridge object of the main page. Adds the main page's commands to the base commands; it keeps
// guarded pointers to the device and group windows it opened (they have no parent and live
// independently of the bridge). GUI thread only; the main page's view is the parent.
//
// Device windows: one per service id. A second request for the same id brings the existing window
// forward. Closing a window with its close button releases the device on the service
// ("device_unbind"), and so does releaseDevices (sign-out); logout and "Exit device" only close it.
class KaMainWindowJsApi : public KaJsApi
{
    Q_OBJECT

public:
    // Standby minutes of a new device window when the page has stored none.
    static constexpr int kDefaultStandbyMinutes = 5;

    explicit KaMainWindowJsApi(QWebEngineView* view);
    // Schedules the deletion of the group window and of every device window still open.
    ~KaMainWindowJsApi() override;

    // The live window opened for `serviceId`, or null.
    SingleController* deviceWindow(const QString& serviceId) const;
    // Number of live device windows.
    int deviceWindowCount() const;
    // Tells the page whether its window is maximised: runs the page function
    // "window.windowMaximized(1)" or "(0)".
    void notifyWindowMaximized(bool maximized);
    // The open group window, or null.
    GroupController* groupWindow() const;
    bool isGroupOpen() const { return m_groupOpen; }

    // The group window's records of the page's "children": one per object, keyed by service id (a
    // later entry of the same id replaces an earlier one).
    static QMap<QString, StreamingData> groupDevices(const QJsonArray& children);
    // The live web device window opened for `serviceId`, or null.
    WebSingleController* webDeviceWindow(const QString& serviceId) const;
    // The device page URL for `data`: the main page's document (so both share one origin and its
    // stored session) with the page's fields as the query of its fragment, in the contract's order.
    static QString devicePageUrl(const QUrl& mainPage, const StreamingData& data);

signals:
    // The page logged out; the main window reloads the page at login size.
    void sigLogout();
    // The page announced a release: the release description's folder URL and its file list.
    void sigUpdateNewVersion(QString updatePath, QJsonArray fileInfo);

public slots:
    // {"serviceId", "aliasName"}: opens (or brings forward) the device window.
    void openSingleControlWnd(Context context);
    // {"winData": {"label", "children": [device...]}}: opens the group window over the devices;
    // the page hears window.clusterOpened(1). While a group is open nothing else happens.
    void openGroupControlWnd(Context context);
    // {"access-token", "login-id"}: the login values of every later service request. Missing ones
    // are read from the page's local storage ("accessToken", "loginId"). The token is never logged.
    void setLoginParams(Context context);
    // Closes the group window and every device window, then emits sigLogout().
    void logout(Context context);
    // {"callback"}: sign-out, before the page revokes its token. Closes every device window and the
    // group window and releases their devices at the service in one "device_unbind" request, then
    // answers
    // {"code": 0 released, 1 the request failed, "serviceIds": [...]} (at once when none is open).
    void releaseDevices(Context context);
    // Expiry notices belong to the group window; without one they are ignored.
    // {"params": {"service_id", "device_id"[, "expire_notice"]}}: expiry notices for the open
    // group window; without one they are ignored.
    void showRenewWnd(Context context);
    void deviceExpiration(Context context);
    // {"standbyTime"}: minutes before standby for every open device window.
    void setStandbyTime(Context context);
    // {"pc_update_info": {"update_path", "file_info"}}: emits sigUpdateNewVersion for a non-empty path.
    void updateNewVersion(Context context);
    // {"serviceId", "aliasName", "deviceId", "payMode"}: opens (or brings forward) the web device
    // window of that device (onOpenWebSingleController).
    void openWebSingleControlWnd(Context context);

    // Opens a device window for `serviceId` titled `deviceName`, or brings the open one forward.
    // The window's standby time comes from the page's local storage ("standbyTime"). Refused, like
    // the commands, while the view shows no page of the application.
    void onOpenSingleController(QString serviceId, QString deviceName);
    // Opens a web device window showing the device page for `data`, one per service id; an open
    // one is shown again (its page loaded again if it was closed) and centred.
    void onOpenWebSingleController(StreamingData data);
    // Asks the page to reload its device list.
    void onUpdateGroup();
    // A device window's close button: releases that device on the service unless it belongs to the
    // open group, which then resumes its own stream of it.
    void onCheckUnbindDevice();
    // The group window's close button: the page hears window.clusterOpened(0) and every member is
    // released on the service.
    void onCloseGroupControlWnd();

private:
    HttpHelper* http();
    void unbindDevice(const QString& serviceId);
    // Closes every live device window; returns their service ids.
    QStringList closeDeviceWindows();
    void unbindDevices(const QStringList& serviceIds);
    // Runs `script` in the page and hands its result to `onResult` (on the GUI thread, only while
    // this object lives). Nothing runs without a view.
    void evaluate(const QString& script, std::function<void(const QVariant&)> onResult);
    static void bringForward(SingleController* window);

    bool m_groupOpen = false;
    QMap<QString, QPointer<SingleController>> m_deviceWindows;
    QMap<QString, QPointer<WebSingleController>> m_webDeviceWindows;
    QPointer<GroupController> m_groupWindow;
    // Counts the group windows opened; a window's own number tells whether it is still the latest.
    int m_groupWindows = 0;
    // Created on first use as a child of this object.
    HttpHelper* m_http = nullptr;
};
