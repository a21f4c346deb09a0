#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>

class CameraSource;
class MultimediaWorker;
class QTimer;
class WorkerThread;

// The process-wide camera forwarding of every session. While at least one session asks for the
// camera it takes a still picture every kCapturePeriodMs, has it encoded as JPEG on its worker
// thread and re-emits the bytes through sigSendPicture on the GUI thread; each asking session's
// StreamController sends them to its device.
//
// The capture runs while any session needs it: start() and stop() name the asking session, and the
// camera stops only when the last one stops (or ends). Without a camera nothing is captured or sent.
//
// The source is the PC's default camera, or a moving test picture when the environment variable
// KAVIO_CAMERA is "test" (1280 x 720) or "test:<width>x<height>", read once when the manager is
// created.
//
// GUI thread only (camera, timer and capture requests); encoding runs on the worker thread.
class MultimediaMgr : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCapturePeriodMs = 100;

    // The one manager, created and set up on first use; never destroyed before the process ends.
    static MultimediaMgr* instance();

    // A manager capturing from `source` (taken over as a child). instance() builds the configured
    // one; tests build their own. Destroying it stops and waits for the worker thread (pictures not
    // yet encoded are dropped).
    explicit MultimediaMgr(CameraSource* source, QObject* parent = nullptr);
    ~MultimediaMgr() override;

    // `session` needs the camera: starts the camera, restarts the capture period and, when the
    // camera is already active, captures one picture at once (also for a repeated start).
    void start(const QObject* session);
    // `session` no longer needs the camera; the camera stops once no session needs it. A session
    // that never asked changes nothing.
    void stop(const QObject* session);

    bool isCapturing() const { return !m_sessions.isEmpty(); }
    int sessionCount() const { return m_sessions.size(); }
    CameraSource* source() const { return m_source; }

    // The source KAVIO_CAMERA selects, created with `parent`.
    static CameraSource* createConfiguredSource(QObject* parent);

signals:
    // One JPEG picture (GUI thread).
    void sigSendPicture(QByteArray ba);
    // Never emitted: no audio is captured.
    void sigSendAudioData(QByteArray ba);
    void sigAudioDataChanged(QByteArray ba);

public slots:
    // Timer tick: asks an active camera for one picture.
    void onProcessVideoFrame();
    void onProcessAudioData() {}

private:
    CameraSource* m_source = nullptr;
    WorkerThread* m_thread = nullptr; // the encoder's thread; started here, ended by the destructor
    QTimer* m_timer = nullptr;
    MultimediaWorker* m_worker = nullptr; // lives on m_thread; deleted when the thread finishes
    QSet<const QObject*> m_sessions;
};
