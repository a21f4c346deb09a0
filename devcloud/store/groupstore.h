#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CloudDatabase;

// Saved group-control groups: a name and an ordered list of service ids. Main thread only.
class GroupStore
{
public:
    struct Group
    {
        qint64 id = 0;
        QString name;
        QStringList serviceIds;
    };

    explicit GroupStore(CloudDatabase* database);

    // The user's groups, oldest first.
    QList<Group> listForUser(qint64 userId) const;
    // Creates a group in one transaction; the new id, or 0 on failure.
    qint64 create(qint64 userId, const QString& name, const QStringList& serviceIds);
    // Deletes the user's group; false when the user has no such group.
    bool remove(qint64 userId, qint64 groupId);

private:
    CloudDatabase* m_database;
};
