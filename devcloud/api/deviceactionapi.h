#pragma once

#include "api/apicontext.h"
#include "http/httpconnection.h"
#include "store/devicestore.h"

#include <QJsonObject>

class HttpRequest;

// Streaming access and device actions: "/apiv1/device/actionDevice" ("device_apply",
// "device_unbind", "reboot") and "/apiv1/device/batchActionDevice" (the same actions for a list of
// service ids). A batch names only the caller's devices; one foreign or unknown id fails the whole
// batch before anything is done. Main thread only.
class DeviceActionApi
{
public:
    explicit DeviceActionApi(const ApiContext& context) : m_context(context) {}

    // Endpoints, registered by ServiceApi's route table; userId is the signed-in caller.
    void actionDevice(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);
    void batchActionDevice(const HttpRequest& request, qint64 userId, const HttpConnection::Reply& reply);

private:
    // The connection values of a new session for the device: "padCode", "instanceCode", "userId",
    // "sessionId" and "controlList"[0]."controlInfoList"[0] with "controlIp" and "controlPort".
    QJsonObject applySession(const DeviceStore::Device& device, qint64 userId, const HttpRequest& request);
    void unbind(const DeviceStore::Device& device);
    void reboot(const DeviceStore::Device& device);

    ApiContext m_context;
};
