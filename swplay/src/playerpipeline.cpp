#include "playerpipeline.h"

#include "logger.h"
#include "swplay/datasource.h"
#include "swplay/soundsink.h"
#include "swplay/videodisplay.h"
#include "swplay/wire/message.h"

#include <chrono>

namespace swplay {

PlayerPipeline::PlayerPipeline(int playerId) : m_playerId(playerId) {}

// Destroying a std::thread that is still joinable ends the process, so the decoder thread has to
// be joined before the members go.
PlayerPipeline::~PlayerPipeline()
{
    stop();
}

void PlayerPipeline::setSource(std::shared_ptr<DataSource> source)
{
    std::shared_ptr<DataSource> old;
    {
        std::lock_guard<std::mutex> lock(m_sourceMutex);
        if (source == m_source) {
            return;
        }
        old = m_source;
    }
    // The old source is detached before the new one gets this sink, and both calls run unlocked,
    // so a source that calls back into requestKeyFrame() or source() meanwhile cannot deadlock on
    // m_sourceMutex.
    if (old) {
        old->detach();
    }
    if (source) {
        source->attach(this);
    }
    {
        std::lock_guard<std::mutex> lock(m_sourceMutex);
        m_source.swap(source);
    }
    // Drops packets of the old source and makes run() flush the decoder, so the new stream is not
    // decoded against old reference pictures.
    m_queue.pushRestart();
    // The previous source (now in source) is released here, outside every lock.
}

std::shared_ptr<DataSource> PlayerPipeline::source() const
{
    std::lock_guard<std::mutex> lock(m_sourceMutex);
    return m_source;
}

void PlayerPipeline::setDisplay(VideoDisplay* display)
{
    std::lock_guard<std::mutex> lock(m_displayMutex);
    m_display = display;
}

void PlayerPipeline::setSoundSink(SoundSink* sink)
{
    std::lock_guard<std::mutex> lock(m_soundMutex);
    m_soundSink = sink;
}

void PlayerPipeline::onSoundFormat(int codec, int sampleRate, int channels)
{
    std::lock_guard<std::mutex> lock(m_soundMutex);
    if (m_soundDecoder.setFormat(codec, sampleRate, channels) && m_soundSink != nullptr) {
        m_soundSink->onSoundFormat(sampleRate, channels);
    }
}

void PlayerPipeline::onSoundPacket(const uint8_t* data, size_t size, uint64_t timestampUs)
{
    std::lock_guard<std::mutex> lock(m_soundMutex);
    // Without a sink the packet is skipped before decoding, so no time is spent on samples nobody
    // takes.
    if (m_soundSink == nullptr) {
        return;
    }
    const int frames = m_soundDecoder.decode(data, size, m_soundPcm);
    if (frames > 0) {
        m_soundSink->onSoundSamples(m_soundPcm.data(), frames, timestampUs);
    }
}

bool PlayerPipeline::start()
{
    std::shared_ptr<DataSource> src = source();
    if (!src) {
        SWLOG_WARN("player %d: start without a data source", m_playerId);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        if (!m_thread.joinable() && !m_pooled) {
            m_queue.reopen();
            if (src->isTileStream()) {
                m_pooled = true;
                DecodePool::shared().enable(this);
                DecodePool::shared().schedule(this);
            } else {
                m_thread = std::thread([this] { run(); });
            }
        }
    }
    return src->startStreaming() == 0;
}

void PlayerPipeline::stop()
{
    setSource(nullptr);
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        m_queue.close();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_pooled) {
            DecodePool::shared().disable(this);
            m_pooled = false;
        }
    }
    setDisplay(nullptr);
}

bool PlayerPipeline::onVideoPacket(const uint8_t* data, size_t size, bool keyFrame, uint64_t timestampUs)
{
    const bool taken = m_queue.push(data, size, keyFrame, timestampUs);
    queued();
    return taken;
}

void PlayerPipeline::queued()
{
    if (m_pooled) {
        DecodePool::shared().schedule(this);
    }
}

void PlayerPipeline::onRotation(int rotation)
{
    std::lock_guard<std::mutex> lock(m_displayMutex);
    if (m_display != nullptr) {
        m_display->onScreenRotation(rotation);
    }
}

void PlayerPipeline::onStreamRestart()
{
    m_queue.pushRestart();
    queued();
}

void PlayerPipeline::onStreamPaused()
{
    m_queue.pushRelease();
    queued();
}

void PlayerPipeline::requestKeyFrame()
{
    std::lock_guard<std::mutex> lock(m_sourceMutex);
    if (m_source) {
        m_source->requestKeyFrame(int(swwire::KeyFrameReason::DecoderError));
    }
}

void PlayerPipeline::run()
{
    SWLOG_INFO("player %d: decoder thread started", m_playerId);
    while (m_queue.pop(m_item)) {
        process(m_item);
    }
    SWLOG_INFO("player %d: decoder thread stopped", m_playerId);
}

bool PlayerPipeline::decodeSome()
{
    // A few packets per turn: a stream that falls behind drops its backlog (PacketQueue) rather
    // than holding a pool thread from the others.
    constexpr int kPacketsPerTurn = 4;
    for (int i = 0; i < kPacketsPerTurn; ++i) {
        if (!m_queue.tryPop(m_item)) {
            return false;
        }
        process(m_item);
    }
    return true;
}

void PlayerPipeline::process(const PacketQueue::Item& item)
{
    if (item.kind == PacketQueue::Item::Kind::Restart) {
        m_decoder.flush();
        return;
    }
    if (item.kind == PacketQueue::Item::Kind::Release) {
        m_decoder.release();
        return;
    }
    const auto decodeStart = std::chrono::steady_clock::now();
    const H264Decoder::Result r = m_decoder.decode(item.data.data(), item.data.size());
    const auto decodeEnd = std::chrono::steady_clock::now();
    m_decodeUs +=
        uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(decodeEnd - decodeStart).count());
    if (r == H264Decoder::Result::Error || (r == H264Decoder::Result::Frame && m_decoder.damaged())) {
        ++m_errors;
        SWLOG_DEBUG("player %d: damaged video packet of %d bytes", m_playerId, int(item.data.size()));
        requestKeyFrame();
    }
    if (r != H264Decoder::Result::Frame) {
        return;
    }
    ++m_decoded;
    std::lock_guard<std::mutex> lock(m_displayMutex);
    if (m_display != nullptr) {
        const auto presentStart = std::chrono::steady_clock::now();
        m_display->presentPicture(m_decoder.frame());
        m_presentUs += uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - presentStart)
                                    .count());
    }
}

} // namespace swplay
