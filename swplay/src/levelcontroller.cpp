#include "levelcontroller.h"

#include <cstddef>

namespace swplay {

void LevelController::setTable(const std::vector<VideoLevel>& table)
{
    m_table = table;
    reset();
}

void LevelController::reset()
{
    m_row = m_table.size() >= 2 ? 1 : 0;
    m_above = 0;
    m_below = 0;
}

int LevelController::onSample(int delayMs)
{
    if (m_row == 0) {
        return 0;
    }
    const VideoLevel& level = m_table[static_cast<std::size_t>(m_row)];
    const int down = level.downDelayMs > 0 ? level.downDelayMs : 100;
    const int up = level.upDelayMs > 0 ? level.upDelayMs : 50;
    m_above = delayMs > down ? m_above + 1 : 0;
    m_below = delayMs < up ? m_below + 1 : 0;
    const int last = static_cast<int>(m_table.size()) - 1;
    if (m_above >= kDownSamples && m_row < last) {
        ++m_row;
    } else if (m_below >= kUpSamples && m_row > 1) {
        --m_row;
    } else {
        return 0;
    }
    m_above = 0;
    m_below = 0;
    return m_row;
}

} // namespace swplay
