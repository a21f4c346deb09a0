/*
 * Reads and writes rows of the devices table. The lookups go through select(), which maps each row
 * to a Device; a failed query gives an empty list there, so callers cannot tell it from no match.
 * add() derives the public codes of a new device, and rename() and setExpireAt() each update one
 * column by row id.
 */
#include "store/devicestore.h"

#include "store/clouddatabase.h"
#include "store/secrets.h"

#include <QSqlQuery>
#include <QVariant>

DeviceStore::DeviceStore(CloudDatabase* database) : m_database(database) {}

// `where` becomes part of the SQL text, so it holds only literals from this class, with a ? for
// each value; `values` follow the order of those placeholders.
QList<DeviceStore::Device> DeviceStore::select(const QString& where, const QVariantList& values) const
{
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("SELECT id, user_id, service_id, device_id, pad_code, alias_name, pay_mode, "
                                 "expire_at, network_at FROM devices ") +
                  where + QStringLiteral(" ORDER BY service_id"));
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    QList<Device> devices;
    if (!CloudDatabase::exec(query, "select devices")) {
        return devices;
    }
    while (query.next()) {
        Device device;
        // The indexes follow the column order of the SELECT above; change both together.
        device.id = query.value(0).toLongLong();
        device.userId = query.value(1).toLongLong();
        device.serviceId = query.value(2).toString();
        device.deviceId = query.value(3).toString();
        device.padCode = query.value(4).toString();
        device.aliasName = query.value(5).toString();
        device.payMode = query.value(6).toString();
        device.expireAt = query.value(7).toLongLong();
        device.networkAt = query.value(8).toLongLong();
        devices.append(device);
    }
    return devices;
}

QList<DeviceStore::Device> DeviceStore::listForUser(qint64 userId) const
{
    return select(QStringLiteral("WHERE user_id = ?"), {userId});
}

QList<DeviceStore::Device> DeviceStore::all() const
{
    return select(QString(), {});
}

std::optional<DeviceStore::Device> DeviceStore::find(qint64 userId, const QString& serviceId) const
{
    const QList<Device> found =
        select(QStringLiteral("WHERE user_id = ? AND service_id = ?"), {userId, serviceId});
    // service_id is UNIQUE in the table, so the list has at most one entry.
    if (found.isEmpty()) {
        return std::nullopt;
    }
    return found.first();
}

std::optional<DeviceStore::Device> DeviceStore::findByPadCode(const QString& padCode) const
{
    const QList<Device> found = select(QStringLiteral("WHERE pad_code = ?"), {padCode});
    if (found.isEmpty()) {
        return std::nullopt;
    }
    return found.first();
}

bool DeviceStore::add(Device* device)
{
    // Service ids are six-digit numbers, so that string order equals numeric order.
    QSqlQuery next(m_database->database());
    next.prepare(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM devices"));
    if (!CloudDatabase::exec(next, "next device id") || !next.next()) {
        return false;
    }
    const qint64 number = next.value(0).toLongLong();
    // With 41 as the highest id, number is 42, which gives service id 100042 and device id
    // VM000042. An empty table starts at 1. Service ids keep six digits up to number 899999.
    device->serviceId = QString::number(100000 + number);
    device->deviceId = QStringLiteral("VM%1").arg(number, 6, 10, QLatin1Char('0'));
    // The table requires unique pad codes, so a repeated code fails the insert and add() returns
    // false, with the new codes already in *device.
    device->padCode = QStringLiteral("AC") + Secrets::randomCode(10);

    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("INSERT INTO devices (user_id, service_id, device_id, pad_code, alias_name, "
                                 "pay_mode, expire_at, network_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(device->userId);
    query.addBindValue(device->serviceId);
    query.addBindValue(device->deviceId);
    query.addBindValue(device->padCode);
    query.addBindValue(device->aliasName);
    query.addBindValue(device->payMode);
    query.addBindValue(device->expireAt);
    query.addBindValue(device->networkAt);
    if (!CloudDatabase::exec(query, "add device")) {
        return false;
    }
    // Read back instead of taken from `number`: AUTOINCREMENT does not reuse the ids of deleted
    // rows, while MAX(id) + 1 can, so the two may differ.
    device->id = query.lastInsertId().toLongLong();
    return true;
}

bool DeviceStore::rename(qint64 id, const QString& aliasName)
{
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("UPDATE devices SET alias_name = ? WHERE id = ?"));
    query.addBindValue(aliasName);
    query.addBindValue(id);
    // True means that the statement ran, even when no row has this id.
    return CloudDatabase::exec(query, "rename device");
}

bool DeviceStore::setExpireAt(qint64 id, qint64 expireAt)
{
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("UPDATE devices SET expire_at = ? WHERE id = ?"));
    query.addBindValue(expireAt);
    query.addBindValue(id);
    return CloudDatabase::exec(query, "renew device");
}
