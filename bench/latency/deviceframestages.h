#pragma once

#include <vector>

// What one touch costs the simulated phone before its frame leaves, measured in this process with
// the device's own parts: the render of the screen with the touch mark (only the mark's squares
// are painted again) and the encoding of that frame (the damaged rows to YUV, then x264 at the
// interactive level, 720 x 1280). Each press is followed by its release, as in bench_latency.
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
