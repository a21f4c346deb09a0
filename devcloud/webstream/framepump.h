#pragma once

#include "swplay/videodisplaywinbase.h"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <mutex>

// The display a web stream's player decodes into, and the JPEG encoding of its frames with one
// picture in flight: a new frame is encoded only when the page has acknowledged the previous one;
// frames that arrive meanwhile are folded into one, encoded (the newest) on acknowledgement. So the
// page never queues pictures, and the last change of a still screen always reaches it.
//
// Lives on an encoder thread (its slots run there); onNewFrame is called on the player's decoder
// thread and acknowledge() on any thread. Kept alive by shared ownership until the player has let
// go of the display and the last queued encoding has run.
class FramePump : public QObject, public VideoDisplayWinBase
{
    Q_OBJECT

public:
    FramePump() = default;

    // The page painted the last picture sent.
    void acknowledge();
    void onNewFrame() override;
    // Called on the data source's network thread.
    void onScreenRotation(int rotation) override;

signals:
    // One JPEG picture of the current frame (emitted on the encoder thread).
    void sigPicture(QByteArray jpeg);
    // The device screen turned (0..3 quarter turns); emitted on the network thread.
    void sigRotation(int rotation);

private slots:
    void encodeCurrent();

private:
    enum class State
    {
        Idle,     // nothing in flight: the next frame is encoded at once
        InFlight, // a picture is on its way or on the page
        Dirty     // in flight, and a newer frame is waiting
    };
    void scheduleEncode();

    std::mutex m_stateMutex;
    State m_state = State::Idle;
};
