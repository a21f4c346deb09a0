#include "sounddecoder.h"

#include "logger.h"

#include <opus.h>

namespace swplay {

SoundDecoder::~SoundDecoder()
{
    reset();
}

void SoundDecoder::reset()
{
    if (m_decoder != nullptr) {
        opus_decoder_destroy(m_decoder);
        m_decoder = nullptr;
    }
    m_sampleRate = 0;
    m_channels = 0;
}

bool SoundDecoder::setFormat(const swwire::SoundFormat& format)
{
    reset();
    if (format.codec != swwire::kSoundCodecOpus) {
        SWLOG_WARN("sound of codec %d is not played", int(format.codec));
        return false;
    }
    int error = OPUS_OK;
    m_decoder = opus_decoder_create(opus_int32(format.sampleRate), format.channels, &error);
    if (error != OPUS_OK || m_decoder == nullptr) {
        SWLOG_WARN("sound of %u Hz, %d channels is not played: %s", unsigned(format.sampleRate),
                   int(format.channels), opus_strerror(error));
        m_decoder = nullptr;
        return false;
    }
    m_sampleRate = int(format.sampleRate);
    m_channels = format.channels;
    return true;
}

int SoundDecoder::decode(const swwire::SoundPacket& packet, std::vector<int16_t>& pcm)
{
    if (m_decoder == nullptr) {
        return 0;
    }
    pcm.resize(size_t(kMaxFrames) * size_t(m_channels));
    const int frames =
        opus_decode(m_decoder, packet.data.data(), opus_int32(packet.data.size()), pcm.data(), kMaxFrames, 0);
    if (frames < 0) {
        SWLOG_WARN("sound packet %u does not decode: %s", unsigned(packet.sequence), opus_strerror(frames));
        return 0;
    }
    return frames;
}

} // namespace swplay
