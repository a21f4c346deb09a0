#pragma once

#include <QByteArray>
#include <QObject>

// The process-wide camera forwarding of every session: while started it delivers pictures of the
// PC's default camera through sigSendPicture. Capture is not available in this build yet: start()
// logs that and nothing is emitted. GUI thread only.
class MultimediaMgr : public QObject
{
    Q_OBJECT

public:
    // The one manager, created on first use; never destroyed before the process ends.
    static MultimediaMgr* instance();

    // Starts capturing; a second start while capturing is harmless.
    void start();
    // Stops capturing; stopping while idle changes nothing.
    void stop();

    bool isCapturing() const { return m_capturing; }

signals:
    // One JPEG picture.
    void sigSendPicture(QByteArray ba);
    // Audio bytes (16-bit PCM); nothing produces audio yet.
    void sigSendAudioData(QByteArray ba);

private:
    MultimediaMgr() = default;

    bool m_capturing = false;
};
