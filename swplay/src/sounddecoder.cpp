/*
 * Wraps one libopus decoder whose life follows the stream format. setFormat() discards the old
 * decoder before trying the new format, so after a failure m_decoder is null and decode() yields 0
 * until a later format succeeds. Bad packets are logged and also yield 0, leaving the decoder in
 * place.
 */
#include "sounddecoder.h"

#include "logger.h"
#include "swplay/wire/message.h"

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

bool SoundDecoder::setFormat(int codec, int sampleRate, int channels)
{
    reset();
    if (codec != swwire::kSoundCodecOpus) {
        SWLOG_WARN("sound of codec %d is not played", codec);
        return false;
    }
    int error = OPUS_OK;
    m_decoder = opus_decoder_create(opus_int32(sampleRate), channels, &error);
    if (error != OPUS_OK || m_decoder == nullptr) {
        SWLOG_WARN("sound of %d Hz, %d channels is not played: %s", sampleRate, channels,
                   opus_strerror(error));
        m_decoder = nullptr;
        return false;
    }
    m_sampleRate = sampleRate;
    m_channels = channels;
    return true;
}

int SoundDecoder::decode(const uint8_t* data, size_t size, std::vector<int16_t>& pcm)
{
    if (m_decoder == nullptr) {
        return 0;
    }
    // Sized for the longest packet, as opus_decode() must know the room per channel: stereo takes
    // 5760 * 2 = 11520 samples. The vector is not shrunk afterwards, so only the first frames *
    // channels values belong to this packet.
    pcm.resize(size_t(kMaxFrames) * size_t(m_channels));
    const int frames = opus_decode(m_decoder, data, opus_int32(size), pcm.data(), kMaxFrames, 0);
    if (frames < 0) {
        SWLOG_WARN("a sound packet of %d bytes does not decode: %s", int(size), opus_strerror(frames));
        return 0;
    }
    return frames;
}

} // namespace swplay
