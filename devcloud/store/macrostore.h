#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class CloudDatabase;

// The users' input macros, stored beside their schemes: one per name and user, the macro's text
// kept as it was given (the client reads and bounds it). Main thread only.
class MacroStore
{
public:
    struct Macro
    {
        qint64 id = 0;
        QString macroId;
        qint64 userId = 0;
        QString name;
        QString body;
    };

    explicit MacroStore(CloudDatabase* database);

    // The user's macros, oldest first.
    QList<Macro> listForUser(qint64 userId) const;
    std::optional<Macro> find(qint64 userId, const QString& name) const;
    // Stores the macro, replacing the user's macro of the same name (which keeps its id); fills in
    // id and macroId. False on failure.
    bool save(Macro* macro);
    bool remove(qint64 userId, const QString& name);

private:
    QList<Macro> select(const QString& where, const QVariantList& values) const;

    CloudDatabase* m_database;
};
