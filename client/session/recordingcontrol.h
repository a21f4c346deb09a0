#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class DeviceSession;
class MenuBar;
class QTimer;
class QWidget;
class ScreenRecorder;
class StreamController;
class VideoView;

// The device window's screen recording: the function bar's record button and Ctrl+Alt+R start and
// stop it, the bar shows the running time, and the files go to the user's videos folder (the home
// folder without one). A lost stream or the window closing (this object's destruction) ends the
// recording with its files finished. Drives the session's ScreenRecorder, which observes the
// controller's stream while it runs. GUI thread; created and owned by the device window.
class RecordingControl : public QObject
{
    Q_OBJECT

public:
    // `session` is a device window's (it has a recorder) and outlives this object.
    RecordingControl(QWidget* window, MenuBar* bar, DeviceSession* session, VideoView* view);
    // The window's session has stopped by then; the recorder's destruction finishes the files.
    ~RecordingControl() override = default;

    // Starts or stops.
    void toggle();
    // Starts a recording into path; false when one runs or no connection is up.
    bool start(const QString& path);
    // Ends the recording and tells the user where its files are. Harmless when none runs.
    void stop();
    bool isRecording() const;
    ScreenRecorder* recorder() const { return m_recorder; }

    // A new file name in the videos folder, made if missing.
    static QString proposedPath();
    // "mm:ss" (or "h:mm:ss") of a duration.
    static QString elapsedText(qint64 ms);

private:
    void onConnectionStateChanged(int state);
    void showTime();

    QWidget* m_window;
    MenuBar* m_bar;
    QPointer<StreamController> m_controller;
    VideoView* m_view;
    ScreenRecorder* m_recorder; // the session's
    QTimer* m_clock;            // Qt child
    QElapsedTimer m_elapsed;
    bool m_connected = false; // the session's connection is logged in
};
