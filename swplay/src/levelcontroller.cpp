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
    m_low = 0;
    m_full = 0;
}

bool LevelController::selectRow(int row)
{
    if (row < 0 || (row > 0 && row >= rowCount())) {
        return false;
    }
    m_fixed = false;
    m_row = row;
    if (row == 0) {
        m_autoRow = rowCount() >= 2 ? 1 : 0;
        m_low = 0;
        m_full = 0;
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

bool LevelController::sameShape(int a, int b) const
{
    const VideoLevel& x = m_table[static_cast<size_t>(a)];
    const VideoLevel& y = m_table[static_cast<size_t>(b)];
    return x.width == y.width && x.height == y.height && x.fps == y.fps;
}

int LevelController::nextDistinctRow(int row) const
{
    for (int r = row + 1; r < rowCount(); ++r) {
        if (!sameShape(r, row)) {
            return r;
        }
    }
    return 0;
}

int LevelController::previousDistinctRow(int row) const
{
    int found = 0;
    for (int r = row - 1; r >= 1; --r) {
        if (found == 0 && !sameShape(r, row)) {
            found = r;
        } else if (found != 0 && !sameShape(r, found)) {
            break;
        } else if (found != 0) {
            found = r;
        }
    }
    return found;
}

int LevelController::onSample(int deviceKbps)
{
    if (automaticRow() == 0 || deviceKbps <= 0) {
        return 0;
    }
    const int down = nextDistinctRow(m_autoRow);
    const int up = previousDistinctRow(m_autoRow);
    const double rate = m_table[static_cast<size_t>(m_autoRow)].bitrateKbps;
    const bool low = down > 0 && deviceKbps < kDownShare * m_table[static_cast<size_t>(down)].bitrateKbps;
    const bool full = up > 0 && deviceKbps >= kUpShare * rate;
    m_low = low ? m_low + 1 : 0;
    m_full = full ? m_full + 1 : 0;
    if (m_low >= kDownSamples) {
        m_autoRow = down;
    } else if (m_full >= kUpSamples) {
        m_autoRow = up;
    } else {
        return 0;
    }
    m_low = 0;
    m_full = 0;
    return m_autoRow;
}

} // namespace swplay
