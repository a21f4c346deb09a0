#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One device's connection values and descriptive fields, copied by value. A session reads only
// controlIp, controlPort, userId, sessionId and padCode; the rest is carried for the windows.
struct StreamingData
{
    quint16 controlPort = 0;
    int userId = 0;
    int nodeType = 0;
    int ttl = 0;
    int screenWidth = 720;
    int screenHeight = 1280;
    QDateTime expireTime;
    QString serviceId;
    QString deviceId;
    QString padCode;
    QString controlIp;
    QString sessionId;
    QString aliasName;
    QString payMode;
    QString networkTime;
    QString uuid;
    QString apiHost;
};

Q_DECLARE_METATYPE(StreamingData)
