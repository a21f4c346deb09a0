#pragma once

// One row of a video-level table: eleven ints, aggregate-initialisable in column order
// ({2, 720, 1280, 25, 15, 6144, 100, 0, 0, 100, 50}).
struct VideoLevel
{
    int encoder;     // column 0: 2 = H.264 (the only one supported)
    int width;       // column 1: stream width in device pixels (portrait)
    int height;      // column 2: stream height in device pixels (portrait)
    int fps;         // column 3: frames per second
    int keyInterval; // column 4: passed on, not used
    int bitrateKbps; // column 5: target bit rate in kbit/s
    int quality;     // column 6: passed on, not used
    int reserved7;   // column 7: passed on, not used
    int reserved8;   // column 8: passed on, not used
    int downDelayMs; // column 9: automatic level: step down while the delay stays above this (0: 100)
    int upDelayMs;   // column 10: automatic level: step up while the delay stays below this (0: 50)
};
