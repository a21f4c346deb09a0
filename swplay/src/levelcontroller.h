#pragma once

#include "swplay/videolevel.h"
#include "swplay/wire/message.h"

#include <vector>

namespace swplay {

// Which stream to ask the device for: a fixed level, a chosen row of the video-level table, or
// automatic quality. The device's congestion controller drives the bit rate within the asked row's
// rate (its cap) and reports the rate it now aims at in its play info; automatic quality picks the
// picture size and frame rate that suit that rate. Rows grow worse with their index; automatic
// quality moves between row 1 and the last row, over rows of another size or frame rate only
// (a row that differs in its rate alone would only cost a key frame): down when the device's rate
// stays below kDownShare of the next such row's rate, up when it reaches kUpShare of the current
// row's rate (the link has room for more than this row carries). Pure logic; the caller serialises
// use.
class LevelController
{
public:
    // Samples in a row below the next row's rate before stepping down.
    static constexpr int kDownSamples = 2;
    // Samples in a row at the row's rate before stepping up.
    static constexpr int kUpSamples = 2;
    static constexpr double kDownShare = 0.9;
    static constexpr double kUpShare = 0.95;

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
    // One sample, about once a second: the bit rate in kbit/s the device's play info last reported
    // (0: none yet). Under automatic quality, returns the row it moves to (wanted() then gives its
    // stream); 0 when the stream stays as it is.
    int onSample(int deviceKbps);

private:
    // The first row after row whose size or frame rate differs from row's; 0 when none.
    int nextDistinctRow(int row) const;
    // The best row of the size and frame rate of the last row before row that differs; 0 when none.
    int previousDistinctRow(int row) const;
    bool sameShape(int a, int b) const;

    std::vector<VideoLevel> m_table;
    int m_row = 0;        // chosen row, 0: automatic
    bool m_fixed = false; // m_fixedLevel is in force
    swwire::StreamLevel m_fixedLevel;
    int m_autoRow = 0;
    int m_low = 0;
    int m_full = 0;
};

} // namespace swplay
