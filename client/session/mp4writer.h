#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>

struct AVCodecContext;
struct AVCodecParserContext;
struct AVFormatContext;
struct AVPacket;
struct AVStream;
struct OpusEncoder;

// Writes received H.264 access units (Annex B) into one MP4 file as they are, without decoding or
// encoding, and beside them, when asked for, the device's Opus sound packets as they are: the file
// opens at the first key frame (its SPS and PPS become the track's parameters, the picture size is
// read from the SPS) and gets its index (moov) in finish() or the destructor. An odd rotation (a
// landscape screen, drawn a quarter turn clockwise into the portrait picture) is stored in the
// track's display matrix as the quarter turn anticlockwise that shows the screen upright.
//
// Times are microseconds on the recording's clock; the file starts at the first key frame's. Each
// picture lasts until the next one, the last one until the end given to finish(). The sound track
// is continuous from the start to the end: gaps between received packets (the device sends sound
// only while it sounds) are filled with silent packets. Used on one thread at a time.
class Mp4Writer
{
public:
    // The device's sound as the track gets it.
    struct Sound
    {
        int sampleRate = 48000;
        int channels = 1;     // 1 or 2
        int packetUs = 10000; // duration of one received packet
        bool operator==(const Sound& o) const
        {
            return sampleRate == o.sampleRate && channels == o.channels && packetUs == o.packetUs;
        }
        bool operator!=(const Sound& o) const { return !(*this == o); }
        // Whether an MP4 Opus track can carry it.
        bool isValid() const;
    };

    // sound: null for a file without a sound track.
    Mp4Writer(const QString& path, int rotation, const Sound* sound = nullptr);
    ~Mp4Writer(); // finishes the file at the last picture's time

    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    // Adds one access unit shown at timeUs. Until the first key frame nothing is written (false).
    // A time not later than the previous picture's is moved just after it. False also after an
    // error (error() tells).
    bool write(const uint8_t* data, size_t size, bool keyFrame, int64_t timeUs);
    // Adds one sound packet that sounds from timeUs. Dropped before the first picture, without a
    // sound track and after an error; a packet that would start before the end of the previous one
    // follows it.
    void writeSound(const uint8_t* data, size_t size, int64_t timeUs);
    // Writes the last picture with its duration up to endUs, the sound up to there and the index,
    // and closes the file. True when a playable file with at least one picture is on disk; a
    // writer that never saw a key frame leaves no file. Idempotent.
    bool finish(int64_t endUs);
    bool finish() { return finish(m_lastUs); }

    // The SPS and PPS of a key frame, or empty when it carries none.
    static QByteArray parameterSets(const uint8_t* data, size_t size);

    QString path() const { return m_path; }
    int rotation() const { return m_rotation; }
    bool hasSound() const { return m_wantSound; }
    Sound sound() const { return m_sound; }
    // Size of the pictures (from the first key frame's SPS), invalid before it.
    QSize pictureSize() const { return m_size; }
    QByteArray parameters() const { return m_parameters; }
    int framesWritten() const { return m_frames; }
    QString error() const { return m_error; }

private:
    bool open(const uint8_t* data, size_t size);
    bool addSoundStream();
    // Hands the held picture to the muxer with its duration up to untilUs.
    bool flushHeld(int64_t untilUs);
    // Silent packets until the sound track reaches untilUs.
    bool fillSilence(int64_t untilUs);
    bool writeSoundPacket(const uint8_t* data, size_t size, int64_t samples);
    bool mux(AVPacket* packet, const char* what);
    void fail(const QString& what, int code);
    void release();

    const QString m_path;
    const int m_rotation;
    const bool m_wantSound;
    const Sound m_sound;
    AVFormatContext* m_format = nullptr;
    AVStream* m_stream = nullptr;
    AVStream* m_soundStream = nullptr;
    AVPacket* m_held = nullptr; // the last picture, waiting for its duration
    OpusEncoder* m_silenceEncoder = nullptr;
    QByteArray m_silence; // one silent packet of kSilenceSamples
    QSize m_size;
    QByteArray m_parameters;
    int64_t m_firstUs = -1;
    int64_t m_lastUs = 0;   // the held picture's time
    int64_t m_soundEnd = 0; // samples of sound written
    int m_frames = 0;
    bool m_finished = false;
    QString m_error;
};
