#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class DeviceSession;
class DeviceSound;
class MenuBar;
class QTimer;
class QWidget;
class ScreenRecorder;
class StreamController;
class VideoView;

// The device window's screen recording: the function bar's record button and Ctrl+Alt+R start and
// stop it, the bar shows the running time, and the files go to the user's videos folder (the home
// folder without one). A lost stream or the window closing ends the recording; the recorder
// finishes its files on its own thread either way. Drives the session's ScreenRecorder, which observes the
// controller's stream while it runs, and its sound too when the window's sound is on at the start
// (a sound muted later leaves silence in the file). GUI thread; created and owned by the device window.
class RecordingControl : public QObject
{
    Q_OBJECT

public:
    // `session` is a device window's (it has a recorder) and outlives this object.
    RecordingControl(QWidget* window, MenuBar* bar, DeviceSession* session, VideoView* view);
    ~RecordingControl() override = default;

    // Starts or stops.
    void toggle();
    // Starts a recording into path; false when one runs or no connection is up.
    bool start(const QString& path);
    // Ends the recording; once the recorder has written them, a toast tells the user where its
    // files are. Harmless when none runs.
    void stop();
    bool isRecording() const;
    ScreenRecorder* recorder() const { return m_recorder; }

    // A new file name in the videos folder, made if missing.
    static QString proposedPath();
    // "mm:ss" (or "h:mm:ss") of a duration.
    static QString elapsedText(qint64 ms);

private:
    void onConnectionStateChanged(int state);
    void onFinished(const QStringList& files, const QString& error);
    void showTime();

    QWidget* m_window;
    MenuBar* m_bar;
    QPointer<StreamController> m_controller;
    VideoView* m_view;
    ScreenRecorder* m_recorder;    // the session's
    QPointer<DeviceSound> m_sound; // the session's, null without one
    QTimer* m_clock;               // Qt child
    QElapsedTimer m_elapsed;
    bool m_connected = false; // the session's connection is logged in
};
