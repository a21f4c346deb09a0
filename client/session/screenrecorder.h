#pragma once

#include "swplay/accessunitobserver.h"
#include "swplay/soundpacketobserver.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Records a device's received H.264 stream into MP4 files without re-encoding. It observes the
// data source (AccessUnitObserver, called on the network thread), which only copies each access
// unit into a queue; a writer thread of its own (a WorkerThread per recording) muxes them
// (Mp4Writer). The first file starts at the first key frame after start(). When the picture turns
// or changes size (a rotation, a new quality, a new connection), the running file is finished at
// the next key frame and the recording goes on in "<name>-2.mp4", "<name>-3.mp4", ..., so every
// file plays with the right size and turn.
//
// Each picture carries the time it was received, so shown, on the recorder's clock, and the last
// one lasts until the recording stops (or the next part starts). A recording started with sound
// also observes the device's sound packets (SoundPacketObserver, network thread) and stores them,
// still Opus, in a sound track of each part; their device times are moved onto the recorder's clock
// by the smallest difference between a received picture's arrival and its device time seen so far,
// so the sound stands to the pictures as it did on the device (while only pictures sent again of a
// still screen have come, by the sound packets' own smallest difference).
//
// Stopping never waits for the disk: stop() tells the writer, which writes what was received and
// the index on its own thread and then reports the files by finished(). A recorder destroyed
// while its writer still works leaves the writer to finish the files alone; finishPending() waits
// for those, and runs when the application object goes. start(), stop(), the getters and
// finishPending() are for the GUI thread.
class ScreenRecorder : public QObject, public swplay::AccessUnitObserver, public swplay::SoundPacketObserver
{
    Q_OBJECT

public:
    // Received bytes waiting for the writer above which access units are dropped until the next
    // key frame (a disk that cannot keep up costs bounded memory).
    static constexpr size_t kMaxQueuedBytes = 64u * 1024u * 1024u;

    // Microseconds of a steady clock.
    using Clock = std::function<int64_t()>;

    explicit ScreenRecorder(QObject* parent = nullptr);
    // Returns at once; a writer still at work finishes its files on its own.
    ~ScreenRecorder() override;

    // Starts a recording into path (a ".mp4" file; later parts beside it); rotation is the device's
    // at the start (0..3 quarter turns). withSound: the parts get a sound track once the sound's
    // format is known (onSoundFormat). False when one is running already; a recording still being
    // written does not stand in the way.
    bool start(const QString& path, int rotation, bool withSound = false);
    // Ends the recording: nothing more is taken, and the writer finishes the files (finished()).
    // Harmless when none runs.
    void stop();
    // A recording runs (started and not stopped).
    bool isRecording() const;
    // A stopped recording's writer has not reported yet.
    bool isFinishing() const;

    // The last finished recording's files, pictures and error (empty when none).
    QStringList files() const { return m_files; }
    int framesWritten() const { return m_frames; }
    QString error() const { return m_error; }
    // Key frames taken into the running recording since start(); any thread. A picture shown after
    // the first of them is in the file.
    int keyFramesTaken() const;

    // The path of part n (1: path itself).
    static QString partPath(const QString& path, int part);
    // Waits until the writers of destroyed recorders have finished their files.
    static void finishPending();
    // For tests: the clock pictures and the stop are timed by (a steady clock at first). Set it
    // before the first start().
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // AccessUnitObserver, on the network thread.
    void onAccessUnit(const uint8_t* data, size_t size, bool keyFrame, uint64_t timestampUs) override;
    void onStreamRestart(int rotation) override;
    void onRotation(int rotation) override;
    // SoundPacketObserver, on the network thread (the format also on the thread that sets the
    // observer). Only Opus is taken.
    void onSoundFormat(int codec, int sampleRate, int channels, int packetUs) override;
    void onSoundPacket(const uint8_t* data, size_t size, uint32_t sequence, uint64_t timestampUs) override;

signals:
    // The recording needs a key frame (its start, a turn, dropped units). Emitted on any thread.
    void keyFrameWanted();
    // A stopped recording's writer is done: the files written, each playable, and the error (empty
    // when none). GUI thread.
    void finished(const QStringList& files, const QString& error);

public:
    // One recording's queue and writer, shared by the recorder and the writer thread.
    struct Job;

private:
    void onJobDone(std::shared_ptr<Job> job);
    int64_t now() const { return m_clock(); }

    Clock m_clock;
    mutable std::mutex m_jobMutex;                 // guards m_job against the observer's threads
    std::shared_ptr<Job> m_job;                    // the running recording; set on the GUI thread
    std::vector<std::shared_ptr<Job>> m_finishing; // stopped, still writing; GUI thread
    QStringList m_files;
    int m_frames = 0;
    QString m_error;
};
