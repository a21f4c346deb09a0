#pragma once

#include "store/devicestore.h"

#include <QJsonObject>

class SessionRegistry;

// The device record as the device list, rename and renew return it.
class DeviceJson
{
public:
    // {"service_id","device_id","pad_code","alias_name","pay_mode","expire_time" (local time,
    // "yyyy-MM-dd hh:mm:ss"),"remaining_seconds","network_time","status"}; status is "expired" after
    // the expiry time, "offline" while the device restarts, else "online".
    static QJsonObject record(const DeviceStore::Device& device, const SessionRegistry* sessions,
                              qint64 nowSecs);
    static QString formatTime(qint64 secsSinceEpoch);
};
