#pragma once

#include <QLoggingCategory>

// "kavio.devcloud.service": start-up and shutdown of the local cloud process.
Q_DECLARE_LOGGING_CATEGORY(lcService)
