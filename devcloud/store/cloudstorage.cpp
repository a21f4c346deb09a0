#include "store/cloudstorage.h"

#include "store/storelog.h"

#include <QDir>

CloudStorage::CloudStorage()
    : m_users(&m_database), m_devices(&m_database), m_schemes(&m_database), m_groups(&m_database)
{
}

bool CloudStorage::open(const QString& dataDir)
{
    if (!QDir().mkpath(dataDir)) {
        qCCritical(lcStore).noquote() << "cannot create the data folder" << dataDir;
        return false;
    }
    return m_database.open(QDir(dataDir).filePath(QStringLiteral("devcloud.sqlite")));
}
