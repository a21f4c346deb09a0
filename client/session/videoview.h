#pragma once

#include "swplay/videodisplaywinbase.h"
#include "widgets/screenorientation.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <atomic>

class KeyTouchSource;
class QTimer;
class StreamController;
class TouchComposer;

// Shows one device's video and turns mouse, wheel and input-method input over it into touches and
// text for the device. It is the streaming library's display at the same time: the library writes
// frames into the display base's buffer and calls the notices on its own threads; those only queue
// work to the GUI thread. Everything else runs on the GUI thread.
//
// Touches carry the complete list of pointers down after the change, in device pixels of the
// portrait screen, as the session's TouchComposer puts it together from its slots (the view fills
// the wheel gesture's and the mouse's); with no pointer down the list is the single pair (-1, -1).
class VideoView : public QWidget, public VideoDisplayWinBase
{
    Q_OBJECT

public:
    // Minimum time between two mirrored mouse moves (subControlTouchEvent); moves in between are
    // dropped.
    static constexpr int kMoveIntervalMs = 50;
    // A drag's moves to this view's own device are coalesced to the newest one per display frame.
    static constexpr int kFrameMs = 16;
    // Period of one wheel-gesture step.
    static constexpr int kGestureStepMs = 50;
    // Threads converting each picture of an interactive view (a tile converts on one).
    static constexpr int kInteractiveConversionThreads = 4;

    explicit VideoView(QWidget* parent = nullptr);
    ~VideoView() override;

    // The controller whose stream size maps fractions to device pixels; without one no touch is built.
    void setStreamController(StreamController* controller);
    // The composer whose slots this view fills (the session's; not owned). Until one is set the view
    // uses one of its own.
    void setTouchComposer(TouchComposer* composer);
    TouchComposer* touchComposer() const;
    // The key mapping over this view (may be null); its sigRecordingStatusChanged switches editing.
    void setKeyboardMapMgr(KeyTouchSource* keyMapMgr);
    // Sets the orientation, swaps the view's sides and emits screenRotation.
    void setScreenOrientation(ScreenOrientation orientation);
    ScreenOrientation screenOrientation() const { return m_orientation; }
    // 1 interactive view (window or master view), 2 group-control tile (no wheel, no rotation notices).
    void setViewMode(int mode);
    int viewMode() const { return m_viewMode; }

    bool isRecording() const { return m_recording; }
    // Last mouse position as fractions of the device screen, -1 before the first press.
    float percentX() const { return m_percentX; }
    float percentY() const { return m_percentY; }
    // The newest frame at the stream's full size, turned like the view (null before the first
    // frame). Converted from the decoded picture on request: the view itself paints a frame
    // converted at its own size.
    QImage lastFrame() const;
    // Milliseconds since the library last handed this view a picture; -1 before the first.
    qint64 msSinceLastFrame() const;
    // Whether a wheel gesture is being played out.
    bool isGestureRunning() const;

    // The current touch list (TouchComposer::compose), with the mouse pointer while pressed.
    // Appends to the given vectors. Nothing without a live controller.
    void buildTouchVectors(QVector<int>& vecPosX, QVector<int>& vecPosY);

    // Library notices; called on a library thread.
    void onScreenRotation(int rotation) override;
    void onNewFrame() override;

public slots:
    // A mapped key went down or up: sends the current touch list with that action.
    void onAuxiliaryKeyAction(int action);
    // Key-map editing on or off: shows or hides the dark editing overlay.
    void onRecordingStatusChanged(bool isRecording);

signals:
    void touchEvent(int action, QVector<int>& vecPercentX, QVector<int>& vecPercentY);
    void subControlTouchEvent(int action, float percentX, float percentY);
    void screenRotation(ScreenOrientation orientation);
    void inputEvent(QString inputString);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Emits touchEvent unless there is nothing to send (no controller).
    void emitTouch(int action, QVector<int>& vecPosX, QVector<int>& vecPosY);
    // Sends the newest mouse position of a drag as a move (device and mirrored as due).
    void sendMove();
    void sendMirroredMove();
    void updateFractions(const QPoint& pos);
    void gestureStep();
    void buildGestureVectors(QVector<int>& vecPosX, QVector<int>& vecPosY);
    void applyLibraryRotation(int rotation);
    int gestureStepSize();

    bool m_pressed = false;
    bool m_ctrlHeld = false;
    bool m_recording = false;
    float m_percentX = -1.0f;
    float m_percentY = -1.0f;
    ScreenOrientation m_orientation = Portrait;
    int m_viewMode = 1;
    QMutex m_frameMutex;
    std::atomic<qint64> m_lastFrameMs{-1}; // steady clock, written on the library's thread
    QTimer* m_gestureTimer = nullptr;
    QPoint m_gestureTarget;
    QPoint m_gestureFinger;
    QPoint m_gestureCentre;
    QPoint m_wheelAngle;
    QElapsedTimer m_sinceMove;     // since the last move sent to the device
    QElapsedTimer m_sinceMirrored; // since the last mirrored move
    QTimer* m_moveTimer = nullptr; // sends a coalesced move at the end of the frame
    QPointF m_sentFraction;        // the mouse position the device has last
    QPointF m_mirroredFraction;    // the mouse position mirrored last
    QWidget* m_editOverlay = nullptr;
    QPointer<StreamController> m_controller;
    QPointer<KeyTouchSource> m_keyMapMgr;
    TouchComposer* m_ownComposer = nullptr; // Qt child
    QPointer<TouchComposer> m_composer;
    std::atomic<bool> m_visible{false};
    std::atomic<bool> m_repaintQueued{false};
};
