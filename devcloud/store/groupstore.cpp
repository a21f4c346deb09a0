/*
 * Stores groups in two tables, one row per group and one per member with its position. create()
 * writes both in one transaction, listForUser() joins them back into ordered lists, and remove()
 * deletes the group row and leaves the members to the foreign key cascade that CloudDatabase
 * switches on.
 */
#include "store/groupstore.h"

#include "store/clouddatabase.h"

#include <QSqlQuery>
#include <QVariant>

GroupStore::GroupStore(CloudDatabase* database) : m_database(database) {}

QList<GroupStore::Group> GroupStore::listForUser(qint64 userId) const
{
    QList<Group> groups;
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("SELECT g.id, g.name, m.service_id FROM cc_groups g "
                                 "LEFT JOIN cc_group_members m ON m.group_id = g.id "
                                 "WHERE g.user_id = ? ORDER BY g.id, m.position"));
    query.addBindValue(userId);
    if (!CloudDatabase::exec(query, "list groups")) {
        return groups;
    }
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        // ORDER BY puts the rows of one group together, so comparing with the last group is
        // enough. Rows (1, 100001), (1, 100002), (2, NULL) give group 1 with two ids and group 2
        // with none; the LEFT JOIN supplies that NULL for a group without members.
        if (groups.isEmpty() || groups.last().id != id) {
            groups.append(Group{id, query.value(1).toString(), {}});
        }
        if (!query.value(2).isNull()) {
            groups.last().serviceIds.append(query.value(2).toString());
        }
    }
    return groups;
}

qint64 GroupStore::create(qint64 userId, const QString& name, const QStringList& serviceIds)
{
    if (!m_database->begin()) {
        return 0;
    }
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("INSERT INTO cc_groups (user_id, name) VALUES (?, ?)"));
    query.addBindValue(userId);
    query.addBindValue(name);
    if (!CloudDatabase::exec(query, "create group")) {
        m_database->rollback();
        return 0;
    }
    const qint64 id = query.lastInsertId().toLongLong();
    for (int i = 0; i < serviceIds.size(); ++i) {
        QSqlQuery member(m_database->database());
        member.prepare(
            QStringLiteral("INSERT INTO cc_group_members (group_id, position, service_id) VALUES (?, ?, ?)"));
        member.addBindValue(id);
        // The list index becomes the position, which keeps the order and lets the same service id
        // occur twice.
        member.addBindValue(i);
        member.addBindValue(serviceIds.at(i));
        if (!CloudDatabase::exec(member, "add group member")) {
            m_database->rollback();
            return 0;
        }
    }
    return m_database->commit() ? id : 0;
}

bool GroupStore::remove(qint64 userId, qint64 groupId)
{
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("DELETE FROM cc_groups WHERE user_id = ? AND id = ?"));
    query.addBindValue(userId);
    query.addBindValue(groupId);
    // exec() also succeeds when nothing matches; the row count shows whether the user had this
    // group.
    return CloudDatabase::exec(query, "delete group") && query.numRowsAffected() > 0;
}
