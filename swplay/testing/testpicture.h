#pragma once

struct AVFrame;

namespace swtesting {

class TestPattern;

// A libavcodec picture (YUV 4:2:0) with a copy of a test pattern, shaped like the decoder's output:
// what tests and benchmarks hand to a display's presentPicture(). Owns its frame.
class TestPicture
{
public:
    explicit TestPicture(const TestPattern& pattern);
    ~TestPicture();
    TestPicture(const TestPicture&) = delete;
    TestPicture& operator=(const TestPicture&) = delete;

    // Null when the frame could not be allocated.
    const AVFrame* frame() const { return m_frame; }

private:
    AVFrame* m_frame = nullptr;
};

} // namespace swtesting
