#pragma once

#include <QLoggingCategory>

// Key mapping's logging category ("kavio.keymap").
Q_DECLARE_LOGGING_CATEGORY(lcKeymap)
