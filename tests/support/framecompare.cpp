/*
 * Judges pictures by colour thresholds and averages instead of exact equality.
 */
#include "support/framecompare.h"

#include <QtGlobal>

namespace framecompare {

bool isTouchMarker(const QColor& c)
{
    return c.red() > 200 && c.green() < 90 && c.blue() > 200;
}

double meanDifference(const QImage& a, const QImage& b)
{
    // 255 is the largest possible mean, so images that cannot be compared count as entirely
    // different.
    if (a.size() != b.size() || a.isNull()) {
        return 255.0;
    }
    double sum = 0;
    int samples = 0;
    // A 40 by 40 image is sampled at 4, 20 and 36 in both directions: 9 pixels, 27 channel values.
    for (int y = 4; y < a.height(); y += 16) {
        for (int x = 4; x < a.width(); x += 16) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            sum += qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue());
            samples += 3;
        }
    }
    return sum / samples;
}

} // namespace framecompare
