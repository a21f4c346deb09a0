/*
 * Fills the storage with demo content, and can be run again on storage that already has it.
 * ensure() handles two users in turn: a missing one is created with devices and schemes inside one
 * transaction, while an existing one only gets a changed password and, for the first user, missing
 * devices. Devices come from tables of DeviceSeed whose expiry is relative to the time of seeding.
 * The sample schemes are built as JSON key arrays by the small helpers at the top.
 */
#include "store/seeddata.h"

#include "store/cloudstorage.h"
#include "store/devicestore.h"
#include "store/schemestore.h"
#include "store/secrets.h"
#include "store/storelog.h"
#include "store/userstore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVector>

#include <iterator>

namespace {

// Durations are in seconds, to be added to seconds since the epoch in seedDevices().
constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 24 * kHour;

QJsonObject clickKey(const QString& key, int x, int y, const QString& remark)
{
    return QJsonObject{{QStringLiteral("key"), key},       {QStringLiteral("x"), x},
                       {QStringLiteral("y"), y},           {QStringLiteral("edit"), true},
                       {QStringLiteral("remark"), remark}, {QStringLiteral("editShow"), QString()}};
}

// Unlike in clickKey(), "key" is the boolean true instead of a key name, and "edit" is false. Code
// that reads these arrays must allow for both types.
QJsonObject walkingKey(int x, int y, const QString& remark)
{
    return QJsonObject{{QStringLiteral("key"), true},      {QStringLiteral("x"), x},
                       {QStringLiteral("y"), y},           {QStringLiteral("edit"), false},
                       {QStringLiteral("remark"), remark}, {QStringLiteral("editShow"), QString()}};
}

QJsonObject crosshairKey(const QString& key, int x, int y, const QString& remark, double dpi)
{
    QJsonObject object = clickKey(key, x, y, remark);
    object.insert(QStringLiteral("isLockKey"), true);
    object.insert(QStringLiteral("mouseDpi"), dpi);
    return object;
}

} // namespace

QString SeedData::landscapeSampleConfig()
{
    const QJsonArray keys{clickKey(QStringLiteral("Space"), 520, 250, QStringLiteral("Jump")),
                          clickKey(QStringLiteral("R"), 470, 180, QStringLiteral("Reload")),
                          clickKey(QStringLiteral("F"), 420, 250, QStringLiteral("Pick up")),
                          walkingKey(60, 200, QStringLiteral("Move")),
                          crosshairKey(QStringLiteral("Tab"), 300, 150, QStringLiteral("Aim"), 1.9)};
    return QString::fromUtf8(QJsonDocument(keys).toJson());
}

QString SeedData::portraitSampleConfig()
{
    const QJsonArray keys{clickKey(QStringLiteral("Left"), 40, 500, QStringLiteral("Left")),
                          clickKey(QStringLiteral("Right"), 260, 500, QStringLiteral("Right")),
                          clickKey(QStringLiteral("Up"), 150, 440, QStringLiteral("Jump")),
                          clickKey(QStringLiteral("Down"), 150, 540, QStringLiteral("Slide"))};
    return QString::fromUtf8(QJsonDocument(keys).toJson());
}

// The device count must be set before ensureUser() runs, which reads it for the first user. If
// that user fails, the second one is not attempted. A demo user "demo" gives the second name
// "demo2".
bool SeedData::ensure(const QString& demoUser, const QString& demoPassword, int demoDevices)
{
    m_demoDevices = demoDevices;
    const QByteArray password = demoPassword.toUtf8();
    return ensureUser(demoUser, password, true) && ensureUser(demoUser + QLatin1Char('2'), password, false);
}

bool SeedData::ensureUser(const QString& name, const QByteArray& password, bool primary)
{
    const std::optional<UserStore::User> existing = m_storage->users()->findByName(name);
    if (existing) {
        // This top-up runs outside the transaction used for new users. A failure midway can leave
        // some devices added, and the next start carries on from the number then found.
        if (primary && !seedPrimaryDevices(existing->id, m_demoDevices)) {
            qCCritical(lcStore).noquote() << "cannot add devices for" << name;
            return false;
        }
        // Hashes are salted, so two hashes of one password differ and cannot be compared directly.
        // Verifying first also avoids a new hash and a write when the password is unchanged.
        if (Secrets::verifyPassword(password, existing->passwordHash)) {
            return true;
        }
        qCInfo(lcStore).noquote() << "password of" << name << "changed by the settings";
        const QByteArray hash = Secrets::hashPassword(password);
        return !hash.isEmpty() && m_storage->users()->setPasswordHash(existing->id, hash);
    }

    // Hashing comes before begin(), so a failure here has nothing to roll back.
    const QByteArray hash = Secrets::hashPassword(password);
    if (hash.isEmpty()) {
        qCCritical(lcStore).noquote() << "cannot hash the password of" << name;
        return false;
    }
    if (!m_storage->database()->begin()) {
        return false;
    }
    const qint64 userId = m_storage->users()->create(name, hash);
    static const DeviceSeed secondarySeeds[] = {
        {"Second user phone 1", "month", 30 * kDay},
        {"Second user phone 2", "week", 10 * kDay},
        {"Second user trial", "hour", 3 * kMinute},
    };
    // The order matters: a user id of 0 means create() failed, and && then stops before devices or
    // schemes are added for it. User, devices and schemes are committed together, because a user
    // left without schemes would be taken as existing on the next start and never get them.
    const bool ok = userId != 0 &&
                    (primary ? seedPrimaryDevices(userId, m_demoDevices)
                             : seedDevices(userId, secondarySeeds, int(std::size(secondarySeeds)))) &&
                    seedSchemes(userId, primary);
    if (!ok) {
        m_storage->database()->rollback();
        qCCritical(lcStore).noquote() << "cannot seed user" << name;
        return false;
    }
    if (!m_storage->database()->commit()) {
        return false;
    }
    qCInfo(lcStore).noquote() << "seeded user" << name;
    return true;
}

// Compares only the number of devices, not their names, and takes that number as the position to
// continue from. With 5 present and 8 wanted, it adds entries 6 to 8 of the table; with 0 present
// and 15 wanted, it adds all 12 and then group phones 01 to 03.
bool SeedData::seedPrimaryDevices(qint64 userId, int wanted)
{
    static const DeviceSeed standard[] = {
        {"Game phone A", "month", 30 * kDay},  {"Game phone B", "month", 21 * kDay},
        {"Office phone", "week", 6 * kDay},    {"Test phone 1", "day", 20 * kHour},
        {"Test phone 2", "day", 2 * kDay},     {"Trial phone", "hour", 4 * kMinute},
        {"Backup phone", "hour", 9 * kMinute}, {"Farm 01", "month", 12 * kDay},
        {"Farm 02", "month", 12 * kDay},       {"Farm 03", "week", 50 * kMinute},
        {"Live stream", "month", 90 * kDay},   {"Old phone", "day", -1 * kHour},
    };
    constexpr int standardCount = int(std::size(standard));
    const int have = m_storage->devices()->listForUser(userId).size();
    // The count can be zero or negative, as with 10 present and 5 wanted; seedDevices() then adds
    // nothing and succeeds. No device is removed.
    if (have < standardCount && !seedDevices(userId, standard + have, qMin(wanted, standardCount) - have)) {
        return false;
    }
    // DeviceSeed only borrows its alias pointer, so these byte arrays must live until the last
    // seedDevices() call returns.
    QList<QByteArray> aliases;
    QVector<DeviceSeed> extra;
    // Numbering goes on from earlier runs: with 14 present and 16 wanted, i is 14 and 15, giving
    // group phones 03 and 04.
    for (int i = qMax(have, standardCount); i < wanted; ++i) {
        aliases.append(
            QStringLiteral("Group phone %1").arg(i - standardCount + 1, 2, 10, QLatin1Char('0')).toUtf8());
    }
    for (const QByteArray& alias : qAsConst(aliases)) {
        extra.append({alias.constData(), "month", 30 * kDay});
    }
    return extra.isEmpty() || seedDevices(userId, extra.constData(), extra.size());
}

bool SeedData::seedDevices(qint64 userId, const DeviceSeed* seeds, int count)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        DeviceStore::Device device;
        device.userId = userId;
        device.aliasName = QString::fromUtf8(seeds[i].alias);
        device.payMode = QString::fromLatin1(seeds[i].payMode);
        // A negative offset makes a device that has already expired, as "Old phone" does by one
        // hour.
        device.expireAt = now + seeds[i].expiresInSecs;
        // Spaces the times one day apart: the first device of a call gets one day ago, the second
        // two days ago.
        device.networkAt = now - (i + 1) * kDay;
        if (!m_storage->devices()->add(&device)) {
            return false;
        }
    }
    return true;
}

// Members not set here keep the defaults of Scheme, such as showKey = 1. The second user stops
// after the first scheme.
bool SeedData::seedSchemes(qint64 userId, bool primary)
{
    SchemeStore::Scheme shooter;
    shooter.userId = userId;
    shooter.mapName = primary ? QStringLiteral("Shooter (landscape)") : QStringLiteral("Second user shooter");
    shooter.config = landscapeSampleConfig();
    shooter.keyTransparency = 80;
    shooter.keySize = 30;
    shooter.screenOrientation = 1;
    if (!m_storage->schemes()->insert(&shooter)) {
        return false;
    }
    if (!primary) {
        return true;
    }
    SchemeStore::Scheme runner;
    runner.userId = userId;
    runner.mapName = QStringLiteral("Runner (portrait)");
    runner.config = portraitSampleConfig();
    runner.keyTransparency = 60;
    runner.keySize = 26;
    runner.screenOrientation = 0;
    runner.showKeyDesc = 0;
    return m_storage->schemes()->insert(&runner);
}
