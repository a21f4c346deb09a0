/*
 * Defines both logging categories; the per-frame one starts at info level.
 */
#include "devices/devicelog.h"

Q_LOGGING_CATEGORY(lcDevices, "kavio.devices")
Q_LOGGING_CATEGORY(lcDeviceFrames, "kavio.devices.frames", QtInfoMsg)
