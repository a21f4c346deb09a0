#pragma once

#include "swplay/videodisplaywinbase.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

// A display as the client's view uses it (720 x 1280, 32-bit B,G,R,A), that counts published frames
// and can watch one pixel: armed with a point, the first frame published in the display buffer in
// which that pixel shows (or stops showing) the devices' touch marker ends the watch with the time
// it was published. onNewFrame() runs on the library's decoder thread; the rest on any thread.
class ProbeDisplay : public VideoDisplayWinBase
{
public:
    using Clock = std::chrono::steady_clock;

    ProbeDisplay();

    void arm(int x, int y, bool wantMarker);
    // The publication time of the frame that ended the watch, or nullopt after timeoutMs.
    std::optional<Clock::time_point> wait(int timeoutMs);
    int frames() const { return m_frames; }

    void onNewFrame() override;

private:
    bool showsMarker(int x, int y);

    std::atomic<int> m_frames{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    int m_x = 0;
    int m_y = 0;
    bool m_wantMarker = true;
    std::optional<Clock::time_point> m_hit;
};
