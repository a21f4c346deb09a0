#include "swplay/swdatasourcelistener.h"

#include "logger.h"

void SWDataSourceListener::onSensorRequest(int sensorType, int state, int width, int height)
{
    SWLOG_INFO("sensor request ignored: type %d state %d size %dx%d", sensorType, state, width, height);
}

void SWDataSourceListener::onSensorRequest(int sensorType, int state)
{
    SWLOG_INFO("sensor request ignored: type %d state %d", sensorType, state);
}

void SWDataSourceListener::onPlayInfo(const char* infoJson)
{
    // A null pointer must not reach %s, so it is logged as an empty string.
    SWLOG_DEBUG("play info %s", infoJson != nullptr ? infoJson : "");
}

void SWDataSourceListener::onConnectionStateChanged(int state, int reason)
{
    SWLOG_DEBUG("connection state %d (reason %d)", state, reason);
}

void SWDataSourceListener::onLoginRefused(int reason, const char* message)
{
    SWLOG_DEBUG("login refused, reason %d: %s", reason, message != nullptr ? message : "");
}

void SWDataSourceListener::onVideoLevelChanged(int row, int width, int height)
{
    SWLOG_DEBUG("video level row %d: %dx%d", row, width, height);
}

void SWDataSourceListener::onClipboardText(const char* utf8, size_t size)
{
    (void)utf8;
    // Only the size is logged, which keeps the clipboard's content out of the log file.
    SWLOG_INFO("device clipboard changed (%d bytes), not taken", int(size));
}
