#include "session/datasourcelistener.h"

DataSourceListener::DataSourceListener(QObject* parent) : QObject(parent) {}

void DataSourceListener::onSensorRequest(int sensorType, int state, int width, int height)
{
    emit sigSensorInput(sensorType, state, width, height);
}

void DataSourceListener::onSensorRequest(int sensorType, int state)
{
    // Goes through the four-argument overload, so both forms end in the same signal.
    onSensorRequest(sensorType, state, 720, 1280);
}

void DataSourceListener::onPlayInfo(const char* infoJson)
{
    // A null pointer becomes an empty string, and the signal is still emitted.
    emit sigPlayInfo(QString::fromUtf8(infoJson != nullptr ? infoJson : ""));
}

void DataSourceListener::onClipboardText(const char* utf8, size_t size)
{
    // The explicit size means the text needs no terminating zero.
    emit sigClipboardText(QString::fromUtf8(utf8, int(size)));
}

void DataSourceListener::onVideoLevelChanged(int row, int width, int height)
{
    Q_UNUSED(row)
    Q_UNUSED(width)
    Q_UNUSED(height)
}

void DataSourceListener::onConnectionStateChanged(int state, int reason)
{
    emit sigConnectionStateChanged(state, reason);
}
