/*
 * Stores key-map schemes as rows of the SQL table schemes, using prepared statements. Full rows
 * are read through select(), which holds the one column list and its mapping to Scheme; the
 * lookups only hand it a WHERE clause and the values for it. A scheme gets its id and map id from
 * insert(); update() then matches the row by id, while find() and remove() need both the user and
 * the map id. A failed read looks the same to the caller as no rows.
 */
#include "store/schemestore.h"

#include "store/clouddatabase.h"
#include "store/secrets.h"

#include <QSqlQuery>
#include <QVariant>

SchemeStore::SchemeStore(CloudDatabase* database) : m_database(database) {}

// Columns are read by position, so the SELECT list and the indices 0 to 9 must change together.
// The clause in `where` becomes part of the SQL text, so callers pass fixed text with ? marks and
// put the data in `values`, one entry for each mark in the same order.
QList<SchemeStore::Scheme> SchemeStore::select(const QString& where, const QVariantList& values) const
{
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("SELECT id, map_id, user_id, map_name, config, key_transparency, key_size, "
                                 "screen_orientation, show_key, show_key_desc FROM schemes ") +
                  where + QStringLiteral(" ORDER BY id"));
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    QList<Scheme> schemes;
    if (!CloudDatabase::exec(query, "select schemes")) {
        return schemes;
    }
    while (query.next()) {
        Scheme scheme;
        scheme.id = query.value(0).toLongLong();
        scheme.mapId = query.value(1).toString();
        scheme.userId = query.value(2).toLongLong();
        scheme.mapName = query.value(3).toString();
        scheme.config = query.value(4).toString();
        scheme.keyTransparency = query.value(5).toInt();
        scheme.keySize = query.value(6).toInt();
        scheme.screenOrientation = query.value(7).toInt();
        scheme.showKey = query.value(8).toInt();
        scheme.showKeyDesc = query.value(9).toInt();
        schemes.append(scheme);
    }
    return schemes;
}

QList<SchemeStore::Scheme> SchemeStore::listForUser(qint64 userId) const
{
    return select(QStringLiteral("WHERE user_id = ?"), {userId});
}

int SchemeStore::countForUser(qint64 userId) const
{
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM schemes WHERE user_id = ?"));
    query.addBindValue(userId);
    // COUNT(*) yields a row even for a user without schemes, so a 0 can mean either none or a
    // failed query.
    if (!CloudDatabase::exec(query, "count schemes") || !query.next()) {
        return 0;
    }
    return query.value(0).toInt();
}

std::optional<SchemeStore::Scheme> SchemeStore::find(qint64 userId, const QString& mapId) const
{
    const QList<Scheme> found = select(QStringLiteral("WHERE user_id = ? AND map_id = ?"), {userId, mapId});
    if (found.isEmpty()) {
        return std::nullopt;
    }
    return found.first();
}

// Does not filter by owner: the map id alone is enough to read a scheme. If several rows matched,
// the one with the lowest id would be returned.
std::optional<SchemeStore::Scheme> SchemeStore::findAnyUser(const QString& mapId) const
{
    const QList<Scheme> found = select(QStringLiteral("WHERE map_id = ?"), {mapId});
    if (found.isEmpty()) {
        return std::nullopt;
    }
    return found.first();
}

bool SchemeStore::insert(Scheme* scheme)
{
    // Replaces whatever map id the caller had set, and stays set even if the insert fails. The
    // code draws 10 characters from 32, so there are 2^50 possible ones.
    scheme->mapId = QStringLiteral("KM") + Secrets::randomCode(10);
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("INSERT INTO schemes (map_id, user_id, map_name, config, key_transparency, "
                                 "key_size, screen_orientation, show_key, show_key_desc) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(scheme->mapId);
    query.addBindValue(scheme->userId);
    query.addBindValue(scheme->mapName);
    query.addBindValue(scheme->config);
    query.addBindValue(scheme->keyTransparency);
    query.addBindValue(scheme->keySize);
    query.addBindValue(scheme->screenOrientation);
    query.addBindValue(scheme->showKey);
    query.addBindValue(scheme->showKeyDesc);
    if (!CloudDatabase::exec(query, "insert scheme")) {
        return false;
    }
    scheme->id = query.lastInsertId().toLongLong();
    return true;
}

// Leaves map_id and user_id as stored, so neither the owner nor the sharing code changes here. The
// number of changed rows is not checked, unlike in remove().
bool SchemeStore::update(const Scheme& scheme)
{
    QSqlQuery query(m_database->database());
    query.prepare(
        QStringLiteral("UPDATE schemes SET map_name = ?, config = ?, key_transparency = ?, key_size = ?, "
                       "screen_orientation = ?, show_key = ?, show_key_desc = ? WHERE id = ?"));
    query.addBindValue(scheme.mapName);
    query.addBindValue(scheme.config);
    query.addBindValue(scheme.keyTransparency);
    query.addBindValue(scheme.keySize);
    query.addBindValue(scheme.screenOrientation);
    query.addBindValue(scheme.showKey);
    query.addBindValue(scheme.showKeyDesc);
    query.addBindValue(scheme.id);
    return CloudDatabase::exec(query, "update scheme");
}

bool SchemeStore::remove(qint64 userId, const QString& mapId)
{
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("DELETE FROM schemes WHERE user_id = ? AND map_id = ?"));
    query.addBindValue(userId);
    query.addBindValue(mapId);
    // A DELETE that matches nothing still runs without error, so the row count is what tells
    // whether the user had that scheme.
    return CloudDatabase::exec(query, "delete scheme") && query.numRowsAffected() > 0;
}
