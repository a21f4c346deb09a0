#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>

struct AVCodecContext;
struct AVCodecParserContext;
struct AVFormatContext;
struct AVStream;

// Writes received H.264 access units (Annex B) into one MP4 file as they are, without decoding or
// encoding: the file opens at the first key frame (its SPS and PPS become the track's parameters,
// the picture size is read from the SPS) and gets its index (moov) in finish() or the destructor.
// The rotation is stored in the track's display matrix. Used on one thread at a time.
class Mp4Writer
{
public:
    explicit Mp4Writer(const QString& path, int rotation);
    ~Mp4Writer(); // finishes the file

    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    // Adds one access unit. Until the first key frame nothing is written (false). Timestamps are
    // the device's microseconds; one that does not advance is moved just after the previous one.
    // False also after an error (error() tells).
    bool write(const uint8_t* data, size_t size, bool keyFrame, uint64_t timestampUs);
    // Writes the index and closes the file. True when a playable file with at least one picture is
    // on disk; a writer that never saw a key frame leaves no file. Idempotent.
    bool finish();

    // The SPS and PPS of a key frame, or empty when it carries none.
    static QByteArray parameterSets(const uint8_t* data, size_t size);

    QString path() const { return m_path; }
    int rotation() const { return m_rotation; }
    // Size of the pictures (from the first key frame's SPS), invalid before it.
    QSize pictureSize() const { return m_size; }
    QByteArray parameters() const { return m_parameters; }
    int framesWritten() const { return m_frames; }
    QString error() const { return m_error; }

private:
    bool open(const uint8_t* data, size_t size);
    void fail(const QString& what, int code);
    void release();

    const QString m_path;
    const int m_rotation;
    AVFormatContext* m_format = nullptr;
    AVStream* m_stream = nullptr;
    QSize m_size;
    QByteArray m_parameters;
    int64_t m_firstUs = -1;
    int64_t m_lastPts = -1;
    int m_frames = 0;
    bool m_finished = false;
    QString m_error;
};
