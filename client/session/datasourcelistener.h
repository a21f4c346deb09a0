#pragma once

#include "swplay/swdatasourcelistener.h"

#include <QObject>
#include <QString>

// Turns the streaming library's data-source callbacks into Qt signals. The callbacks run on the
// library's network thread; they only emit, so receivers in other threads get them queued.
// Owned by its StreamController (Qt child), one per session; it must outlive its data source.
class DataSourceListener : public QObject, public SWDataSourceListener
{
    Q_OBJECT

public:
    explicit DataSourceListener(QObject* parent = nullptr);

    // The device asks for a PC sensor (camera types 199 and 212; state 0 off, else on).
    void onSensorRequest(int sensorType, int state, int width, int height) override;
    // As above with the default size 720 x 1280.
    void onSensorRequest(int sensorType, int state) override;
    // Copies the JSON text (it is only valid during the call) and emits sigPlayInfo.
    void onPlayInfo(const char* infoJson) override;
    // Emits sigConnectionStateChanged (states and reasons of SWDataSourceListener).
    void onConnectionStateChanged(int state, int reason) override;
    // Copies the text (it is only valid during the call) and emits sigClipboardText.
    void onClipboardText(const char* utf8, size_t size) override;
    // Automatic quality changes need no action here.
    void onVideoLevelChanged(int row, int width, int height) override;

signals:
    void sigSensorInput(int inputtype, int state, int width, int height);
    // JSON text with at least the member "delayTime" (round trip in ms).
    void sigPlayInfo(const QString& info);
    void sigConnectionStateChanged(int state, int reason);
    // The device's clipboard changed to this text.
    void sigClipboardText(const QString& text);
};
