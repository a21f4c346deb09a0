/*
 * Keeps macros in the macros table, where a user's macro is identified by its name. The reads go
 * through select(), which adds a WHERE clause to one fixed column list and turns rows into Macro
 * values. save() looks the name up with find() first and then updates that row or inserts a new
 * one. The statements here filter by user or use a row id found that way, so one user's calls do
 * not touch another's macros.
 */
#include "store/macrostore.h"

#include "store/clouddatabase.h"
#include "store/secrets.h"

#include <QSqlQuery>
#include <QVariant>

MacroStore::MacroStore(CloudDatabase* database) : m_database(database) {}

// The clause becomes part of the SQL text, so it must be fixed text with a '?' for each entry of
// values, in the same order. A failed query gives an empty list, just like a user without macros.
QList<MacroStore::Macro> MacroStore::select(const QString& where, const QVariantList& values) const
{
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("SELECT id, macro_id, user_id, name, body FROM macros ") + where +
                  QStringLiteral(" ORDER BY id"));
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    QList<Macro> macros;
    if (!CloudDatabase::exec(query, "select macros")) {
        return macros;
    }
    while (query.next()) {
        Macro macro;
        // The indexes follow the column order of the SELECT above; change both together.
        macro.id = query.value(0).toLongLong();
        macro.macroId = query.value(1).toString();
        macro.userId = query.value(2).toLongLong();
        macro.name = query.value(3).toString();
        macro.body = query.value(4).toString();
        macros.append(macro);
    }
    return macros;
}

QList<MacroStore::Macro> MacroStore::listForUser(qint64 userId) const
{
    return select(QStringLiteral("WHERE user_id = ?"), {userId});
}

std::optional<MacroStore::Macro> MacroStore::find(qint64 userId, const QString& name) const
{
    const QList<Macro> found = select(QStringLiteral("WHERE user_id = ? AND name = ?"), {userId, name});
    if (found.isEmpty()) {
        return std::nullopt;
    }
    // The table's UNIQUE (user_id, name) allows one match at most.
    return found.first();
}

bool MacroStore::save(Macro* macro)
{
    // Should this lookup fail, save() goes on to insert, and the unique name makes that fail too
    // rather than store a duplicate.
    if (const std::optional<Macro> existing = find(macro->userId, macro->name)) {
        QSqlQuery query(m_database->database());
        query.prepare(QStringLiteral("UPDATE macros SET body = ? WHERE id = ?"));
        query.addBindValue(macro->body);
        query.addBindValue(existing->id);
        // Filled in before the update runs, so the caller's macro carries the stored ids even when
        // false is returned.
        macro->id = existing->id;
        macro->macroId = existing->macroId;
        return CloudDatabase::exec(query, "update macro");
    }
    // macro_id is unique across all users; a code already taken makes the insert fail, and no
    // other code is tried.
    macro->macroId = QStringLiteral("MC") + Secrets::randomCode(10);
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("INSERT INTO macros (macro_id, user_id, name, body) VALUES (?, ?, ?, ?)"));
    query.addBindValue(macro->macroId);
    query.addBindValue(macro->userId);
    query.addBindValue(macro->name);
    query.addBindValue(macro->body);
    if (!CloudDatabase::exec(query, "insert macro")) {
        return false;
    }
    macro->id = query.lastInsertId().toLongLong();
    return true;
}

bool MacroStore::remove(qint64 userId, const QString& name)
{
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("DELETE FROM macros WHERE user_id = ? AND name = ?"));
    query.addBindValue(userId);
    query.addBindValue(name);
    // A delete that matches no row still succeeds in SQL, so the row count tells an unknown name
    // from a removed macro.
    return CloudDatabase::exec(query, "delete macro") && query.numRowsAffected() > 0;
}
