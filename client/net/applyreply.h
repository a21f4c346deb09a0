#pragma once

#include <QJsonObject>
#include <QString>

// The connection values the service grants when it applies a device for streaming: the device's
// pad code, the session, the user and the control endpoint, which the service puts in the first
// entry of the first control list (`controlList[0].controlInfoList[0]`). Read from the reply of a
// single "device_apply" or from one member's entry of a batch apply. Missing or mistyped members
// give empty values; a value object, any thread.
class ApplyReply
{
public:
    // The "data" member of a "device_apply" reply ({padCode, resultInfo: {sessionId, userId,
    // controlList}}). A missing user id reads as -1.
    static ApplyReply fromDeviceApply(const QJsonObject& data);
    // One member's entry of a "batchActionDevice" apply reply ({instanceCode, userId, sessionId,
    // controlList}). A missing user id reads as 0.
    static ApplyReply fromBatchEntry(const QJsonObject& entry);

    // Whether the reply names an endpoint to connect to.
    bool hasEndpoint() const { return !controlIp.isEmpty() && controlPort != 0; }

    QString padCode;
    QString sessionId;
    int userId = 0;
    QString controlIp;
    quint16 controlPort = 0;

private:
    void readEndpoint(const QJsonObject& holder);
};
