#pragma once

#include "webstream/fmp4writer.h"

#include "swplay/accessunitobserver.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// The device's H.264 stream for a page that plays it with Media Source Extensions, not decoded:
// it observes the data source (called on the network thread), copies each access unit to its own
// thread (its relay's, the web stream's pages' thread) and packs it there as fragmented MP4
// (Fmp4Writer). A track (sigStream, then its init segment) starts at the first key frame, and again
// at a key frame with other parameter sets (a new picture size) or after restart(); until then
// access units are dropped. Each access unit then gives one fragment.
//
// Lives on its relay's thread and is owned by the relay, which stops the observation (the data
// source's setAccessUnitObserver(nullptr)) before destroying it.
class H264Pump : public QObject, public swplay::AccessUnitObserver
{
    Q_OBJECT

public:
    // How long each picture lasts in the track, in Fmp4Writer::kTimescale ticks. The pictures are
    // sent as they arrive, and the page places each at its video's current time; a long duration
    // keeps that clock inside the newest picture until the next one comes.
    static constexpr uint32_t kPictureTicks = 1000;

    H264Pump() = default;

    // Drops access units until the next key frame and starts a new track there (a page that built
    // its player anew, or fell behind). The relay's thread. The caller asks the device for the key frame.
    void restart();
    int fragments() const { return m_fragments; }

    void onAccessUnit(const uint8_t* data, size_t size, bool keyFrame, uint64_t timestampUs) override;
    void onStreamRestart(int rotation) override;
    void onRotation(int rotation) override;

signals:
    // A new track starts: its codec name and picture size; its init segment follows in sigSegment.
    void sigStream(const QString& codec, int width, int height);
    // An init segment or one fragment, a binary message for the page.
    void sigSegment(const QByteArray& segment);
    // The device screen's turn (0..3 quarter turns), on a new connection and when it turns.
    void sigRotation(int rotation);
    // Access units are being dropped until a key frame arrives.
    void sigKeyFrameWanted();

private:
    void take(const QByteArray& unit, bool keyFrame);

    Fmp4Writer m_writer;
    bool m_newTrack = true;
    int m_fragments = 0;
};
