#pragma once

#include <QLoggingCategory>

// "kavio.devcloud.http": the HTTP server and its connections.
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
