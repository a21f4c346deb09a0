#pragma once

#include <QLoggingCategory>

// The web stream's logging category ("kavio.devcloud.webstream").
Q_DECLARE_LOGGING_CATEGORY(lcWebStream)
