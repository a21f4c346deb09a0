#pragma once

#include <QString>

class CloudStorage;

// First-start content: the demo user (name and password from the settings) with a dozen devices
// and two key-map schemes, and a second user ("<demo name>2", same password) with a few devices and
// one scheme, so that isolation between users can be seen. Existing users keep their data; only
// their password follows the setting. Main thread, before the servers listen.
class SeedData
{
public:
    explicit SeedData(CloudStorage* storage) : m_storage(storage) {}

    // Creates what is missing; false (logged) when storage fails.
    bool ensure(const QString& demoUser, const QString& demoPassword);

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
    bool seedSchemes(qint64 userId, bool primary);

    CloudStorage* m_storage;
};
