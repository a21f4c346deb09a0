/*
 * Opens an SQLite file through Qt's SQL module, sets up its tables and hands out the connection.
 * The object keeps just a connection name; Qt's registry holds the connection itself, and each
 * method looks it up by that name. open() must therefore come before database() or a transaction,
 * and close() takes the name out of the registry again. Failures are logged in open(), exec() and
 * commit(), and callers see false.
 */
#include "store/clouddatabase.h"

#include "store/storelog.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// Run in full on every open, so each statement must be harmless when its table or index exists.
// For the same reason a column added here does not reach a table that an existing file already
// has. Deleting a user cascades to the rows that reference it. Group members hold a service id
// without a reference to devices, so deleting a device leaves them in place.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS users ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " user_name TEXT NOT NULL UNIQUE,"
    " password_hash TEXT NOT NULL,"
    " created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS tokens ("
    " token_digest TEXT PRIMARY KEY,"
    " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
    " created_at INTEGER NOT NULL,"
    " expires_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS devices ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
    " service_id TEXT NOT NULL UNIQUE,"
    " device_id TEXT NOT NULL UNIQUE,"
    " pad_code TEXT NOT NULL UNIQUE,"
    " alias_name TEXT NOT NULL,"
    " pay_mode TEXT NOT NULL,"
    " expire_at INTEGER NOT NULL,"
    " network_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS schemes ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " map_id TEXT NOT NULL UNIQUE,"
    " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
    " map_name TEXT NOT NULL,"
    " config TEXT NOT NULL,"
    " key_transparency INTEGER NOT NULL,"
    " key_size INTEGER NOT NULL,"
    " screen_orientation INTEGER NOT NULL,"
    " show_key INTEGER NOT NULL,"
    " show_key_desc INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS cc_groups ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS cc_group_members ("
    " group_id INTEGER NOT NULL REFERENCES cc_groups(id) ON DELETE CASCADE,"
    " position INTEGER NOT NULL,"
    " service_id TEXT NOT NULL,"
    " PRIMARY KEY (group_id, position))",
    "CREATE TABLE IF NOT EXISTS macros ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " macro_id TEXT NOT NULL UNIQUE,"
    " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " body TEXT NOT NULL,"
    " UNIQUE (user_id, name))",
    "CREATE INDEX IF NOT EXISTS devices_user ON devices(user_id)",
    "CREATE INDEX IF NOT EXISTS schemes_user ON schemes(user_id)",
    "CREATE INDEX IF NOT EXISTS tokens_user ON tokens(user_id)",
};

} // namespace

// A random UUID in the name keeps two objects from sharing, and so replacing, each other's
// connection in Qt's registry.
CloudDatabase::CloudDatabase()
    : m_connectionName(QStringLiteral("devcloud-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

CloudDatabase::~CloudDatabase()
{
    close();
}

bool CloudDatabase::open(const QString& filePath)
{
    // The connection stays registered when a later step fails; close() or the destructor removes
    // it.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(filePath);
    if (!db.open()) {
        qCCritical(lcStore).noquote() << "cannot open database" << filePath << ":" << db.lastError().text();
        return false;
    }
    QSqlQuery pragma(db);
    if (!pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON")) ||
        !pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
        qCCritical(lcStore).noquote() << "cannot configure database:" << pragma.lastError().text();
        return false;
    }
    return createSchema();
}

void CloudDatabase::close()
{
    // Makes close() harmless before open() and when repeated, as when the destructor follows an
    // explicit call.
    if (!QSqlDatabase::contains(m_connectionName)) {
        return;
    }
    {
        // The inner block destroys this handle before removeDatabase(), which expects no handle or
        // query on the connection to be left. Callers must likewise have dropped what they got
        // from database().
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase CloudDatabase::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool CloudDatabase::exec(QSqlQuery& query, const char* what)
{
    if (!query.exec()) {
        qCWarning(lcStore).noquote() << "query failed:" << what << ":" << query.lastError().text();
        return false;
    }
    return true;
}

bool CloudDatabase::begin()
{
    // SQLite does not nest transactions: a second begin() before commit() or rollback() returns
    // false.
    return database().transaction();
}

bool CloudDatabase::commit()
{
    QSqlDatabase db = database();
    if (!db.commit()) {
        qCWarning(lcStore).noquote() << "commit failed:" << db.lastError().text();
        // A failed commit can leave the transaction open in SQLite; rolling back frees the
        // connection for the next begin().
        db.rollback();
        return false;
    }
    return true;
}

void CloudDatabase::rollback()
{
    database().rollback();
}

bool CloudDatabase::createSchema()
{
    QSqlDatabase db = database();
    for (const char* statement : kSchema) {
        // One query per statement, as Qt's SQLite driver does not run several statements in one
        // call.
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(statement))) {
            qCCritical(lcStore).noquote() << "cannot create schema:" << query.lastError().text();
            return false;
        }
    }
    return true;
}
