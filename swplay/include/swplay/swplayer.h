#pragma once

#include <cstdint>
#include <memory>

class DataSource;
class VideoDisplay;

namespace swplay {
class PlayerPipeline;
class SoundSink;
} // namespace swplay

// Shows one data source on one display: receives the source's video packets, decodes them
// (libavcodec, one frame out per packet in) and presents each picture to the display, which
// converts and scales it into its format when it is read. Create under shared ownership
// (std::make_shared<SWPlayer>()).
// Every method may be called from any thread; none waits for the network. Decoding runs from start()
// to stop() on the player's own decoder thread, or, for a tile stream (DataSource::isTileStream()
// at start()), on the process's few shared decoder threads.
class SWPlayer
{
public:
    SWPlayer();
    ~SWPlayer();

    SWPlayer(const SWPlayer&) = delete;
    SWPlayer& operator=(const SWPlayer&) = delete;

    // A process-unique id (positive) to build the data source with.
    int getId() const { return m_id; }

    // The source to show; replaces (and detaches) a previous one. Returns 0.
    int setDataSource(std::shared_ptr<DataSource> source);
    // The display to draw into, or null for none (frames are then decoded and dropped). The
    // display must outlive its use: until setDisplay() with another one, or stop(), returns.
    // Returns 0.
    int setDisplay(VideoDisplay* display);
    // Starts decoding and the source's connection. Returns 0, or -1 without a source.
    int start();
    std::shared_ptr<DataSource> getDataSource() const;
    // Stops taking the source's packets and lets go of it (its connection keeps running until the
    // source is stopped or destroyed). Returns 0.
    int detachDataSource();
    // Detaches the source, stops decoding and lets go of the display; no display call
    // runs after it returns. Idempotent. Returns 0.
    int stop();

    // The source's sound (asked for with SWDataSource::setSound) is decoded with libopus on the
    // source's network thread and handed to sink there (nullptr: none; without a sink nothing is
    // decoded). When this returns, no call to the previous sink is running or will start.
    void setSoundSink(swplay::SoundSink* sink);

    // Running totals of the decoding since start: pictures decoded, time spent decoding them
    // and time spent presenting them to the display (which includes the conversion the display
    // does ahead on that thread), in microseconds. Any thread.
    struct Stats
    {
        uint64_t decoded = 0;
        uint64_t decodeUs = 0;
        uint64_t presentUs = 0;
    };
    Stats stats() const;

private:
    int m_id;
    std::unique_ptr<swplay::PlayerPipeline> m_pipeline;
};
