#pragma once

#include <QLoggingCategory>

// "kavio.devcloud.api": endpoint handling of the service API.
Q_DECLARE_LOGGING_CATEGORY(lcApi)
