#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QString>

class StreamController;
class VideoView;

// The statistics drawn over a device's video, toggled by Ctrl+Alt+S and a click on the window's
// delay read-out: pictures per second received (the library's play information) and painted (the
// view's paints), bit rate, round trip and frame lag, the bit rate the device's rate control aims
// at, the link's rate, queue delay and the device's unsent bytes as the device measures them, the time from a
// press on the view to the next painted picture, the decoder thread's time per picture for decoding and for
// presenting it to the view (the conversion done ahead there), the automatic-quality level with the stream
// size, and the reconnections. A translucent label that is a child of the view; its text changes once a
// second with the play information, so showing it costs the view one small repaint a second. GUI thread;
// owned by the view (Qt child), created by the device window.
class StatsOverlay : public QLabel
{
    Q_OBJECT

public:
    StatsOverlay(VideoView* view, StreamController* controller, QWidget* shortcutWindow,
                 QWidget* clickTarget);

    void toggle();
    int reconnections() const { return m_reconnections; }
    int paintedFps() const { return m_paintedFps; }
    int inputToFrameMs() const { return m_inputToFrameMs; }

    // The overlay's text for a play-information JSON text and the figures measured here, with its
    // labels in the installed language; numbers keep one form in every language.
    struct Figures
    {
        int paintedFps = 0;
        int inputToFrameMs = -1; // -1: no press yet
        double decodeMs = 0;     // per picture
        double convertMs = 0;    // per picture
        int reconnections = 0;
    };
    static QString describe(const QString& playInfo, const Figures& figures);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onPlayInfo(const QString& info);
    void onConnectionStateChanged(int state);

    void measureDecoder();

    VideoView* m_view;
    QPointer<StreamController> m_controller;
    quint64 m_decoded = 0;
    quint64 m_decodeUs = 0;
    quint64 m_presentUs = 0;
    double m_decodeMs = 0;
    double m_convertMs = 0;
    QWidget* m_clickTarget;
    QElapsedTimer m_sinceUpdate;
    QElapsedTimer m_sincePress;
    bool m_pressPending = false;
    int m_paints = 0;
    int m_paintedFps = 0;
    int m_inputToFrameMs = -1; // -1: no press yet
    int m_reconnections = 0;
};
