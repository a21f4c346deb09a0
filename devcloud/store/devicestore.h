#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class CloudDatabase;

// The rented devices of every user. Main thread only.
class DeviceStore
{
public:
    struct Device
    {
        qint64 id = 0;
        qint64 userId = 0;
        QString serviceId;
        QString deviceId;
        QString padCode;
        QString aliasName;
        QString payMode;
        qint64 expireAt = 0;  // seconds since the epoch
        qint64 networkAt = 0; // when the rental started, seconds since the epoch
    };

    explicit DeviceStore(CloudDatabase* database);

    // The user's devices in ascending service id order.
    QList<Device> listForUser(qint64 userId) const;
    // Every device of every user.
    QList<Device> all() const;
    // The user's device with that service id; nullopt for another user's device.
    std::optional<Device> find(qint64 userId, const QString& serviceId) const;
    std::optional<Device> findByPadCode(const QString& padCode) const;

    // Adds a device; fills in id, service id, device id and pad code. False on failure.
    bool add(Device* device);
    bool rename(qint64 id, const QString& aliasName);
    bool setExpireAt(qint64 id, qint64 expireAt);

private:
    QList<Device> select(const QString& where, const QVariantList& values) const;

    CloudDatabase* m_database;
};
