#pragma once

#include "swplay/accessunitobserver.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class Mp4Writer;

// Records a device's received H.264 stream into MP4 files without re-encoding. It observes the
// data source (AccessUnitObserver, called on the network thread), which only copies each access
// unit into a queue; a writer thread of its own muxes them (Mp4Writer). The first file starts at
// the first key frame after start(). When the picture turns or changes size (a rotation, a new
// quality, a new connection), the running file is finished at the next key frame and the recording
// goes on in "<name>-2.mp4", "<name>-3.mp4", ..., so every file plays with the right size and
// turn. start(), stop() and the getters are for the GUI thread; stop() (or the destructor) always
// writes the index of the file under way, so what was recorded stays playable.
class ScreenRecorder : public QObject, public swplay::AccessUnitObserver
{
    Q_OBJECT

public:
    // Received bytes waiting for the writer above which access units are dropped until the next
    // key frame (a disk that cannot keep up costs bounded memory).
    static constexpr size_t kMaxQueuedBytes = 64u * 1024u * 1024u;

    explicit ScreenRecorder(QObject* parent = nullptr);
    ~ScreenRecorder() override;

    // Starts a recording into path (a ".mp4" file; later parts beside it); rotation is the device's
    // at the start (0..3 quarter turns). False when one is running already.
    bool start(const QString& path, int rotation);
    // Ends the recording: waits for the writer to write what was received and the index. Returns
    // the files written, each playable. Harmless when none runs.
    QStringList stop();
    bool isRecording() const;

    // The last recording's files, pictures and error (empty when none), once stopped.
    QStringList files() const { return m_files; }
    int framesWritten() const { return m_frames; }
    // Key frames taken into the running recording since start(); any thread. A picture shown after
    // the first of them is in the file.
    int keyFramesTaken() const;
    QString error() const { return m_error; }

    // The path of part n (1: path itself).
    static QString partPath(const QString& path, int part);

    // AccessUnitObserver, on the network thread.
    void onAccessUnit(const uint8_t* data, size_t size, bool keyFrame, uint64_t timestampUs) override;
    void onStreamRestart(int rotation) override;
    void onRotation(int rotation) override;

signals:
    // The recording needs a key frame (its start, a turn, dropped units). Emitted on any thread.
    void keyFrameWanted();

private:
    struct Item
    {
        QByteArray data; // empty: a rotation
        bool keyFrame = false;
        uint64_t timestampUs = 0;
        int rotation = 0;
    };

    // Writer thread.
    void run();
    void write(const Item& item);
    void finishPart();

    mutable std::mutex m_mutex; // guards the queue and the flags below
    std::condition_variable m_wake;
    std::deque<Item> m_queue;
    size_t m_queuedBytes = 0;
    bool m_recording = false;
    bool m_stopping = false;
    bool m_dropping = false; // until the next key frame
    int m_keyFramesTaken = 0;
    std::thread m_thread;

    // Writer thread while recording; the GUI thread after stop() joined it.
    std::unique_ptr<Mp4Writer> m_writer;
    QString m_path;
    int m_part = 0;
    int m_rotation = 0;
    QStringList m_files;
    int m_frames = 0;
    QString m_error;
};
