#pragma once

#include "decodepool.h"
#include "h264decoder.h"
#include "packetqueue.h"
#include "sounddecoder.h"
#include "swplay/streamsink.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class DataSource;
class VideoDisplay;

namespace swplay {

// The inside of an SWPlayer: takes the attached source's packets (network thread), decodes them and
// presents each picture to the display (which converts it when read): a tile stream on the
// process's shared DecodePool, any other on a decoder thread of its own, so that its latency is
// not shared.
// Lock order: m_sourceMutex and m_displayMutex are never held together and never held while
// calling into a source's attach/detach.
class SoundSink;

class PlayerPipeline : public StreamSink, private DecodeJob
{
public:
    explicit PlayerPipeline(int playerId);
    ~PlayerPipeline() override;

    // Any thread.
    void setSource(std::shared_ptr<DataSource> source);
    std::shared_ptr<DataSource> source() const;
    void setDisplay(VideoDisplay* display);
    void setSoundSink(SoundSink* sink);
    bool start();
    // Detaches the source, ends the decoder thread and forgets the display.
    void stop();

    // Network thread of the attached source.
    bool onVideoPacket(const uint8_t* data, size_t size, bool keyFrame, uint64_t timestampUs) override;
    void onRotation(int rotation) override;
    void onStreamRestart() override;
    void onStreamPaused() override;
    // Sound is decoded right here, on the network thread: an Opus frame costs microseconds.
    void onSoundFormat(int codec, int sampleRate, int channels) override;
    void onSoundPacket(const uint8_t* data, size_t size, uint64_t timestampUs) override;

    // Whether the running stream is decoded on the shared pool (decided by start()).
    bool pooled() const { return m_pooled; }
    // Frames decoded and frames that needed a key frame (for statistics and tests).
    uint64_t decodedFrames() const { return m_decoded; }
    uint64_t decodeErrors() const { return m_errors; }
    // Microseconds spent decoding and presenting pictures, in total.
    uint64_t decodeUs() const { return m_decodeUs; }
    uint64_t presentUs() const { return m_presentUs; }

private:
    // The own decoder thread's loop.
    void run();
    // DecodeJob, on a pool thread.
    bool decodeSome() override;
    // Decoder thread or pool thread: one item of the queue.
    void process(const PacketQueue::Item& item);
    void requestKeyFrame();
    // Network thread: packets wait; a pooled stream is scheduled.
    void queued();

    const int m_playerId;
    mutable std::mutex m_sourceMutex;
    std::shared_ptr<DataSource> m_source;

    std::mutex m_displayMutex; // held by the decoder thread while it uses the display
    VideoDisplay* m_display = nullptr;

    std::mutex m_soundMutex; // held while decoding sound and calling the sound sink
    SoundSink* m_soundSink = nullptr;
    SoundDecoder m_soundDecoder;
    std::vector<int16_t> m_soundPcm;

    PacketQueue m_queue;
    std::mutex m_threadMutex; // guards starting and stopping
    std::thread m_thread;
    std::atomic<bool> m_pooled{false};

    // Decoder thread (or the pool thread running the job) only.
    H264Decoder m_decoder;
    PacketQueue::Item m_item;
    std::atomic<uint64_t> m_decoded{0};
    std::atomic<uint64_t> m_errors{0};
    std::atomic<uint64_t> m_decodeUs{0};
    std::atomic<uint64_t> m_presentUs{0};
};

} // namespace swplay
