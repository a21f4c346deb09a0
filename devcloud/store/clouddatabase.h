#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlQuery;

// The SQLite file of the local cloud: opens it, creates the tables on first use and gives the
// stores their connection. All statements use prepared queries with bound values. Main thread only.
class CloudDatabase
{
public:
    CloudDatabase();
    ~CloudDatabase();
    CloudDatabase(const CloudDatabase&) = delete;
    CloudDatabase& operator=(const CloudDatabase&) = delete;

    // Opens (or creates) `filePath` and its schema; false (logged) on failure.
    bool open(const QString& filePath);
    void close();

    QSqlDatabase database() const;
    QString connectionName() const { return m_connectionName; }

    // Runs a prepared query; on failure logs the error with `what` and returns false.
    static bool exec(QSqlQuery& query, const char* what);
    // Starts and ends a transaction; commit() rolls back and returns false when committing fails.
    bool begin();
    bool commit();
    void rollback();

private:
    bool createSchema();

    QString m_connectionName;
};
