#pragma once

#include <QLoggingCategory>

// The device session's logging category ("kavio.session").
Q_DECLARE_LOGGING_CATEGORY(lcSession)
