#pragma once

#include <QLoggingCategory>

// The updater's logging category ("kavio.update").
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
