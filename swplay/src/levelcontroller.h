#pragma once

#include "swplay/videolevel.h"

#include <vector>

namespace swplay {

// Automatic quality: picks a row of the video-level table from delay samples. A sample is the
// worse of the ping round trip and how late video frames arrive compared with the earliest
// frame of the connection (frames queueing up mean the link cannot carry the bit rate).
// Rows grow worse with their index; row 0 is never chosen. Pure logic, used by one thread.
class LevelController
{
public:
    // Samples in a row above the row's down threshold before stepping down.
    static constexpr int kDownSamples = 2;
    // Samples in a row below the row's up threshold before stepping up.
    static constexpr int kUpSamples = 8;

    void setTable(const std::vector<VideoLevel>& table);
    // Starts automatic quality at row 1 (when the table has one).
    void reset();
    // One delay sample (milliseconds, about one a second). Returns the row to switch to, or 0 to
    // stay on the current one.
    int onSample(int delayMs);
    // The current row, 0 when the table has fewer than two rows.
    int row() const { return m_row; }

private:
    std::vector<VideoLevel> m_table;
    int m_row = 0;
    int m_above = 0;
    int m_below = 0;
};

} // namespace swplay
