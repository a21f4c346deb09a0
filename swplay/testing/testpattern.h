#pragma once

#include <cstdint>
#include <vector>

namespace swtesting {

// A YUV 4:2:0 picture (BT.601 limited range) filled with synthetic content for tests and
// benchmarks. Owns its planes.
class TestPattern
{
public:
    TestPattern(int width, int height);

    // One colour everywhere.
    void fillSolid(uint8_t r, uint8_t g, uint8_t b);
    // One colour in a rectangle, clipped to the picture (chroma in whole 2 x 2 blocks).
    void fillRect(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b);
    // Phone-UI-like content: flat bars and list rows, text-like detail, a list that scrolls a few
    // pixels per frame and a blinking cursor. frame selects the moment.
    void fillUi(int frame);
    // Motion-heavy content: full-screen moving texture and gradients (a game or video).
    void fillMotion(int frame);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const uint8_t* y() const { return m_y.data(); }
    const uint8_t* u() const { return m_u.data(); }
    const uint8_t* v() const { return m_v.data(); }

private:
    int m_width;
    int m_height;
    std::vector<uint8_t> m_y;
    std::vector<uint8_t> m_u;
    std::vector<uint8_t> m_v;
};

} // namespace swtesting
