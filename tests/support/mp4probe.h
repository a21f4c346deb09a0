#pragma once

#include <QSize>
#include <QString>

// What libavformat and libavcodec make of an MP4 file: its one video stream read back packet by
// packet and every packet decoded, as a player would.
struct Mp4Probe
{
    bool opened = false; // libavformat read the index and found an H.264 stream
    int packets = 0;     // pictures in the file
    int decoded = 0;     // pictures the decoder gave back
    int keyFrames = 0;
    QSize size;          // the stream's picture size
    double rotation = 0; // degrees of the display matrix (0 without one)
    double seconds = 0;  // duration
    QString error;

    static Mp4Probe read(const QString& path);
};
