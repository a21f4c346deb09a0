#pragma once

#include <QLoggingCategory>

// The logging category of the simulated devices ("kavio.devices").
Q_DECLARE_LOGGING_CATEGORY(lcDevices)
