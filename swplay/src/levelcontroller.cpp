/*
 * Resolves one current stream from three sources in a fixed precedence: a fixed stream, then a
 * chosen row, then the automatic row. The setters only change state, and wanted() works out the
 * stream on each call. onSample() moves the automatic row alone, so a caller reads wanted() again
 * after a non-zero result.
 */
#include "levelcontroller.h"

#include <algorithm>
#include <cstddef>

namespace swplay {
namespace {

swwire::StreamLevel toStreamLevel(const VideoLevel& v)
{
    swwire::StreamLevel level;
    level.width = static_cast<uint16_t>(std::clamp(v.width, 0, 65535));
    level.height = static_cast<uint16_t>(std::clamp(v.height, 0, 65535));
    level.bitrateKbps = static_cast<uint32_t>(std::max(v.bitrateKbps, 0));
    level.fps = static_cast<uint16_t>(std::clamp(v.fps, 0, 65535));
    return level;
}

} // namespace

void LevelController::setTable(const std::vector<VideoLevel>& table)
{
    m_table = table;
    if (m_row >= rowCount()) {
        m_row = 0;
    }
    m_autoRow = rowCount() >= 2 ? 1 : 0;
    m_above = 0;
    m_below = 0;
}

bool LevelController::selectRow(int row)
{
    // Row 0 passes even with an empty table, since it names automatic quality and not a table
    // entry.
    if (row < 0 || (row > 0 && row >= rowCount())) {
        return false;
    }
    m_fixed = false;
    m_row = row;
    if (row == 0) {
        m_autoRow = rowCount() >= 2 ? 1 : 0;
        m_above = 0;
        m_below = 0;
    }
    return true;
}

void LevelController::selectFixed(const swwire::StreamLevel& level)
{
    m_fixed = true;
    m_fixedLevel = level;
}

swwire::StreamLevel LevelController::wanted() const
{
    if (m_fixed) {
        return m_fixedLevel;
    }
    const int row = m_row > 0 ? m_row : m_autoRow;
    if (row > 0 && row < rowCount()) {
        return toStreamLevel(m_table[static_cast<size_t>(row)]);
    }
    return swwire::StreamLevel{};
}

int LevelController::automaticRow() const
{
    return m_fixed || m_row != 0 ? 0 : m_autoRow;
}

int LevelController::onSample(int roundTripMs, int lagMs)
{
    if (automaticRow() == 0) {
        return 0;
    }
    const int delayMs = std::max(roundTripMs, lagMs);
    // The index is valid here: automaticRow() is non-zero only with at least two rows.
    const VideoLevel& level = m_table[static_cast<size_t>(m_autoRow)];
    const int down = level.downDelayMs > 0 ? level.downDelayMs : 100;
    const int up = level.upDelayMs > 0 ? level.upDelayMs : 50;
    // One sample at or under the limit restarts the count: with a limit of 100, delays 120, 100,
    // 120 do not step down, but 120, 130 do.
    m_above = delayMs > down ? m_above + 1 : 0;
    m_below = delayMs < up ? m_below + 1 : 0;
    const int last = rowCount() - 1;
    if (m_above >= kDownSamples && m_autoRow < last) {
        ++m_autoRow;
    } else if (m_below >= kUpSamples && m_autoRow > 1) {
        --m_autoRow;
    } else {
        return 0;
    }
    // Both counts restart, so the new row is judged only by samples taken under it.
    m_above = 0;
    m_below = 0;
    return m_autoRow;
}

} // namespace swplay
