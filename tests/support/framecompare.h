#pragma once

#include <QColor>
#include <QImage>

// Pixel checks on decoded video frames, tolerant of the colour shifts of video coding.
namespace framecompare {

// True when `c` is the simulated phone's touch marker (magenta) after video coding.
bool isTouchMarker(const QColor& c);

// Mean absolute difference per channel of two images of the same size, sampled on a 16-pixel grid;
// 255 when the sizes differ or the images are null.
double meanDifference(const QImage& a, const QImage& b);

} // namespace framecompare
