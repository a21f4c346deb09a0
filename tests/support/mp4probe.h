#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <vector>

// What libavformat and libavcodec make of an MP4 file: its video stream read back packet by packet
// and every packet decoded, as a player would, and its sound track, if any, decoded too.
struct Mp4Probe
{
    bool opened = false; // libavformat read the index and found an H.264 stream
    int packets = 0;     // pictures in the file
    int decoded = 0;     // pictures the decoder gave back
    int keyFrames = 0;
    QSize size;                   // the stream's picture size
    double rotation = 0;          // degrees of the display matrix (libavutil's angle; 0 without one)
    double seconds = 0;           // duration of the file
    double videoSeconds = 0;      // duration of the video track
    QVector<double> pictureTimes; // presentation time of each picture, seconds, in file order

    bool hasSound = false; // an Opus track
    int soundPackets = 0;
    double soundSeconds = 0;    // duration of the sound track
    double soundStart = 0;      // presentation time of its first sample, seconds
    int soundRate = 0;          // of the decoded samples
    std::vector<int16_t> sound; // decoded, the first channel
    QString error;

    // Sees each decoded picture turned as the track's display matrix says (as a player shows it),
    // with its presentation time in seconds.
    using PictureCheck = std::function<void(const QImage& shown, double seconds)>;

    static Mp4Probe read(const QString& path, const PictureCheck& check = PictureCheck());
};
