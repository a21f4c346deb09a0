/*
 * Keeps accounts in the users table and their login tokens in the tokens table, with each method
 * preparing its own query on the database given at construction. Both find methods hand their
 * query to readUser(), which runs it and turns the row into a User. issueToken() stores a digest
 * and an expiry time and returns the plain token; userForToken() and revokeToken() compute the
 * digest again to find that row.
 */
#include "store/userstore.h"

#include "store/clouddatabase.h"
#include "store/secrets.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

UserStore::UserStore(CloudDatabase* database) : m_database(database) {}

namespace {

// Reads columns by position, so both SELECT lists must keep the order id, user_name,
// password_hash. A failed query and a missing row both give nullopt, so callers cannot tell them
// apart.
std::optional<UserStore::User> readUser(QSqlQuery& query)
{
    if (!CloudDatabase::exec(query, "find user") || !query.next()) {
        return std::nullopt;
    }
    UserStore::User user;
    user.id = query.value(0).toLongLong();
    user.name = query.value(1).toString();
    user.passwordHash = query.value(2).toByteArray();
    return user;
}

} // namespace

std::optional<UserStore::User> UserStore::findByName(const QString& name) const
{
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("SELECT id, user_name, password_hash FROM users WHERE user_name = ?"));
    query.addBindValue(name);
    return readUser(query);
}

std::optional<UserStore::User> UserStore::findById(qint64 id) const
{
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("SELECT id, user_name, password_hash FROM users WHERE id = ?"));
    query.addBindValue(id);
    return readUser(query);
}

qint64 UserStore::create(const QString& name, const QByteArray& passwordHash)
{
    QSqlQuery query(m_database->database());
    query.prepare(
        QStringLiteral("INSERT INTO users (user_name, password_hash, created_at) VALUES (?, ?, ?)"));
    query.addBindValue(name);
    // Bound as text, not as a blob; readUser() gets the bytes back through toByteArray(), which
    // returns ASCII hashes unchanged.
    query.addBindValue(QString::fromLatin1(passwordHash));
    query.addBindValue(QDateTime::currentSecsSinceEpoch());
    if (!CloudDatabase::exec(query, "create user")) {
        return 0;
    }
    return query.lastInsertId().toLongLong();
}

bool UserStore::setPasswordHash(qint64 userId, const QByteArray& passwordHash)
{
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"));
    query.addBindValue(QString::fromLatin1(passwordHash));
    query.addBindValue(userId);
    return CloudDatabase::exec(query, "set password");
}

QString UserStore::issueToken(qint64 userId)
{
    const QString token = Secrets::randomHex(32);
    // Read once, so the creation time, the expiry and the cleanup limit below agree. With a
    // lifetime of 2592000 seconds, a token issued at 1000000 expires at 3592000.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral(
        "INSERT INTO tokens (token_digest, user_id, created_at, expires_at) VALUES (?, ?, ?, ?)"));
    query.addBindValue(Secrets::tokenDigest(token));
    query.addBindValue(userId);
    query.addBindValue(now);
    query.addBindValue(now + TokenLifetimeSeconds);
    if (!CloudDatabase::exec(query, "issue token")) {
        return QString();
    }
    QSqlQuery cleanup(m_database->database());
    cleanup.prepare(QStringLiteral("DELETE FROM tokens WHERE expires_at < ?"));
    cleanup.addBindValue(now);
    // The result is ignored because the new token is already stored. The strict < matches the >=
    // in userForToken(): a token in its last second is still accepted and not yet deleted.
    CloudDatabase::exec(cleanup, "drop expired tokens");
    return token;
}

std::optional<qint64> UserStore::userForToken(const QString& token) const
{
    // 32 bytes in hex make 64 characters; any other length is turned away before a digest or a
    // query is spent on it.
    if (token.size() != 64) {
        return std::nullopt;
    }
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("SELECT user_id FROM tokens WHERE token_digest = ? AND expires_at >= ?"));
    query.addBindValue(Secrets::tokenDigest(token));
    query.addBindValue(QDateTime::currentSecsSinceEpoch());
    if (!CloudDatabase::exec(query, "check token") || !query.next()) {
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

bool UserStore::revokeToken(const QString& token)
{
    QSqlQuery query(m_database->database());
    query.prepare(QStringLiteral("DELETE FROM tokens WHERE token_digest = ?"));
    query.addBindValue(Secrets::tokenDigest(token));
    // The DELETE also succeeds when it matches nothing, so the row count decides; revoking the
    // same token twice gives false the second time.
    return CloudDatabase::exec(query, "revoke token") && query.numRowsAffected() > 0;
}
