#include "store/cloudstorage.h"

#include "store/privatefiles.h"
#include "store/storelog.h"

#include <QDir>
#include <QFile>

CloudStorage::CloudStorage()
    : m_users(&m_database), m_devices(&m_database), m_schemes(&m_database), m_groups(&m_database),
      m_macros(&m_database)
{
}

bool CloudStorage::open(const QString& dataDir)
{
    if (!PrivateFiles::makeFolder(dataDir)) {
        return false;
    }
    // SQLite gives its journal files the mode of the database file, so the file is made (or, from
    // an older start, restricted) owner-only before SQLite opens it.
    const QString path = QDir(dataDir).filePath(QStringLiteral("devcloud.sqlite"));
    QFile file(path);
    if (!file.exists() && !file.open(QIODevice::WriteOnly)) {
        qCCritical(lcStore).noquote() << "cannot create" << path << ":" << file.errorString();
        return false;
    }
    file.close();
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (!PrivateFiles::restrictFile(path + suffix)) {
            return false;
        }
    }
    return m_database.open(path);
}
