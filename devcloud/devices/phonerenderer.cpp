/*
 * Paints a phone's screen from its state into pooled portrait images. render() takes a free
 * buffer, limits the painter to what went stale in it, paints either a BusyScene or the UI, and
 * puts the touch markers on top. The UI is built in layers, app first and overlays last, by
 * methods that work in UI coordinates; in landscape the painter is turned for them. Costly parts
 * are kept as images: the wallpaper for the process, the home screen and drawing canvas for this
 * renderer. Callers must report all changes as damage, or old pixels stay.
 */
#include "devices/phonerenderer.h"

#include "devices/busyscene.h"
#include "devices/phonelayout.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {
const QColor kInk(0x1c, 0x1b, 0x1f);
const QColor kMuted(0x60, 0x5d, 0x66);
const QColor kSurface(0xf7, 0xf5, 0xfa);

QColor appColour(PhoneState::App app)
{
    switch (app) {
    case PhoneState::App::Draw:
        return QColor(0xff, 0x8a, 0x3d);
    case PhoneState::App::Notes:
        return QColor(0xf5, 0xb8, 0x00);
    case PhoneState::App::Camera:
        return QColor(0x3d, 0x5a, 0xfe);
    case PhoneState::App::Game:
        return QColor(0x00, 0xb8, 0x8a);
    case PhoneState::App::Settings:
        return QColor(0x60, 0x6b, 0x7d);
    case PhoneState::App::Files:
        return QColor(0x8e, 0x44, 0xad);
    case PhoneState::App::Home:
        break;
    }
    return QColor(0x44, 0x44, 0x44);
}

QFont font(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont monoFont(int pixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    return f;
}

// Changes to the next unit at ten of it, so at least two digits remain: 10239 stays "10239 B",
// 10240 becomes "10 KiB". The divisions drop the remainder, so 20000 bytes read "19 KiB".
QString formatBytes(qint64 bytes)
{
    if (bytes < 10 * 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 10 * 1024 * 1024)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
}

QString streamSummary(const PhoneState::StreamFigures& s)
{
    if (!s.streaming)
        return QStringLiteral("no stream");
    return QStringLiteral("%1x%2  %3 fps  %4 kb/s").arg(s.width).arg(s.height).arg(s.fps).arg(s.bitrateKbps);
}

const QColor kStrokeColours[] = {QColor(0x3d, 0x5a, 0xfe), QColor(0x00, 0x96, 0x88), QColor(0xff, 0x6d, 0x00),
                                 QColor(0x6a, 0x1b, 0x9a), QColor(0x2e, 0x7d, 0x32)};
QImage makeWallpaper(bool landscape)
{
    const QSize size = PhoneLayout::uiSize(landscape);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient base(0, 0, size.width(), size.height());
    base.setColorAt(0, QColor(0x24, 0x1e, 0x5c));
    base.setColorAt(0.55, QColor(0x3b, 0x2f, 0x8f));
    base.setColorAt(1, QColor(0x0f, 0x76, 0x8a));
    p.fillRect(image.rect(), base);
    const struct
    {
        double x, y, r;
        QColor colour;
    } blobs[] = {{0.15, 0.2, 0.55, QColor(0xff, 0x7a, 0xb6, 90)},
                 {0.9, 0.55, 0.6, QColor(0x4d, 0xd0, 0xe1, 80)},
                 {0.35, 0.95, 0.5, QColor(0x7c, 0x4d, 0xff, 90)}};
    // Centres are fractions of width and height, the radius one of the longer side, times 0.6. On
    // a UI of 720 x 1280 the first glow sits at 108, 256 with a radius of about 422.
    for (const auto& blob : blobs) {
        const QPointF centre(blob.x * size.width(), blob.y * size.height());
        const double radius = blob.r * qMax(size.width(), size.height()) * 0.6;
        QRadialGradient glow(centre, radius);
        glow.setColorAt(0, blob.colour);
        glow.setColorAt(1, QColor(blob.colour.red(), blob.colour.green(), blob.colour.blue(), 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, radius, radius);
    }
    p.end();
    return image;
}
} // namespace

// damage is what changed since the last call, in portrait pixels. A buffer can be several frames
// old and also needs the damage painted into the others meanwhile: if A was painted in frame 1 and
// B in frame 2, A's turn in frame 3 repaints the damage of frames 2 and 3. The result shares its
// pixels with the pool; while the caller holds it, takeSlot() does not offer that image for
// painting.
QImage PhoneRenderer::render(const PhoneState& state, const QRegion& damage)
{
    const int slot = takeSlot();
    QImage& frame = m_pool[slot];
    const QRegion clip = (m_stale[slot] | damage) & frame.rect();
    for (QRegion& stale : m_stale) {
        stale |= damage;
        // Many small rectangles cost the painter more than their bounding rectangle.
        if (stale.rectCount() > kMaxStaleRects)
            stale = stale.boundingRect();
    }
    // Must come after the loop, which added the damage to this slot too; the painting below brings
    // the slot up to date.
    m_stale[slot] = QRegion();
    QPainter painter(&frame);
    // Every pixel is painted opaquely from the state alone, so painting the clip is enough.
    painter.setClipRegion(clip);
    // A scene replaces the whole UI and is painted in portrait pixels, without the rotation,
    // whatever the orientation.
    if (state.content != PhoneState::Content::Still) {
        BusyScene::paint(painter, state.content, state.contentTick);
    } else {
        if (state.landscape) {
            // Maps a landscape UI point x, y to the portrait pixel 720 - y, x: 0, 0 lands at the
            // top right corner and 100, 50 at 670, 100. Without the translation the rotation would
            // put the UI at negative x, outside the image.
            painter.translate(PhoneLayout::kPortraitWidth, 0);
            painter.rotate(90);
        }
        paintUi(painter, state);
        // Touch positions are portrait pixels, so the markers need the unrotated painter. The clip
        // region, set in portrait pixels, stays in force.
        painter.resetTransform();
    }
    paintTouches(painter, state);
    // A copy taken while the painter is active would be a deep one.
    painter.end();
    return frame;
}

// Nothing else has to be reset: the next render() allocates a buffer that takeSlot() marks as
// stale throughout, and null layers are rebuilt when needed. Images handed out earlier stay valid
// through their own reference, and the shared wallpapers are kept.
void PhoneRenderer::releaseBuffers()
{
    for (QImage& image : m_pool)
        image = QImage();
    for (QRegion& stale : m_stale)
        stale = QRegion();
    m_canvas = QImage();
    m_homeLayer = QImage();
}

// The square a touch marker may cover, centre pixel included; a radius of 20 would give a side of
// 49. A pointer that moved needs this square at both its old and its new position in the damage
// passed to render(), or the old marker stays visible.
QRect PhoneRenderer::touchMarkerRect(const QPoint& pointer)
{
    constexpr int kReach = kTouchMarkerRadius + 4; // the outline and its antialiasing
    return QRect(pointer.x() - kReach, pointer.y() - kReach, 2 * kReach + 1, 2 * kReach + 1);
}

// A slot qualifies if it has an image that nobody else refers to; painting into a shared one would
// make Qt copy all its pixels first. Empty slots are passed over in the search, so another buffer
// is allocated only when none of the existing ones is free.
int PhoneRenderer::takeSlot()
{
    for (int i = 0; i < kPoolSize; ++i) {
        if (!m_pool[i].isNull() && m_pool[i].isDetached())
            return i;
    }
    // With no free buffer the slots get a new image in turn. Whoever still holds the old one keeps
    // it alive; the pool merely lets go of its share.
    const int slot = m_nextSlot;
    m_nextSlot = (m_nextSlot + 1) % kPoolSize;
    m_pool[slot] = QImage(PhoneLayout::kPortraitWidth, PhoneLayout::kPortraitHeight, QImage::Format_RGB32);
    // The new image's pixels are undefined, so the whole of it counts as stale and render() paints
    // it fully, however small the damage.
    m_stale[slot] = m_pool[slot].rect();
    return slot;
}

// Paints back to front, and the order matters: the apps fill the area under the bars too and would
// cover them. Home and the game have no title bar, and the game has its own exit button in place
// of the navigation bar.
void PhoneRenderer::paintUi(QPainter& painter, const PhoneState& state)
{
    switch (state.app) {
    case PhoneState::App::Home:
        paintHome(painter, state);
        break;
    case PhoneState::App::Draw:
        paintDraw(painter, state);
        break;
    case PhoneState::App::Notes:
        paintNotes(painter, state);
        break;
    case PhoneState::App::Camera:
        paintCamera(painter, state);
        break;
    case PhoneState::App::Game:
        paintGame(painter, state);
        break;
    case PhoneState::App::Settings:
        paintSettings(painter, state);
        break;
    case PhoneState::App::Files:
        paintFiles(painter, state);
        break;
    }
    if (state.app != PhoneState::App::Home && state.app != PhoneState::App::Game)
        paintTitleBar(painter, state, appColour(state.app));
    paintStatusBar(painter, state, state.app == PhoneState::App::Home || state.app == PhoneState::App::Game);
    if (state.app != PhoneState::App::Game)
        paintNavBar(painter, state);
    paintOverlays(painter, state);
}

// The first call makes both orientations, and threads that arrive meanwhile wait for the static to
// be ready. After that the images are only read, so they need no lock.
const QImage& PhoneRenderer::wallpaper(bool landscape)
{
    // Shared by every phone of the process, made once by whichever device thread comes first.
    static const QImage wallpapers[2] = {makeWallpaper(false), makeWallpaper(true)};
    return wallpapers[landscape ? 1 : 0];
}

// Fills the bar with a darker shade of the app's colour, unless overWallpaper tells that the app's
// picture shows behind it: then the game gets a faint dark strip under the white text and Home
// gets no fill.
void PhoneRenderer::paintStatusBar(QPainter& painter, const PhoneState& state, bool overWallpaper)
{
    const QRect bar = PhoneLayout::statusBar(state.landscape);
    if (!overWallpaper)
        painter.fillRect(bar, appColour(state.app).darker(115));
    else if (state.app == PhoneState::App::Game)
        painter.fillRect(bar, QColor(0, 0, 0, 70));
    painter.setPen(Qt::white);
    painter.setFont(font(22, QFont::DemiBold));
    const QRect text = bar.adjusted(24, 0, -24, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     state.clock + QStringLiteral("   ") + state.label);

    // Battery and signal, then the stream figures left of them.
    painter.setRenderHint(QPainter::Antialiasing);
    const int right = bar.right() - 24;
    const QRect battery(right - 40, bar.center().y() - 10, 36, 20);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(battery, 4, 4);
    painter.fillRect(battery.adjusted(4, 4, -10, -3), Qt::white);
    painter.fillRect(QRect(battery.right() + 2, battery.top() + 6, 3, 8), Qt::white);
    // Four bars of 6, 10, 14 and 18 pixels; subtracting the height from a common base line makes
    // them grow upwards.
    for (int i = 0; i < 4; ++i) {
        const int h = 6 + i * 4;
        painter.fillRect(QRect(battery.left() - 44 + i * 8, bar.center().y() + 10 - h, 5, h), Qt::white);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font(18));
    painter.drawText(QRect(text.left(), bar.top(), battery.left() - 56 - text.left(), bar.height()),
                     Qt::AlignRight | Qt::AlignVCenter, streamSummary(state.stream));
}

// The glyphs sit at the centres of the button rectangles from PhoneLayout, so they follow a change
// of the layout. Home's wallpaper shows through the bar, which therefore has white glyphs there
// and dark ones in apps.
void PhoneRenderer::paintNavBar(QPainter& painter, const PhoneState& state)
{
    const bool landscape = state.landscape;
    const QRect bar = PhoneLayout::navBar(landscape);
    painter.fillRect(bar,
                     state.app == PhoneState::App::Home ? QColor(0, 0, 0, 60) : QColor(0xee, 0xec, 0xf2));
    const QColor glyph = state.app == PhoneState::App::Home ? Qt::white : kInk;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(glyph, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);

    const QPoint back = PhoneLayout::navBack(landscape).center();
    QPolygon triangle;
    triangle << QPoint(back.x() + 12, back.y() - 16) << QPoint(back.x() - 14, back.y())
             << QPoint(back.x() + 12, back.y() + 16);
    painter.drawPolygon(triangle);
    const QPoint home = PhoneLayout::navHome(landscape).center();
    painter.drawEllipse(home, 17, 17);
    const QPoint menu = PhoneLayout::navMenu(landscape).center();
    for (int i = -1; i <= 1; ++i)
        painter.drawLine(menu.x() - 16, menu.y() + i * 10, menu.x() + 16, menu.y() + i * 10);
    // Painting methods that switch antialiasing on switch it off again before they return, so the
    // plain lines and fills that follow stay sharp. Pen, brush and font are not restored, so a
    // method has to set what it needs.
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void PhoneRenderer::paintTitleBar(QPainter& painter, const PhoneState& state, const QColor& colour)
{
    const QRect bar = PhoneLayout::titleBar(state.landscape);
    painter.fillRect(bar, colour);
    const QRect back = PhoneLayout::titleBack(state.landscape);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPoint c = back.center();
    painter.drawLine(c.x() - 18, c.y(), c.x() + 18, c.y());
    painter.drawLine(c.x() - 18, c.y(), c.x() - 4, c.y() - 14);
    painter.drawLine(c.x() - 18, c.y(), c.x() - 4, c.y() + 14);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font(38, QFont::DemiBold));
    painter.drawText(bar.adjusted(back.right() + 16, 0, -24, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     PhoneLayout::appName(state.app));
    if (state.app != PhoneState::App::Notes)
        return;
    // The button says "Copied" while the clipboard holds what the field shows.
    const QRect copy = PhoneLayout::notesCopy(state.landscape);
    // An empty field never counts as copied, even when the clipboard is empty as well and the two
    // would compare equal.
    const bool copied = !state.text.isEmpty() && state.clipboard == state.text;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(copied ? QBrush(QColor(255, 255, 255, 60)) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(copy, 18, 18);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font(30, QFont::DemiBold));
    painter.drawText(copy, Qt::AlignCenter, copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
}

// The home screen is kept as a finished image, so most frames need one copy instead of gradients,
// shadows and large text. Whatever else paintHomeLayer() is made to read from the state has to
// join this comparison, or the screen would show old content.
void PhoneRenderer::paintHome(QPainter& painter, const PhoneState& state)
{
    const bool landscape = state.landscape;
    if (m_homeLayer.isNull() || m_homeLandscape != landscape || m_homeClock != state.clock ||
        m_homeLabel != state.label) {
        m_homeLayer = QImage(PhoneLayout::uiSize(landscape), QImage::Format_RGB32);
        QPainter layer(&m_homeLayer);
        paintHomeLayer(layer, state);
        m_homeLandscape = landscape;
        m_homeClock = state.clock;
        m_homeLabel = state.label;
    }
    painter.drawImage(0, 0, m_homeLayer);
}

void PhoneRenderer::paintHomeLayer(QPainter& painter, const PhoneState& state)
{
    const bool landscape = state.landscape;
    painter.drawImage(0, 0, wallpaper(landscape));
    const QSize size = PhoneLayout::uiSize(landscape);

    painter.setPen(Qt::white);
    painter.setFont(font(landscape ? 96 : 150, QFont::Light));
    const QRect clock(0, landscape ? 60 : 120, size.width(), landscape ? 120 : 180);
    painter.drawText(clock, Qt::AlignHCenter | Qt::AlignVCenter, state.clock);
    painter.setFont(font(28));
    painter.drawText(QRect(0, clock.bottom() + 4, size.width(), 40), Qt::AlignHCenter | Qt::AlignTop,
                     state.label);

    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < PhoneLayout::kAppCount; ++i) {
        const QRect icon = PhoneLayout::appIcon(landscape, i);
        const PhoneState::App app = PhoneLayout::appAt(i);
        QLinearGradient fill(icon.topLeft(), icon.bottomRight());
        fill.setColorAt(0, appColour(app).lighter(125));
        fill.setColorAt(1, appColour(app));
        painter.setPen(Qt::NoPen);
        // The shadow is the same rounded square moved down by 6 pixels and has to be painted
        // before the icon that covers most of it.
        painter.setBrush(QColor(0, 0, 0, 50));
        painter.drawRoundedRect(icon.translated(0, 6), 40, 40);
        painter.setBrush(fill);
        painter.drawRoundedRect(icon, 40, 40);
        paintAppGlyph(painter, app, icon);
        painter.setPen(Qt::white);
        painter.setFont(font(26, QFont::DemiBold));
        painter.drawText(QRect(icon.left() - 40, icon.bottom() + 12, icon.width() + 80, 40),
                         Qt::AlignHCenter | Qt::AlignTop, PhoneLayout::appName(app));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// Symbols are made of strokes at fixed offsets from the icon's centre, with one pen 8 pixels wide.
// The caller must have antialiasing on. Nothing is drawn for Home.
void PhoneRenderer::paintAppGlyph(QPainter& painter, PhoneState::App app, const QRect& icon)
{
    const QPoint c = icon.center();
    painter.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (app) {
    case PhoneState::App::Draw: {
        QPainterPath path(QPointF(c.x() - 42, c.y() + 20));
        path.cubicTo(c.x() - 20, c.y() - 50, c.x() + 5, c.y() + 50, c.x() + 42, c.y() - 24);
        painter.drawPath(path);
        break;
    }
    case PhoneState::App::Notes:
        painter.drawRoundedRect(QRect(c.x() - 36, c.y() - 44, 72, 88), 10, 10);
        for (int i = 0; i < 3; ++i)
            painter.drawLine(c.x() - 20, c.y() - 18 + i * 20, c.x() + 20, c.y() - 18 + i * 20);
        break;
    case PhoneState::App::Camera:
        painter.drawRoundedRect(QRect(c.x() - 48, c.y() - 30, 96, 66), 14, 14);
        painter.drawEllipse(QPoint(c.x(), c.y() + 3), 18, 18);
        painter.drawLine(c.x() - 20, c.y() - 38, c.x() + 20, c.y() - 38);
        break;
    case PhoneState::App::Game:
        painter.drawRoundedRect(QRect(c.x() - 52, c.y() - 28, 104, 56), 28, 28);
        painter.drawLine(c.x() - 32, c.y(), c.x() - 12, c.y());
        painter.drawLine(c.x() - 22, c.y() - 10, c.x() - 22, c.y() + 10);
        painter.drawPoint(c.x() + 24, c.y() - 6);
        painter.drawPoint(c.x() + 34, c.y() + 6);
        break;
    case PhoneState::App::Settings:
        painter.drawEllipse(c, 16, 16);
        // Eight rays, 45 degrees apart, from 28 to 42 pixels off the centre. For i = 1 that is
        // from about 20, 20 to about 30, 30, right of and below the centre.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            painter.drawLine(QPointF(c.x() + 28 * std::cos(a), c.y() + 28 * std::sin(a)),
                             QPointF(c.x() + 42 * std::cos(a), c.y() + 42 * std::sin(a)));
        }
        break;
    case PhoneState::App::Files:
        painter.drawLine(c.x() - 44, c.y() - 30, c.x() - 44, c.y() + 36);
        painter.drawLine(c.x() - 44, c.y() + 36, c.x() + 44, c.y() + 36);
        painter.drawLine(c.x() + 44, c.y() + 36, c.x() + 44, c.y() - 18);
        painter.drawLine(c.x() + 44, c.y() - 18, c.x() - 4, c.y() - 18);
        painter.drawLine(c.x() - 4, c.y() - 18, c.x() - 16, c.y() - 30);
        painter.drawLine(c.x() - 16, c.y() - 30, c.x() - 44, c.y() - 30);
        break;
    case PhoneState::App::Home:
        break;
    }
}

void PhoneRenderer::paintDraw(QPainter& painter, const PhoneState& state)
{
    // Strokes that can no longer grow are baked into a cached canvas; the ones still under a finger
    // (at most one per pointer, always the last ones) are painted on top for every frame.
    const int running = qMin(state.pointers.size(), state.strokes.size());
    // With 5 strokes and 2 pointers down, strokes 0 to 2 are finished and 3 and 4 may still grow.
    // More pointers than strokes give 0 here, not a negative count.
    const int finished = state.strokes.size() - running;
    // The canvas holds strokes 0 to m_canvasStrokes - 1, and ink cannot be taken off it again. So
    // it starts anew when the orientation changes, when strokes were dropped and the indices
    // moved, or when it holds more strokes than are finished now, as after the list got shorter.
    if (m_canvas.isNull() || m_canvasLandscape != state.landscape ||
        m_canvasDropped != state.strokesDropped || m_canvasStrokes > finished) {
        m_canvas = QImage(PhoneLayout::uiSize(state.landscape), QImage::Format_RGB32);
        QPainter canvas(&m_canvas);
        paintCanvas(canvas, state.landscape);
        m_canvasLandscape = state.landscape;
        m_canvasDropped = state.strokesDropped;
        m_canvasStrokes = 0;
    }
    // Adds just the strokes finished since the last time: with 3 on the canvas and 5 finished,
    // strokes 3 and 4 are painted. Older ones cost nothing more.
    if (m_canvasStrokes < finished) {
        QPainter canvas(&m_canvas);
        paintStrokes(canvas, state, m_canvasStrokes, finished);
        m_canvasStrokes = finished;
    }
    painter.drawImage(0, 0, m_canvas);
    paintStrokes(painter, state, finished, state.strokes.size());
    const QRect canvas = PhoneLayout::content(state.landscape);

    painter.setPen(kMuted);
    painter.setFont(monoFont(22));
    QString info = QStringLiteral("pointers: %1").arg(state.pointers.size());
    for (int i = 0; i < state.pointers.size(); ++i) {
        // These are the raw portrait pixels of the touch, also in landscape, whereas the strokes
        // are painted in UI coordinates.
        const QPoint& p = state.pointers.at(i);
        info += QStringLiteral("\n#%1  %2, %3").arg(i + 1).arg(p.x()).arg(p.y());
    }
    painter.drawText(canvas.adjusted(20, 16, -20, -16), Qt::AlignLeft | Qt::AlignTop, info);
}

// Fills the whole UI area and not just the content, because the canvas image starts with undefined
// pixels. The grid's lines start 40 pixels inside the content, so none lies on its edge.
void PhoneRenderer::paintCanvas(QPainter& painter, bool landscape)
{
    painter.fillRect(QRect(QPoint(0, 0), PhoneLayout::uiSize(landscape)), Qt::white);
    const QRect canvas = PhoneLayout::content(landscape);
    painter.setPen(QColor(0xec, 0xea, 0xf0));
    for (int x = canvas.left() + 40; x < canvas.right(); x += 40)
        painter.drawLine(x, canvas.top(), x, canvas.bottom());
    for (int y = canvas.top() + 40; y < canvas.bottom(); y += 40)
        painter.drawLine(canvas.left(), y, canvas.right(), y);
}

// Paints the strokes from index from up to, but not including, to. paintDraw() uses it for both
// the canvas and the frame, so a stroke looks the same before and after it is finished.
void PhoneRenderer::paintStrokes(QPainter& painter, const PhoneState& state, int from, int to)
{
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = from; i < to; ++i) {
        const QVector<QPoint>& stroke = state.strokes.at(i);
        // Adding the dropped count gives a number that stays with the stroke, so it keeps its
        // colour when older ones go: index 7 with none dropped and index 4 with 3 dropped both
        // give 7 % 5, colour 2.
        const int colour =
            (i + state.strokesDropped) % int(sizeof(kStrokeColours) / sizeof(kStrokeColours[0]));
        painter.setPen(QPen(kStrokeColours[colour], 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // A tap leaves a single point, for which a polyline would draw nothing; drawPoint() with
        // the round cap makes a dot 10 pixels wide.
        if (stroke.size() == 1)
            painter.drawPoint(stroke.first());
        else
            painter.drawPolyline(stroke.constData(), stroke.size());
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void PhoneRenderer::paintNotes(QPainter& painter, const PhoneState& state)
{
    const QSize size = PhoneLayout::uiSize(state.landscape);
    painter.fillRect(QRect(QPoint(0, 0), size), kSurface);
    const QRect content = PhoneLayout::content(state.landscape);
    const bool landscape = state.landscape;
    // Landscape puts the field and the key log side by side, portrait one above the other. In a
    // content area from 0 to 1279 the field spans 24 to 627, and the log starts at 651 with the
    // same width of 604.
    const QRect field = landscape ? QRect(content.left() + 24, content.top() + 24, content.width() / 2 - 36,
                                          content.height() - 48)
                                  : QRect(content.left() + 24, content.top() + 24, content.width() - 48, 560);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(appColour(PhoneState::App::Notes), 3));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(field, 20, 20);
    painter.setRenderHint(QPainter::Antialiasing, false);

    painter.setPen(kInk);
    painter.setFont(font(30));
    const QRect textRect = field.adjusted(24, 20, -24, -20);
    const QString shown = state.text.isEmpty() ? QString() : state.text;
    QRect used;
    // The bar at the end stands for the cursor, which is thus always behind the last character.
    // Wrapping anywhere also breaks long words that would otherwise run out of the field.
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere,
                     shown + QStringLiteral("|"), &used);
    if (state.text.isEmpty()) {
        painter.setPen(kMuted);
        // Moved right by 16 pixels so that the hint does not overlap the cursor bar, already
        // painted at the start of the empty field.
        painter.drawText(textRect.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Type on your PC..."));
    }

    const QRect log =
        landscape
            ? QRect(field.right() + 24, field.top(), content.right() - field.right() - 48, field.height())
            : QRect(field.left(), field.bottom() + 24, field.width(), content.bottom() - field.bottom() - 48);
    painter.setPen(kMuted);
    painter.setFont(font(24, QFont::DemiBold));
    painter.drawText(log.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Key events (%1)").arg(state.keyEventCount));
    painter.setPen(kInk);
    painter.setFont(monoFont(24));
    painter.drawText(log.adjusted(8, 44, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     state.keyLog.join(QLatin1Char('\n')));
}

// A picture in the state is shown whatever cameraOn says; the line under the viewfinder tells
// whether the camera is on. That line needs the 120 pixels the viewfinder leaves free at the
// bottom.
void PhoneRenderer::paintCamera(QPainter& painter, const PhoneState& state)
{
    const QSize size = PhoneLayout::uiSize(state.landscape);
    painter.fillRect(QRect(QPoint(0, 0), size), QColor(0x10, 0x10, 0x14));
    const QRect content = PhoneLayout::content(state.landscape);
    const QRect viewfinder = content.adjusted(24, 24, -24, -120);
    if (!state.picture.isNull()) {
        // Largest size that fits with the picture's proportions: 640 x 480 in a viewfinder 672
        // wide and at least 504 high is shown at 672 x 504, centred.
        QSize shown = state.picture.size().scaled(viewfinder.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), shown);
        target.moveCenter(viewfinder.center());
        painter.drawImage(target, state.picture);
    } else {
        painter.setPen(QPen(QColor(0x88, 0x88, 0x99), 3, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(viewfinder);
        painter.setFont(font(30));
        painter.drawText(viewfinder, Qt::AlignCenter,
                         state.cameraOn ? QStringLiteral("Waiting for the PC camera...")
                                        : QStringLiteral("Camera off"));
    }
    painter.setPen(Qt::white);
    painter.setFont(font(26));
    QString line = state.cameraOn ? QStringLiteral("camera on") : QStringLiteral("camera off");
    line += QStringLiteral("   pictures: %1").arg(state.pictureCount);
    if (state.pictureSize.isValid())
        line += QStringLiteral("   %1x%2").arg(state.pictureSize.width()).arg(state.pictureSize.height());
    if (state.pictureErrors > 0)
        line += QStringLiteral("   bad: %1").arg(state.pictureErrors);
    painter.drawText(QRect(content.left(), viewfinder.bottom() + 20, content.width(), 80), Qt::AlignCenter,
                     line);
}

// The scene reacts to the look drag: the horizon moves up and down with it, the ground lines
// sideways. Sky and ground together cover the whole UI, and the controls are painted over them.
void PhoneRenderer::paintGame(QPainter& painter, const PhoneState& state)
{
    const QSize size = PhoneLayout::uiSize(state.landscape);
    const QPoint look = state.lookActive ? state.lookPoint - state.lookCentre : QPoint();
    // Moves by half of the drag and against it, and stays 120 pixels off both ends. On a UI 720
    // high, a drag 100 down gives 310, and one 600 up would give 660 but is held at 600.
    const int horizon = qBound(120, size.height() / 2 - look.y() / 2, size.height() - 120);
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor(0x4f, 0x8c, 0xff));
    sky.setColorAt(1, QColor(0xa8, 0xd8, 0xff));
    painter.fillRect(QRect(0, 0, size.width(), horizon), sky);
    painter.fillRect(QRect(0, horizon, size.width(), size.height() - horizon), QColor(0x3c, 0x9d, 0x5d));
    painter.setPen(QColor(0x2e, 0x7d, 0x4a));
    // The remainder of a negative number is negative in C++, so 160 is added and the remainder
    // taken again, which gives 0 to 159 for both directions: a drag of -100 gives -50, then 110.
    const int shift = ((look.x() / 2) % 160 + 160) % 160;
    // Lines end on the horizon at a quarter of their distance from the centre, which looks like
    // depth: on a UI 1280 wide, x = 0 ends at 480. Starting at -shift puts the first line on or
    // beyond the left edge, so no gap opens there.
    for (int x = -shift; x < size.width(); x += 160)
        painter.drawLine(x, size.height(), size.width() / 2 + (x - size.width() / 2) / 4, horizon);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.drawRoundedRect(PhoneLayout::gameExit(), 24, 24);
    painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    const QPoint e = PhoneLayout::gameExit().center();
    painter.drawLine(e.x() - 16, e.y() - 16, e.x() + 16, e.y() + 16);
    painter.drawLine(e.x() - 16, e.y() + 16, e.x() + 16, e.y() - 16);

    painter.setFont(font(28, QFont::DemiBold));
    for (int i = 0; i < PhoneLayout::kGameButtons; ++i) {
        const QRect button = PhoneLayout::gameButton(i);
        // Bit i of gameButtonsDown stands for button i, so both can be shown as held at once.
        const bool down = state.gameButtonsDown & (1 << i);
        painter.setPen(QPen(QColor(255, 255, 255, 220), 5));
        painter.setBrush(down ? QColor(0xff, 0xb3, 0x00, 230) : QColor(0, 0, 0, 90));
        painter.drawEllipse(button);
        painter.setPen(Qt::white);
        painter.drawText(button.adjusted(0, 0, 0, -30), Qt::AlignCenter, PhoneLayout::gameButtonName(i));
        painter.drawText(button.adjusted(0, 40, 0, 0), Qt::AlignCenter,
                         QString::number(state.gameButtonPresses.value(i)));
    }
    if (state.joystickActive) {
        painter.setPen(QPen(QColor(255, 255, 255, 200), 6));
        painter.setBrush(QColor(255, 255, 255, 50));
        painter.drawEllipse(state.joystickCentre, 120, 120);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 220));
        painter.drawEllipse(state.joystickKnob, 48, 48);
    } else {
        painter.setPen(QColor(255, 255, 255, 160));
        painter.drawText(QRect(0, size.height() - 160, size.width() / 2, 100), Qt::AlignCenter,
                         QStringLiteral("MOVE"));
    }
    if (state.lookActive) {
        painter.setPen(QPen(QColor(255, 255, 255, 160), 4, Qt::DashLine));
        painter.drawLine(state.lookCentre, state.lookPoint);
        painter.setPen(QPen(QColor(0xff, 0x52, 0x52), 6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(state.lookPoint, 44, 44);
        painter.drawLine(state.lookPoint.x() - 64, state.lookPoint.y(), state.lookPoint.x() + 64,
                         state.lookPoint.y());
        painter.drawLine(state.lookPoint.x(), state.lookPoint.y() - 64, state.lookPoint.x(),
                         state.lookPoint.y() + 64);
    } else {
        painter.setPen(QColor(255, 255, 255, 160));
        painter.drawText(QRect(size.width() / 2, size.height() - 160, size.width() / 2, 100), Qt::AlignCenter,
                         QStringLiteral("LOOK"));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::white);
    painter.setFont(monoFont(22));
    // Look is 0,0 while no drag is active; move is the stored knob minus the stored centre,
    // whether or not the joystick is active.
    painter.drawText(QRect(120, 60, size.width() - 240, 40), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("move %1,%2   look %3,%4")
                         .arg(state.joystickKnob.x() - state.joystickCentre.x())
                         .arg(state.joystickKnob.y() - state.joystickCentre.y())
                         .arg(look.x())
                         .arg(look.y()));
}

// One column in portrait, two in landscape. Positions follow from the index, so a new line needs
// just another entry in rows, as long as the rows still fit the content height.
void PhoneRenderer::paintSettings(QPainter& painter, const PhoneState& state)
{
    const QSize size = PhoneLayout::uiSize(state.landscape);
    painter.fillRect(QRect(QPoint(0, 0), size), kSurface);
    const QRect content = PhoneLayout::content(state.landscape);
    const PhoneState::StreamFigures& s = state.stream;
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("Device"), state.label},
        {QStringLiteral("Pad code"), state.padCode},
        {QStringLiteral("Streaming"), s.streaming ? QStringLiteral("yes") : QStringLiteral("no")},
        {QStringLiteral("Resolution"), QStringLiteral("%1 x %2").arg(s.width).arg(s.height)},
        {QStringLiteral("Frame rate"), QStringLiteral("%1 fps").arg(s.fps)},
        {QStringLiteral("Bit rate"), QStringLiteral("%1 kb/s").arg(s.bitrateKbps)},
        {QStringLiteral("Connections"), QString::number(s.connections)},
        {QStringLiteral("Frames sent"), QString::number(s.framesSent)},
        {QStringLiteral("Key frames"), QString::number(s.keyFrames)},
        {QStringLiteral("Video sent"), formatBytes(s.videoBytes)},
        {QStringLiteral("Orientation"),
         state.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait")},
        {QStringLiteral("Volume"), QStringLiteral("%1 / 15").arg(state.volume)},
    };
    const int rowHeight = state.landscape ? 38 : 80;
    const int columns = state.landscape ? 2 : 1;
    // Rounds up, so an odd count leaves the last column one shorter: 12 rows in 2 columns give 6
    // and 6, 13 would give 7 and 6.
    const int perColumn = (rows.size() + columns - 1) / columns;
    const int columnWidth = (content.width() - 48) / columns;
    for (int i = 0; i < rows.size(); ++i) {
        const int column = i / perColumn;
        const QRect row(content.left() + 24 + column * columnWidth,
                        content.top() + 20 + (i % perColumn) * rowHeight, columnWidth - 24, rowHeight);
        painter.setPen(QColor(0xe0, 0xde, 0xe6));
        painter.drawLine(row.bottomLeft(), row.bottomRight());
        painter.setPen(kMuted);
        painter.setFont(font(state.landscape ? 20 : 28));
        painter.drawText(row.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, rows.at(i).first);
        painter.setPen(kInk);
        painter.setFont(font(state.landscape ? 20 : 28, QFont::DemiBold));
        painter.drawText(row.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, rows.at(i).second);
    }
}

// Rows follow the order of the list. The header counts the whole list, so its number can be higher
// than that of the rows that fit.
void PhoneRenderer::paintFiles(QPainter& painter, const PhoneState& state)
{
    const QSize size = PhoneLayout::uiSize(state.landscape);
    painter.fillRect(QRect(QPoint(0, 0), size), kSurface);
    const QRect content = PhoneLayout::content(state.landscape).adjusted(24, 20, -24, -20);
    const int textSize = state.landscape ? 22 : 28;
    painter.setPen(kMuted);
    painter.setFont(font(textSize - 4, QFont::DemiBold));
    const int headerHeight = textSize * 2;
    painter.drawText(QRect(content.topLeft(), QSize(content.width(), headerHeight)).adjusted(8, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     state.downloads.isEmpty()
                         ? QStringLiteral("No downloads yet")
                         : QStringLiteral("Downloads (%1)").arg(state.downloads.size()));
    const int rowHeight = state.landscape ? 44 : 72;
    const QFont nameFont = font(textSize);
    const QFontMetrics metrics(nameFont);
    int top = content.top() + headerHeight;
    for (const PhoneState::Download& file : state.downloads) {
        // Stops at the first row that would not fit completely, so none is cut off at the bottom.
        if (top + rowHeight > content.bottom())
            break;
        const QRect row(content.left(), top, content.width(), rowHeight);
        painter.setPen(QColor(0xe0, 0xde, 0xe6));
        painter.drawLine(row.bottomLeft(), row.bottomRight());
        const QString sizeText = formatBytes(file.size);
        // The size takes the right third of the row and the name the rest, up to 16 pixels before
        // it: in a row 672 wide the size starts at 448 and the name spans 8 to 432.
        const QRect sizeRect = row.adjusted(row.width() * 2 / 3, 0, -8, 0);
        painter.setPen(kMuted);
        painter.setFont(nameFont);
        painter.drawText(sizeRect, Qt::AlignRight | Qt::AlignVCenter, sizeText);
        const QRect nameRect(row.left() + 8, row.top(), sizeRect.left() - row.left() - 24, row.height());
        painter.setPen(kInk);
        painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(file.name, Qt::ElideMiddle, nameRect.width()));
        top += rowHeight;
    }
}

// Painted last, so that volume and menu lie over the app and the bars. If both are visible, the
// menu's shade also darkens the volume display.
void PhoneRenderer::paintOverlays(QPainter& painter, const PhoneState& state)
{
    const QSize size = PhoneLayout::uiSize(state.landscape);
    painter.setRenderHint(QPainter::Antialiasing);
    if (state.volumeVisible) {
        const QRect pill(size.width() - 96, size.height() / 2 - 200, 64, 400);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2a, 0x28, 0x30, 230));
        painter.drawRoundedRect(pill, 32, 32);
        // Height of the filled part for a volume of 0 to 15, with 8 pixels left free at both ends.
        // Multiplying before dividing keeps the precision: volume 8 gives 384 * 8 / 15 = 204,
        // while 8 / 15 alone would be 0.
        const int filled = (pill.height() - 16) * state.volume / 15;
        painter.setBrush(QColor(0xb3, 0x9d, 0xff));
        painter.drawRoundedRect(QRect(pill.left() + 8, pill.bottom() - 8 - filled, pill.width() - 16, filled),
                                24, 24);
        painter.setPen(Qt::white);
        painter.setFont(font(22, QFont::DemiBold));
        painter.drawText(QRect(pill.left() - 40, pill.bottom() + 8, pill.width() + 80, 36), Qt::AlignCenter,
                         QStringLiteral("vol %1").arg(state.volume));
    }
    if (state.menuVisible) {
        painter.fillRect(QRect(QPoint(0, 0), size), QColor(0, 0, 0, 110));
        const QRect card(size.width() / 2 - 220, size.height() / 2 - 150, 440, 300);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(card, 28, 28);
        painter.setPen(kInk);
        painter.setFont(font(32, QFont::DemiBold));
        painter.drawText(card.adjusted(32, 24, -32, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Menu"));
        painter.setFont(font(26));
        painter.setPen(kMuted);
        painter.drawText(card.adjusted(32, 90, -32, -24), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("%1\nVolume %2 / 15\nTap anywhere to close")
                             .arg(PhoneLayout::appName(state.app))
                             .arg(state.volume));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// Runs for the UI and for scenes alike, on the unrotated painter. The 4 pixel outline reaches 2
// beyond the radius, within the 4 that touchMarkerRect() adds; a much thicker outline needs a
// larger kReach there, or traces of moved markers stay behind.
void PhoneRenderer::paintTouches(QPainter& painter, const PhoneState& state)
{
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QPoint& p : state.pointers) {
        painter.setPen(QPen(Qt::white, 4));
        painter.setBrush(touchMarkerColor());
        painter.drawEllipse(p, kTouchMarkerRadius, kTouchMarkerRadius);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}
