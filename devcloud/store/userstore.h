#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class CloudDatabase;

// Users and their access tokens. Tokens are 32 random bytes in hex, handed to the client once and
// stored only as their digest. Main thread only.
class UserStore
{
public:
    static constexpr qint64 TokenLifetimeSeconds = 30LL * 24 * 3600;

    struct User
    {
        qint64 id = 0;
        QString name;
        QByteArray passwordHash;
    };

    explicit UserStore(CloudDatabase* database);

    std::optional<User> findByName(const QString& name) const;
    std::optional<User> findById(qint64 id) const;
    // Creates a user with an already hashed password; the new id, or 0 on failure.
    qint64 create(const QString& name, const QByteArray& passwordHash);
    bool setPasswordHash(qint64 userId, const QByteArray& passwordHash);

    // Issues a new token for the user; empty on failure.
    QString issueToken(qint64 userId);
    // The user a live token belongs to; nullopt for unknown, expired or revoked tokens.
    std::optional<qint64> userForToken(const QString& token) const;
    // Revokes one token; true when it existed.
    bool revokeToken(const QString& token);

private:
    CloudDatabase* m_database;
};
