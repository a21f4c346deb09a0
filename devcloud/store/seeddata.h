#pragma once

#include <QString>

class CloudStorage;

// First-start content: the demo user (name and password from the settings) with a dozen devices (or
// the number the settings ask for) and two key-map schemes, and a second user ("<demo name>2", same
// password) with a few devices and one scheme, so that isolation between users can be seen. Existing
// users keep their data; only their password follows the setting, and a demo user with fewer devices
// than asked for gets the missing ones. Main thread, before the servers listen.
class SeedData
{
public:
    explicit SeedData(CloudStorage* storage) : m_storage(storage) {}

    // Creates what is missing; false (logged) when storage fails.
    // demoDevices: how many devices the demo user rents; the first dozen are the standard set, the
    // rest are "Group phone NN" devices rented by the month for 30 days.
    bool ensure(const QString& demoUser, const QString& demoPassword, int demoDevices = 12);

    // The two sample schemes' key arrays as the client writes them (indented JSON text).
    static QString landscapeSampleConfig();
    static QString portraitSampleConfig();

private:
    struct DeviceSeed
    {
        const char* alias;
        const char* payMode;
        qint64 expiresInSecs;
    };

    bool ensureUser(const QString& name, const QByteArray& password, bool primary);
    bool seedDevices(qint64 userId, const DeviceSeed* seeds, int count);
    // Adds devices until the user rents `wanted`: the standard ones first, then group phones.
    bool seedPrimaryDevices(qint64 userId, int wanted);
    bool seedSchemes(qint64 userId, bool primary);

    CloudStorage* m_storage;
    int m_demoDevices = 12;
};
