#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class CloudDatabase;

// Key-map schemes. "config" is kept as the plain JSON text of the key array; the API encodes it
// for the list. Main thread only.
class SchemeStore
{
public:
    struct Scheme
    {
        qint64 id = 0;
        QString mapId; // also the scheme's sharing code
        qint64 userId = 0;
        QString mapName;
        QString config = QStringLiteral("[]");
        int keyTransparency = 80;
        int keySize = 30;
        int screenOrientation = 1;
        int showKey = 1;
        int showKeyDesc = 1;
    };

    explicit SchemeStore(CloudDatabase* database);

    // The user's schemes, oldest first.
    QList<Scheme> listForUser(qint64 userId) const;
    int countForUser(qint64 userId) const;
    std::optional<Scheme> find(qint64 userId, const QString& mapId) const;
    // Any user's scheme with that map id (sharing).
    std::optional<Scheme> findAnyUser(const QString& mapId) const;

    // Inserts the scheme under a new map id (filled in, as is id). False on failure.
    bool insert(Scheme* scheme);
    // Writes every member of an existing scheme (matched by id).
    bool update(const Scheme& scheme);
    bool remove(qint64 userId, const QString& mapId);

private:
    QList<Scheme> select(const QString& where, const QVariantList& values) const;

    CloudDatabase* m_database;
};
