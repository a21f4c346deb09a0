#pragma once

#include <QLoggingCategory>

// Logging categories of the local cloud's service side, one per subsystem.
Q_DECLARE_LOGGING_CATEGORY(lcHttp)  // "kavio.devcloud.http": the HTTP server and its connections
Q_DECLARE_LOGGING_CATEGORY(lcApi)   // "kavio.devcloud.api": endpoint handling
Q_DECLARE_LOGGING_CATEGORY(lcStore) // "kavio.devcloud.store": the SQLite storage and seed data
