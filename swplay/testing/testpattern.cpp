/*
 * Draws synthetic pictures into a full-size luma plane and two chroma planes of half the width and
 * height. fillUi() builds a scrolling list from fillRect(), which clips and converts the colour,
 * while fillMotion() computes the samples directly. Both cover the whole picture and depend only
 * on size and frame number, so a given frame can be drawn again exactly. Width and height are
 * expected to be even.
 */
#include "testpattern.h"

#include <algorithm>
#include <cmath>

namespace swtesting {
namespace {

// BT.601 limited range in integers scaled by 256, where the added 128 rounds. White gives y = 16 +
// (56228 >> 8) = 235 and u = v = 128; black gives y = 16.
void toYuv(uint8_t r, uint8_t g, uint8_t b, uint8_t& y, uint8_t& u, uint8_t& v)
{
    y = static_cast<uint8_t>(std::clamp(16 + ((66 * r + 129 * g + 25 * b + 128) >> 8), 0, 255));
    u = static_cast<uint8_t>(std::clamp(128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8), 0, 255));
    v = static_cast<uint8_t>(std::clamp(128 + ((112 * r - 94 * g - 18 * b + 128) >> 8), 0, 255));
}

} // namespace

TestPattern::TestPattern(int width, int height)
    : m_width(width), m_height(height), m_y(static_cast<size_t>(width * height)),
      m_u(static_cast<size_t>(width * height / 4)), m_v(static_cast<size_t>(width * height / 4))
{
}

void TestPattern::fillRect(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t yy = 0;
    uint8_t uu = 0;
    uint8_t vv = 0;
    toYuv(r, g, b, yy, uu, vv);
    // Clips the edges, not the width: x = -10 with w = 30 leaves columns 0 to 19, and a rectangle
    // wholly outside becomes empty.
    const int x0 = std::clamp(x, 0, m_width);
    const int x1 = std::clamp(x + w, 0, m_width);
    const int y0 = std::clamp(y, 0, m_height);
    const int y1 = std::clamp(y + h, 0, m_height);
    for (int row = y0; row < y1; ++row) {
        std::fill(m_y.begin() + row * m_width + x0, m_y.begin() + row * m_width + x1, yy);
    }
    const int cw = m_width / 2;
    // Edges are halved and rounded down, so rows 4 to 7 map to chroma rows 2 and 3, while a
    // rectangle covering row 4 alone changes only luma.
    for (int row = y0 / 2; row < y1 / 2; ++row) {
        std::fill(m_u.begin() + row * cw + x0 / 2, m_u.begin() + row * cw + x1 / 2, uu);
        std::fill(m_v.begin() + row * cw + x0 / 2, m_v.begin() + row * cw + x1 / 2, vv);
    }
}

void TestPattern::fillSolid(uint8_t r, uint8_t g, uint8_t b)
{
    fillRect(0, 0, m_width, m_height, r, g, b);
}

void TestPattern::fillUi(int frame)
{
    const int bar = m_height / 20;
    fillSolid(245, 245, 245);
    fillRect(0, 0, m_width, bar, 30, 60, 120); // status bar
    const int rowHeight = m_height / 12;
    // Moves the list up 3 pixels a frame and wraps after one row: at height 1200 a row is 100, so
    // frame 40 scrolls by 120 % 100 = 20. The height must be at least 12, or this divides by zero.
    const int scroll = (frame * 3) % rowHeight;
    // Twelve rows span the height; the thirteenth fills the gap that scrolling opens at the
    // bottom.
    for (int i = 0; i < 13; ++i) {
        const int top = bar + i * rowHeight - scroll;
        fillRect(0, top + rowHeight - 2, m_width, 2, 210, 210, 210);                             // divider
        fillRect(m_width / 20, top + rowHeight / 4, rowHeight / 2, rowHeight / 2, 60, 140, 220); // icon
        for (int word = 0; word < 6; ++word) {                                                   // text
            const int wx = m_width / 5 + word * (m_width / 9);
            const int ww = m_width / 14 + ((i * 7 + word * 3) % 5) * 4;
            fillRect(wx, top + rowHeight / 3, ww, rowHeight / 6, 40, 40, 40);
            fillRect(wx, top + rowHeight * 3 / 5, ww / 2, rowHeight / 10, 120, 120, 120);
        }
    }
    if ((frame / 15) % 2 == 0) {
        fillRect(m_width / 3, m_height - bar * 2, 3, bar, 0, 0, 0); // cursor
    }
    fillRect(0, m_height - bar, m_width, bar, 20, 20, 20); // navigation bar
}

void TestPattern::fillMotion(int frame)
{
    const double t = frame * 0.15;
    // The sines are tabulated once per column, row and diagonal, so the pixel loop only adds three
    // lookups.
    std::vector<double> across(static_cast<size_t>(m_width));
    std::vector<double> down(static_cast<size_t>(m_height));
    std::vector<double> diagonal(static_cast<size_t>(m_width + m_height));
    for (int col = 0; col < m_width; ++col) {
        across[static_cast<size_t>(col)] = std::sin(col * 0.031 + t);
    }
    for (int row = 0; row < m_height; ++row) {
        down[static_cast<size_t>(row)] = std::sin(row * 0.023 - t * 1.3);
    }
    for (int k = 0; k < m_width + m_height; ++k) {
        diagonal[static_cast<size_t>(k)] = std::sin(k * 0.017 + t * 0.7);
    }
    for (int row = 0; row < m_height; ++row) {
        uint8_t* line = m_y.data() + row * m_width;
        for (int col = 0; col < m_width; ++col) {
            const double s = across[static_cast<size_t>(col)] + down[static_cast<size_t>(row)] +
                             diagonal[static_cast<size_t>(col + row)];
            // Unsigned arithmetic wraps around, which scrambles the high bits; five of them add 0
            // to 31. The waves alone span 38 to 218, so the sum can reach 249 and is clamped to
            // 235.
            const unsigned noise =
                static_cast<unsigned>(col * 1103515245u + row * 12345u + frame * 2654435761u);
            line[col] =
                static_cast<uint8_t>(std::clamp(128.0 + s * 30.0 + ((noise >> 24) & 31), 16.0, 235.0));
        }
    }
    const int cw = m_width / 2;
    const int ch = m_height / 2;
    for (int row = 0; row < ch; ++row) {
        // Chroma stays within 88 to 168, so it needs no clamp.
        const double v = 128 + 40 * std::cos(row * 0.04 - t);
        for (int col = 0; col < cw; ++col) {
            m_u[static_cast<size_t>(row * cw + col)] =
                static_cast<uint8_t>(128 + 40 * across[static_cast<size_t>(col)]);
            m_v[static_cast<size_t>(row * cw + col)] = static_cast<uint8_t>(v);
        }
    }
}

} // namespace swtesting
