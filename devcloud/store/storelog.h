#pragma once

#include <QLoggingCategory>

// "kavio.devcloud.store": the SQLite storage, seed data and the release files.
Q_DECLARE_LOGGING_CATEGORY(lcStore)
