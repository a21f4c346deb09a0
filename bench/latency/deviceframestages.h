#pragma once

#include <vector>

// What one touch costs the simulated phone before its frame leaves, measured in this process with
// the device's own parts: a virtual phone on its home screen, the render of the frame that shows a
// press (only what the phone's signals mark as changed is painted again, while the previous frame
// is held) and the encoding of that frame (the changed rows to YUV, then x264 at the interactive
// level, 720 x 1280). Each press is followed by its release (a tap on blank wallpaper), as in
// bench_latency.
// Needs a QGuiApplication (the phone's fonts). Used from the benchmark's main thread.
class DeviceFrameStages
{
public:
    struct Result
    {
        std::vector<double> renderMs;
        std::vector<double> encodeMs;
        std::vector<double> bytes;
    };

    // presses: how many press frames are measured (their release frames are encoded, not counted).
    static Result measure(int presses);
};
