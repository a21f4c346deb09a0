#pragma once

#include "web/kajsapi.h"

#include <QJsonArray>
#include <QMap>
#include <QPointer>
#include <QString>

class GroupController;
class HttpHelper;
class SingleController;
class WebSingleController;

// The bridge object of the main page. Adds the main page's commands to the base commands; it keeps
// guarded pointers to the device and group windows it opened (they have no parent and live
// independently of the bridge). GUI thread only; the main page's view is the parent.
class KaMainWindowJsApi : public KaJsApi
{
    Q_OBJECT

public:
    explicit KaMainWindowJsApi(QWebEngineView* view);
    ~KaMainWindowJsApi() override;

signals:
    // The page logged out; the main window reloads the page at login size.
    void sigLogout();
    // The page announced a release: the release description's folder URL and its file list.
    void sigUpdateNewVersion(QString updatePath, QJsonArray fileInfo);

private:
    bool m_groupOpen = false;
    QMap<QString, QPointer<SingleController>> m_deviceWindows;
    QMap<QString, QPointer<WebSingleController>> m_webDeviceWindows;
    QPointer<GroupController> m_groupWindow;
    // Created on first use as a child of this object.
    HttpHelper* m_http = nullptr;
};
