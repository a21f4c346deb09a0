#pragma once

#include "swplay/videolevel.h"
#include "swplay/wire/message.h"

#include <vector>

namespace swplay {

// Which stream to ask the device for: a fixed level, a chosen row of the video-level table, or
// automatic quality, which picks a row from link samples. A sample is the worse of the ping round
// trip and how late video frames arrive compared with the earliest frame of the connection
// (frames queueing up mean the link cannot carry the bit rate). Rows grow worse with their index;
// automatic quality moves between row 1 and the last row. Pure logic; the caller serialises use.
class LevelController
{
public:
    // Samples in a row above the row's down threshold before stepping down.
    static constexpr int kDownSamples = 2;
    // Samples in a row below the row's up threshold before stepping up.
    static constexpr int kUpSamples = 8;

    // A new table; automatic quality starts again at row 1, a chosen row outside it falls back to
    // automatic quality.
    void setTable(const std::vector<VideoLevel>& table);
    int rowCount() const { return static_cast<int>(m_table.size()); }
    // 0: automatic quality, starting at row 1; 1..rowCount()-1: that row. False (nothing changes)
    // for a row outside the table.
    bool selectRow(int row);
    // A fixed stream; ends automatic quality until the next selectRow().
    void selectFixed(const swwire::StreamLevel& level);

    // The stream to ask for; all zero (the device's default) when nothing usable is chosen.
    swwire::StreamLevel wanted() const;
    // The row automatic quality is at, 0 while it is not in force or the table has fewer than two
    // rows.
    int automaticRow() const;
    // One link sample, about once a second: the ping round trip and the frames' worst lateness in
    // ms. Under automatic quality, returns the row it moves to (wanted() then gives its stream);
    // 0 when the stream stays as it is.
    int onSample(int roundTripMs, int lagMs);

private:
    std::vector<VideoLevel> m_table;
    int m_row = 0;        // chosen row, 0: automatic
    bool m_fixed = false; // m_fixedLevel is in force
    swwire::StreamLevel m_fixedLevel;
    int m_autoRow = 0;
    int m_above = 0;
    int m_below = 0;
};

} // namespace swplay
