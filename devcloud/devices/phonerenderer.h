#pragma once

#include "devices/phonestate.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>

class QPainter;

// Paints a PhoneState into the phone's frame buffer: always 720 x 1280 portrait, as the device's
// display is; in landscape the UI is drawn turned by a quarter turn clockwise, so that a viewer that
// turns the frame back by -90 degrees sees it upright. Needs a QGuiApplication (fonts). Used on the
// main thread; holds cached backgrounds only.
class PhoneRenderer
{
public:
    // Every pressed pointer is drawn last as a solid disc of this colour, centred on the pointer, over
    // whatever app is open (the phone's "show touches" option, always on). Benchmarks and tests look
    // for it under the pointer they pressed.
    static QColor touchMarkerColor() { return QColor(255, 0, 255); }
    static constexpr int kTouchMarkerRadius = 30;

    // Paints into a frame buffer of the pool that nobody else holds, in place, and returns it
    // (shared with the pool, which takes it again once every other holder let go). damage: where
    // this state's screen differs from the previous render's (the whole screen when unknown); only
    // that, and what the reused buffer missed since it was last painted (kept as rectangles, not
    // their bounding box: two touch marks far apart repaint two small squares), is painted again.
    QImage render(const PhoneState& state, const QRegion& damage);
    // The pixels a pressed pointer's marker covers (portrait device pixels), with its outline.
    static QRect touchMarkerRect(const QPoint& pointer);
    // Lets go of the reusable frame buffers and cached layers (while nobody watches the phone).
    void releaseBuffers();

private:
    static constexpr int kPoolSize = 4;
    static constexpr int kMaxStaleRects = 16;

    // The index of a pool slot whose buffer nobody else holds any more (reused, so that no frame pays
    // for fresh pages), or of one given a new buffer.
    int takeSlot();
    void paintUi(QPainter& painter, const PhoneState& state);
    void paintStatusBar(QPainter& painter, const PhoneState& state, bool overWallpaper);
    void paintNavBar(QPainter& painter, const PhoneState& state);
    void paintTitleBar(QPainter& painter, const PhoneState& state, const QColor& colour);
    void paintHome(QPainter& painter, const PhoneState& state);
    // The home screen without bars: wallpaper, clock, label and icons; cached, as it rarely changes.
    void paintHomeLayer(QPainter& painter, const PhoneState& state);
    void paintAppGlyph(QPainter& painter, PhoneState::App app, const QRect& icon);
    void paintDraw(QPainter& painter, const PhoneState& state);
    void paintCanvas(QPainter& painter, bool landscape);
    void paintStrokes(QPainter& painter, const PhoneState& state, int from, int to);
    void paintNotes(QPainter& painter, const PhoneState& state);
    void paintCamera(QPainter& painter, const PhoneState& state);
    void paintGame(QPainter& painter, const PhoneState& state);
    void paintSettings(QPainter& painter, const PhoneState& state);
    // The files app: the downloads, newest first, as many as fit.
    void paintFiles(QPainter& painter, const PhoneState& state);
    void paintOverlays(QPainter& painter, const PhoneState& state);
    void paintTouches(QPainter& painter, const PhoneState& state);
    static const QImage& wallpaper(bool landscape);

    QImage m_pool[kPoolSize];
    QRegion m_stale[kPoolSize]; // where each buffer differs from the latest render
    int m_nextSlot = 0;
    QImage m_canvas; // drawing app: grid and the first m_canvasStrokes strokes
    bool m_canvasLandscape = false;
    int m_canvasDropped = -1;
    int m_canvasStrokes = 0;
    QImage m_homeLayer;
    bool m_homeLandscape = false;
    QString m_homeClock;
    QString m_homeLabel;
};
