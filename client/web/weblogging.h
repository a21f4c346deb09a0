#pragma once

#include <QLoggingCategory>

// Logging category of the web container, the web pages and the script bridge.
Q_DECLARE_LOGGING_CATEGORY(lcWeb)
