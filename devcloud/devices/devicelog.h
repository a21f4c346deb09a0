#pragma once

#include <QLoggingCategory>

// The logging category of the simulated devices ("kavio.devices").
Q_DECLARE_LOGGING_CATEGORY(lcDevices)
// One line per encoded frame ("kavio.devices.frames"): off unless its debug level is turned on, e.g.
// QT_LOGGING_RULES="kavio.devices.frames.debug=true", since a cloud of many phones encodes thousands
// of frames a second.
Q_DECLARE_LOGGING_CATEGORY(lcDeviceFrames)
