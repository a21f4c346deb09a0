#include "session/videoview.h"

#include "keymap/keytouchsource.h"
#include "session/streamcontroller.h"
#include "session/touchcomposer.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTransform>
#include <QWheelEvent>

#include <chrono>
#include <cstdlib>

namespace {

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A finger closer than this to its target jumps there in one step.
constexpr int kGestureSnap = 25;

// Moves value one step of size step toward target.
int stepToward(int value, int target, int step)
{
    // Snapping makes the finger land exactly on the target, which gestureStep() tests for
    // equality. With step 32, going from 300 to 200 gives 268, 236, 204 and then 200, because 204
    // is only 4 away.
    if (std::abs(value - target) < kGestureSnap) {
        return target;
    }
    return value > target ? value - step : value + step;
}

} // namespace

VideoView::VideoView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_MouseTracking);
    // The paint covers every pixel (the frame, or white before the first one), so neither the view's
    // background nor what lies behind it is painted first when a new frame repaints the view.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet("background-color: white;");
    setViewMode(m_viewMode);
    m_ownComposer = new TouchComposer(this);
    m_moveTimer = new QTimer(this);
    m_moveTimer->setSingleShot(true);
    m_moveTimer->setTimerType(Qt::PreciseTimer);
    connect(m_moveTimer, &QTimer::timeout, this, &VideoView::sendMove);
}

VideoView::~VideoView()
{
    // Cleared first, so that a frame notice arriving from a library thread during teardown queues
    // no further repaint. The controller pointer is a QPointer and is null if the controller was
    // destroyed earlier.
    m_visible = false;
    if (m_controller) {
        m_controller->releaseView(this);
    }
}

void VideoView::setStreamController(StreamController* controller)
{
    m_controller = controller;
}

void VideoView::setTouchComposer(TouchComposer* composer)
{
    m_composer = composer;
    touchComposer()->setKeySource(m_keyMapMgr);
}

TouchComposer* VideoView::touchComposer() const
{
    return m_composer ? m_composer.data() : m_ownComposer;
}

void VideoView::setKeyboardMapMgr(KeyTouchSource* keyMapMgr)
{
    if (m_keyMapMgr) {
        disconnect(m_keyMapMgr, nullptr, this, nullptr);
    }
    m_keyMapMgr = keyMapMgr;
    touchComposer()->setKeySource(keyMapMgr);
    if (keyMapMgr != nullptr) {
        connect(keyMapMgr, &KeyTouchSource::sigRecordingStatusChanged, this,
                &VideoView::onRecordingStatusChanged);
    }
}

void VideoView::setViewMode(int mode)
{
    m_viewMode = mode;
    setConversionThreads(mode == 1 ? kInteractiveConversionThreads : 1);
}

bool VideoView::isGestureRunning() const
{
    return m_gestureTimer != nullptr && m_gestureTimer->isActive();
}

void VideoView::buildTouchVectors(QVector<int>& vecPosX, QVector<int>& vecPosY)
{
    if (!m_controller) {
        return;
    }
    const QSize size = m_controller->touchSize();
    TouchComposer* composer = touchComposer();
    if (m_pressed) {
        composer->set(TouchComposer::Slot::Mouse, {QPoint(int(float(size.width()) * m_percentX),
                                                          int(float(size.height()) * m_percentY))});
    } else {
        composer->clear(TouchComposer::Slot::Mouse);
    }
    composer->compose(size, vecPosX, vecPosY);
}

void VideoView::emitTouch(int action, QVector<int>& vecPosX, QVector<int>& vecPosY)
{
    if (!vecPosX.isEmpty()) {
        emit touchEvent(action, vecPosX, vecPosY);
    }
}

void VideoView::updateFractions(const QPoint& pos)
{
    const double w = width();
    const double h = height();
    // A landscape view shows the portrait picture turned by -90 degrees, so the device's x runs
    // from the view's bottom to its top and its y from left to right. In a 1280 x 720 view a click
    // at (320, 180) gives x = 1 - 180/720 = 0.75 and y = 320/1280 = 0.25.
    if (m_orientation == Landscape) {
        m_percentX = float(1.0 - pos.y() / h);
        m_percentY = float(pos.x() / w);
    } else {
        m_percentX = float(pos.x() / w);
        m_percentY = float(pos.y() / h);
    }
}

void VideoView::mousePressEvent(QMouseEvent* event)
{
    if (m_recording) {
        return;
    }
    setFocus(Qt::OtherFocusReason);
    m_pressed = true;
    updateFractions(event->pos());
    QVector<int> xs;
    QVector<int> ys;
    buildTouchVectors(xs, ys);
    emitTouch(0, xs, ys);
    emit subControlTouchEvent(0, m_percentX, m_percentY);
    m_sentFraction = m_mirroredFraction = QPointF(m_percentX, m_percentY);
    m_sinceMove.start();
    m_sinceMirrored.start();
    QWidget::mousePressEvent(event);
}

void VideoView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_recording) {
        return;
    }
    if (m_pressed) {
        updateFractions(event->pos());
        // The device gets the newest position once per display frame; the group's members at most
        // one per kMoveIntervalMs, the rest dropped.
        const qint64 since = m_sinceMove.elapsed();
        if (since >= kFrameMs) {
            sendMove();
        } else if (!m_moveTimer->isActive()) {
            m_moveTimer->start(int(kFrameMs - since));
        }
        if (m_sinceMirrored.elapsed() >= kMoveIntervalMs) {
            sendMirroredMove();
        }
    }
    QWidget::mouseMoveEvent(event);
}

void VideoView::sendMove()
{
    m_moveTimer->stop();
    const QPointF now(m_percentX, m_percentY);
    if (!m_pressed || now == m_sentFraction) {
        return;
    }
    m_sentFraction = now;
    m_sinceMove.start();
    QVector<int> xs;
    QVector<int> ys;
    buildTouchVectors(xs, ys);
    emitTouch(2, xs, ys);
}

void VideoView::sendMirroredMove()
{
    const QPointF now(m_percentX, m_percentY);
    if (now == m_mirroredFraction) {
        return;
    }
    m_mirroredFraction = now;
    m_sinceMirrored.start();
    emit subControlTouchEvent(2, m_percentX, m_percentY);
}

void VideoView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_recording) {
        return;
    }
    if (m_pressed) {
        // The finger lifts where the pointer was let go: that position goes first.
        updateFractions(event->pos());
        sendMove();
        sendMirroredMove();
    }
    m_pressed = false;
    QVector<int> xs;
    QVector<int> ys;
    buildTouchVectors(xs, ys);
    emitTouch(1, xs, ys);
    emit subControlTouchEvent(1, m_percentX, m_percentY);
    QWidget::mouseReleaseEvent(event);
}

int VideoView::gestureStepSize()
{
    if (!m_controller) {
        return 0;
    }
    const QSize size = m_controller->touchSize();
    if (!size.isValid()) {
        return 0;
    }
    // One fortieth of the stream height: 32 pixels for a height of 1280. Callers treat 0 as "no
    // gesture possible".
    return int(size.height() * 0.1 * 0.25);
}

void VideoView::wheelEvent(QWheelEvent* event)
{
    if (m_recording || m_viewMode != 1) {
        return;
    }
    m_wheelAngle = event->angleDelta();
    if (m_gestureTimer == nullptr) {
        m_gestureTimer = new QTimer(this);
        m_gestureTimer->setInterval(kGestureStepMs);
        connect(m_gestureTimer, &QTimer::timeout, this, &VideoView::gestureStep);
    }
    // One gesture at a time: a wheel event that arrives while the finger is moving leaves its path
    // and target as they are.
    if (m_gestureTimer->isActive()) {
        return;
    }
    // Without a stream size the finger could never reach its target: no gesture at all.
    const int s = gestureStepSize();
    if (s <= 0) {
        return;
    }
    const QSize size = m_controller->touchSize();
    const int W = size.width();
    const int H = size.height();
    const int w = qMax(1, width());
    const int h = qMax(1, height());
    const QPoint pos = event->position().toPoint();
    const int lx = pos.x();
    const int ly = pos.y();
    // The pointer position in device pixels, using the same turn as updateFractions(). On a 720 x
    // 1280 stream shown in a 1280 x 720 view, (320, 180) becomes (540, 320).
    QPoint& c = m_gestureCentre;
    if (m_orientation == Landscape) {
        c = QPoint(W - W * ly / h, H * lx / w);
    } else {
        c = QPoint(W * lx / w, H * ly / h);
    }

    // A usual wheel notch is 120 units and counts as four steps: with s = 32, dy is 128. Where the
    // device reports pixel deltas, those are used unscaled instead.
    int dx = qRound(4 * s * m_wheelAngle.x() / 120.0);
    int dy = qRound(4 * s * m_wheelAngle.y() / 120.0);
    if (!event->pixelDelta().isNull()) {
        dx = event->pixelDelta().x();
        dy = event->pixelDelta().y();
    }

    // With Ctrl held this is a pinch around the centre, whose second finger buildGestureVectors()
    // mirrors. For dy = 128 the fingers start 128 pixels apart and end 256 apart; for dy = -128
    // they close from 256 to 128.
    if (m_ctrlHeld) {
        if (dy > 0) {
            m_gestureFinger = QPoint(c.x(), c.y() + dy / 2);
            m_gestureTarget = QPoint(c.x(), c.y() + dy);
        } else {
            m_gestureFinger = QPoint(c.x(), c.y() + dy);
            m_gestureTarget = QPoint(c.x(), c.y() + dy / 2);
        }
    } else if (m_orientation == Landscape) {
        // View axes are swapped here: a downward drag on the screen lowers the device's x.
        m_gestureFinger = QPoint(c.x() + dy, c.y() + dx);
        m_gestureTarget = QPoint(c.x() - dy, c.y() - dx);
    } else {
        // The drag is centred on the pointer and covers twice the delta. With dy = 128 and a step
        // of 32 the finger makes eight moves over 256 pixels and lifts on the ninth tick.
        m_gestureFinger = QPoint(c.x() - dx, c.y() - dy);
        m_gestureTarget = QPoint(c.x() + dx, c.y() + dy);
    }

    QVector<int> xs;
    QVector<int> ys;
    buildGestureVectors(xs, ys);
    emitTouch(0, xs, ys);
    m_gestureTimer->start();
}

void VideoView::buildGestureVectors(QVector<int>& vecPosX, QVector<int>& vecPosY)
{
    QVector<QPoint> fingers;
    if (m_ctrlHeld) {
        fingers.append(QPoint(m_gestureCentre.x(), 2 * m_gestureCentre.y() - m_gestureFinger.y()));
    }
    fingers.append(m_gestureFinger);
    touchComposer()->set(TouchComposer::Slot::Gesture, fingers);
    buildTouchVectors(vecPosX, vecPosY);
}

void VideoView::gestureStep()
{
    const int s = gestureStepSize();
    QVector<int> xs;
    QVector<int> ys;
    // A stream that went away mid-gesture lifts the finger instead of stepping by zero forever.
    if (m_gestureFinger != m_gestureTarget && s > 0) {
        m_gestureFinger.setY(stepToward(m_gestureFinger.y(), m_gestureTarget.y(), s));
        m_gestureFinger.setX(stepToward(m_gestureFinger.x(), m_gestureTarget.x(), s));
        buildGestureVectors(xs, ys);
        emitTouch(2, xs, ys);
        return;
    }
    m_gestureTimer->stop();
    touchComposer()->clear(TouchComposer::Slot::Gesture);
    buildTouchVectors(xs, ys);
    emitTouch(1, xs, ys);
}

void VideoView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control) {
        m_ctrlHeld = true;
    }
    QWidget::keyPressEvent(event);
}

void VideoView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control) {
        m_ctrlHeld = false;
    }
    QWidget::keyReleaseEvent(event);
}

void VideoView::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text is sent; text still being composed is not.
    if (!event->commitString().isEmpty()) {
        emit inputEvent(event->commitString());
    }
    QWidget::inputMethodEvent(event);
}

void VideoView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    // The frame is converted at the size the view covers on the screen (in the stream's own,
    // portrait orientation) and drawn 1:1, without scaling in the paint.
    const qreal ratio = devicePixelRatioF();
    const QSize covered = (QSizeF(size()) * ratio).toSize();
    const QSize paintSize = m_orientation == Landscape ? covered.transposed() : covered;
    QMutexLocker locker(&m_frameMutex);
    setPaintSize(paintSize.width(), paintSize.height());
    lockPaintBuffer();
    QPainter painter(this);
    if (m_paintBuffer != nullptr) {
        // The converted pixels are opaque: drawn as such, they are copied rather than blended.
        QImage frame(m_paintBuffer, m_paintWidth, m_paintHeight, m_paintStride, QImage::Format_RGB32);
        if (m_orientation == Landscape) {
            frame = frame.transformed(QTransform().rotate(-90.0), Qt::FastTransformation);
        }
        frame.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(0, 0), frame);
    } else {
        painter.fillRect(rect(), Qt::white);
    }
    unlockFrameBuffer();
}

QImage VideoView::lastFrame() const
{
    // Converting the held picture for a copy changes nothing the view shows.
    auto* display = const_cast<VideoView*>(this);
    display->lockFrameBufferForCopy();
    QImage frame;
    if (m_frameBuffer != nullptr) {
        const QImage full(m_frameBuffer, m_frameWidth, m_frameHeight, m_frameWidth * 4,
                          QImage::Format_ARGB32);
        // Both branches give an image with its own pixels, so it stays valid once the buffer is
        // unlocked and overwritten.
        frame = m_orientation == Landscape
                    ? full.transformed(QTransform().rotate(-90.0), Qt::FastTransformation)
                    : full.copy();
    }
    display->unlockFrameBuffer();
    return frame;
}

void VideoView::showEvent(QShowEvent* event)
{
    m_visible = true;
    QWidget::showEvent(event);
}

void VideoView::hideEvent(QHideEvent* event)
{
    m_visible = false;
    QWidget::hideEvent(event);
}

qint64 VideoView::msSinceLastFrame() const
{
    const qint64 last = m_lastFrameMs.load();
    return last < 0 ? -1 : steadyMs() - last;
}

void VideoView::onNewFrame()
{
    m_lastFrameMs = steadyMs();
    QMutexLocker locker(&m_frameMutex);
    // One queued repaint at a time: frames that arrive before it ran are painted by it. The flag
    // is cleared when the queued call runs, so the next frame queues the next repaint.
    if (m_visible && !m_repaintQueued.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_repaintQueued = false;
                update();
            },
            Qt::QueuedConnection);
    }
}

void VideoView::onScreenRotation(int rotation)
{
    QMetaObject::invokeMethod(
        this, [this, rotation] { applyLibraryRotation(rotation); }, Qt::QueuedConnection);
}

void VideoView::applyLibraryRotation(int rotation)
{
    if (m_viewMode != 1) {
        return;
    }
    // Even values are portrait and odd ones landscape, so 1 and 3 are shown alike. Unlike
    // setScreenOrientation() this leaves the size alone and only announces the orientation.
    m_orientation = (rotation % 2 == 0) ? Portrait : Landscape;
    emit screenRotation(m_orientation);
}

void VideoView::setScreenOrientation(ScreenOrientation orientation)
{
    m_orientation = orientation;
    // The sides are swapped on every call, whatever the orientation was before, so call this only
    // for a real change: a second call with the same value turns 640 x 360 back into 360 x 640.
    resize(height(), width());
    if (m_editOverlay != nullptr) {
        m_editOverlay->resize(size());
    }
    update();
    emit screenRotation(orientation);
}

void VideoView::onAuxiliaryKeyAction(int action)
{
    QVector<int> xs;
    QVector<int> ys;
    buildTouchVectors(xs, ys);
    emitTouch(action, xs, ys);
}

void VideoView::onRecordingStatusChanged(bool isRecording)
{
    // Mouse and wheel handlers return early while this is set, so dragging mapped keys sends no
    // touches to the device.
    m_recording = isRecording;
    if (m_editOverlay == nullptr) {
        m_editOverlay = new QWidget(this);
        m_editOverlay->setStyleSheet("background-color: rgba(0, 0, 0, 0.5);");
        // Below the mapped keys (children of the view too), so they can still be dragged.
        m_editOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (isRecording) {
        m_editOverlay->setGeometry(0, 0, width(), height());
        m_editOverlay->show();
        m_editOverlay->lower();
    } else {
        m_editOverlay->hide();
    }
}
