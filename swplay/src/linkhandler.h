#pragma once

#include "linkstats.h"
#include "swplay/wire/message.h"

#include <cstdint>

namespace swplay {

class Outbox;

// What a Link needs from the connection it serves: the connection's stored values and the
// listener and sink behind them. Every call comes from the network thread, during Link::run().
// Messages put into out go to the device in order, behind what the link already holds.
class LinkHandler
{
public:
    virtual ~LinkHandler() = default;

    // Before every wait: moves input queued by other threads into out and adds a due key-frame
    // request. Returns false when out refused bytes (its bound passed); sets waitMs to the most
    // the link may wait before asking again.
    virtual bool takeOutgoing(Outbox& out, int64_t nowMs, int& waitMs) = 0;
    // The device accepted the hello sent (the link is logged in from now on).
    virtual void onAccepted(const swwire::Accept& accept, const swwire::Hello& hello, Outbox& out) = 0;
    virtual void onRefused(const swwire::Refuse& refuse) = 0;
    virtual void onVideo(const swwire::Video& video) = 0;
    // One pong answered: the round trip and the link's figures since the previous one.
    virtual void onLinkSample(int roundTripMs, const LinkStats::Sample& sample, Outbox& out) = 0;
    virtual void onPlayInfo(const swwire::PlayInfo& info) = 0;
    virtual void onRotation(const swwire::Rotation& rotation) = 0;
    virtual void onSensorRequest(const swwire::SensorRequest& request) = 0;
    virtual void onFileAnswer(const swwire::FileAnswer& answer) = 0;
    virtual void onSoundFormat(const swwire::SoundFormat& format) = 0;
    virtual void onSoundPacket(const swwire::SoundPacket& packet) = 0;
    virtual void onClipboardText(const swwire::ClipboardText& clipboard) = 0;
    virtual void onLinkReport(const swwire::LinkReport& report) = 0;
    // Whether low-priority bytes (file pieces) wait for the outbox to empty: the link then asks
    // again as soon as it has written everything instead of sleeping.
    virtual bool hasBackgroundWork() const = 0;
};

} // namespace swplay
