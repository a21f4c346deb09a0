/*
 * Paints full-screen motion for a simulated phone: paint() picks the game or the video picture,
 * and the chosen painter derives positions, angles and colours from the tick alone. The fine
 * detail comes from two large textures, built on first use from fixed random seeds and read-only
 * afterwards. As nothing is remembered between frames, a tick gives the same picture whenever it
 * is painted.
 */
#include "devices/busyscene.h"

#include "devices/phonelayout.h"

#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

namespace {
constexpr int kWidth = PhoneLayout::kPortraitWidth;
constexpr int kHeight = PhoneLayout::kPortraitHeight;
constexpr int kTile = 48;
constexpr double kPi = 3.14159265358979323846;

// Coloured tiles with a grain of their own, twice the screen each way so that a scroll wraps.
QImage makeTiles()
{
    QImage image(2 * kWidth, 2 * kHeight, QImage::Format_RGB32);
    QRandomGenerator random(24);
    for (int ty = 0; ty < image.height(); ty += kTile) {
        for (int tx = 0; tx < image.width(); tx += kTile) {
            const QRgb base = qRgb(int(random.bounded(40, 220)), int(random.bounded(60, 200)),
                                   int(random.bounded(30, 160)));
            // Cut at the image edge: 2560 rows are 53 tiles of 48 and a rest of 16, so the bottom
            // row of tiles is only 16 pixels high.
            for (int y = ty; y < qMin(ty + kTile, image.height()); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = tx; x < qMin(tx + kTile, image.width()); ++x) {
                    // The upper end is exclusive, giving -28 to 28. One grain serves all three
                    // channels, so it changes a pixel's brightness far more than its hue.
                    const int grain = int(random.bounded(-28, 29));
                    line[x] = qRgb(qBound(0, qRed(base) + grain, 255), qBound(0, qGreen(base) + grain, 255),
                                   qBound(0, qBlue(base) + grain, 255));
                }
            }
        }
    }
    return image;
}

// Smoothed colour noise: fine detail that does not repeat, as film grain and foliage give.
QImage makeNoise()
{
    // The side of 2000 covers the screen in each pose of paintVideo(). With a pan of 120 both ways
    // and a turn of 12 degrees, a screen corner lies at most about 844 pixels from the texture's
    // centre along either axis, and 1000 are there.
    QImage image(kWidth + kHeight, kWidth + kHeight, QImage::Format_RGB32);
    QRandomGenerator random(70);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* above = y > 0 ? reinterpret_cast<const QRgb*>(image.constScanLine(y - 1)) : nullptr;
        for (int x = 0; x < image.width(); ++x) {
            int r = int(random.bounded(256));
            int g = int(random.bounded(256));
            int b = int(random.bounded(256));
            // Averaged with the left neighbour, then with the one above, so the weights are a
            // quarter new, a quarter left and half above: 200 new, 100 left and 50 above give 150,
            // then 100.
            if (x > 0) {
                r = (r + qRed(line[x - 1])) / 2;
                g = (g + qGreen(line[x - 1])) / 2;
                b = (b + qBlue(line[x - 1])) / 2;
            }
            if (above) {
                r = (r + qRed(above[x])) / 2;
                g = (g + qGreen(above[x])) / 2;
                b = (b + qBlue(above[x])) / 2;
            }
            line[x] = qRgb(r, g, b);
        }
    }
    // Blue stays below 180, here and in the tiles, so that no pixel passes for a touch marker.
    for (int y = 0; y < image.height(); ++y) {
        // Needs a pass of its own: scaled inside the loop above, blue would feed its lowered
        // values back into the averages and fade further with each pixel.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x]) * 180 / 255);
    }
    return image;
}

// A local static is initialised once even when several threads arrive together; the others wait
// for it.
const QImage& tiles()
{
    static const QImage image = makeTiles();
    return image;
}

const QImage& noise()
{
    static const QImage image = makeNoise();
    return image;
}
} // namespace

void BusyScene::paint(QPainter& painter, PhoneState::Content content, int tick)
{
    // Both painters change pen, font, hints or transform, which restore() undoes for the caller.
    // Any other content paints nothing.
    painter.save();
    painter.setClipRect(QRect(0, 0, kWidth, kHeight), Qt::IntersectClip);
    if (content == PhoneState::Content::Game)
        paintGame(painter, tick);
    else if (content == PhoneState::Content::Video)
        paintVideo(painter, tick);
    painter.restore();
}

void BusyScene::paintGame(QPainter& painter, int tick)
{
    // The world scrolls 5 pixels right and 7 down a frame, wrapping over the texture's first half.
    const int dx = (tick * 5) % kWidth;
    // dx stays below 720 and dy below 1280, so the source rectangle fits the 1440 x 2560 texture.
    // Tick 200 gives 1000 % 720 = 280 and 1400 % 1280 = 120.
    const int dy = (tick * 7) % kHeight;
    painter.drawImage(QPoint(0, 0), tiles(), QRect(dx, dy, kWidth, kHeight));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 3));
    for (int i = 0; i < 12; ++i) {
        // The index shifts the phase and scales both speeds, so each sprite follows a path of its
        // own. Centres stay within 60..660 across and 80..1200 down, which keeps a radius of up to
        // 46 on the screen.
        const double phase = tick * 0.05 + i * 0.9;
        const QPointF centre(kWidth / 2 + std::sin(phase * (1.0 + i * 0.13)) * (kWidth / 2 - 60),
                             kHeight / 2 + std::cos(phase * (0.7 + i * 0.11)) * (kHeight / 2 - 80));
        painter.setBrush(QColor::fromHsv((i * 29 + tick * 3) % 200, 220, 240)); // no purples
        painter.drawEllipse(centre, 36 + 10 * std::sin(phase * 2), 36 + 10 * std::cos(phase * 2));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(0, 60, kWidth, 56), QColor(0, 0, 0, 150));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(36);
    font.setBold(true);
    painter.setFont(font);
    // Padded with zeros to eight digits: tick 123 shows 00001230.
    painter.drawText(QRect(24, 60, kWidth - 48, 56), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("SCORE %1").arg(tick * 10, 8, 10, QLatin1Char('0')));
}

void BusyScene::paintVideo(QPainter& painter, int tick)
{
    // A slow turn and a pan over the noise, with the colour washing through.
    const QImage& texture = noise();
    // Swings 12 degrees either way in 600 ticks, ten seconds at kFps.
    const double angle = std::sin(tick * 2.0 * kPi / 600.0) * 12.0;
    const QPointF pan(std::sin(tick * 0.021) * 120.0, std::cos(tick * 0.017) * 120.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The order makes the texture turn about its own centre: it is drawn centred on the origin,
    // rotated there, then moved to the panned middle of the screen.
    painter.translate(kWidth / 2.0 + pan.x(), kHeight / 2.0 + pan.y());
    painter.rotate(angle);
    painter.drawImage(QPointF(-texture.width() / 2.0, -texture.height() / 2.0), texture);
    // The washes are placed in screen coordinates, so the turn and the pan must be gone first.
    painter.resetTransform();
    for (int i = 0; i < 3; ++i) {
        // 2.1 is about a third of a full turn in radians, which spreads the three washes evenly
        // round their path.
        const double phase = tick * 0.03 + i * 2.1;
        QRadialGradient wash(
            QPointF(kWidth * (0.5 + 0.4 * std::sin(phase)), kHeight * (0.5 + 0.4 * std::cos(phase))),
            kWidth * 0.8);
        wash.setColorAt(0, QColor::fromHsv((tick * 2 + i * 70) % 200, 255, 255, 110));
        wash.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(QRect(0, 0, kWidth, kHeight), wash);
    }
}
