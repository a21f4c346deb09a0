/*
 * Public face of the player: each call is forwarded to the PlayerPipeline it owns. Only start()
 * can report -1; the other int calls return 0.
 */
#include "swplay/swplayer.h"

#include "playerpipeline.h"

#include <atomic>

namespace {
// Atomic, so players created on different threads still get different ids, counting from 1.
std::atomic<int> g_nextPlayerId{1};
}

SWPlayer::SWPlayer() : m_id(g_nextPlayerId++), m_pipeline(std::make_unique<swplay::PlayerPipeline>(m_id)) {}

// Defined here because unique_ptr needs the complete PlayerPipeline type to delete it.
SWPlayer::~SWPlayer() = default;

int SWPlayer::setDataSource(std::shared_ptr<DataSource> source)
{
    m_pipeline->setSource(std::move(source));
    return 0;
}

int SWPlayer::setDisplay(VideoDisplay* display)
{
    m_pipeline->setDisplay(display);
    return 0;
}

int SWPlayer::start()
{
    return m_pipeline->start() ? 0 : -1;
}

std::shared_ptr<DataSource> SWPlayer::getDataSource() const
{
    return m_pipeline->source();
}

int SWPlayer::detachDataSource()
{
    m_pipeline->setSource(nullptr);
    return 0;
}

int SWPlayer::stop()
{
    m_pipeline->stop();
    return 0;
}

void SWPlayer::setSoundSink(swplay::SoundSink* sink)
{
    m_pipeline->setSoundSink(sink);
}

SWPlayer::Stats SWPlayer::stats() const
{
    // The counters are read one after another while decoding may go on, so they need not describe
    // the same frame.
    Stats stats;
    stats.decoded = m_pipeline->decodedFrames();
    stats.decodeUs = m_pipeline->decodeUs();
    stats.presentUs = m_pipeline->presentUs();
    return stats;
}
