/*
 * Passes received video from the network thread to a writer thread through a queue guarded by
 * m_mutex. The observer callbacks copy units and rotations into the queue in arrival order; run()
 * takes them out one at a time and write() puts them into the current part, opening a new one when
 * the picture format changes. start() resets everything before the thread exists, and stop() joins
 * it before the results are read, so the file fields need no lock.
 */
#include "session/screenrecorder.h"

#include "session/mp4writer.h"
#include "session/sessionlogging.h"

#include <QFileInfo>

ScreenRecorder::ScreenRecorder(QObject* parent) : QObject(parent) {}

ScreenRecorder::~ScreenRecorder()
{
    stop();
}

QString ScreenRecorder::partPath(const QString& path, int part)
{
    if (part <= 1) {
        return path;
    }
    // Only the last suffix is split off: part 2 of "v/a.b.mp4" is "v/a.b-2.mp4".
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-%1").arg(part) +
           suffix;
}

bool ScreenRecorder::start(const QString& path, int rotation)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_recording) {
            return false;
        }
        m_queue.clear();
        m_queuedBytes = 0;
        m_recording = true;
        m_stopping = false;
        m_dropping = false;
        m_keyFramesTaken = 0;
    }
    m_path = path;
    m_part = 0;
    m_rotation = rotation & 3;
    m_files.clear();
    m_frames = 0;
    m_error.clear();
    m_thread = std::thread([this] { run(); });
    qCInfo(lcSession).noquote() << "recording started:" << path;
    // A part can only begin with a key frame, so one is requested at once instead of waiting for
    // the stream's next.
    emit keyFrameWanted();
    return true;
}

QStringList ScreenRecorder::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_recording) {
            return m_files;
        }
        m_stopping = true;
    }
    m_wake.notify_one();
    // Joined without holding the mutex, which the writer needs to empty the queue.
    m_thread.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_recording = false;
    }
    qCInfo(lcSession).noquote() << "recording stopped:" << m_files.join(QStringLiteral(", ")) << m_frames
                                << "pictures";
    return m_files;
}

bool ScreenRecorder::isRecording() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recording;
}

int ScreenRecorder::keyFramesTaken() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keyFramesTaken;
}

void ScreenRecorder::onAccessUnit(const uint8_t* data, size_t size, bool keyFrame, uint64_t timestampUs)
{
    bool wantKeyFrame = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_recording || m_stopping) {
            return;
        }
        // A key frame ends the dropping, but is itself measured against the limit below. If the
        // queue is still too full, dropping starts again and another key frame is requested.
        if (keyFrame) {
            m_dropping = false;
        }
        if (!m_dropping && m_queuedBytes + size > kMaxQueuedBytes) {
            m_dropping = true;
            wantKeyFrame = true;
            qCWarning(lcSession)
                << "recording: the disk falls behind; pictures are skipped until the next key frame";
        }
        if (!m_dropping) {
            Item item;
            item.data = QByteArray(reinterpret_cast<const char*>(data), int(size));
            item.keyFrame = keyFrame;
            item.timestampUs = timestampUs;
            m_keyFramesTaken += keyFrame ? 1 : 0;
            m_queuedBytes += size;
            m_queue.push_back(std::move(item));
        }
    }
    m_wake.notify_one();
    if (wantKeyFrame) {
        emit keyFrameWanted();
    }
}

void ScreenRecorder::onStreamRestart(int rotation)
{
    onRotation(rotation);
}

void ScreenRecorder::onRotation(int rotation)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_recording || m_stopping) {
            return;
        }
        Item item;
        item.rotation = rotation & 3;
        // Rotations are queued even while units are dropped, and their empty data adds nothing to
        // m_queuedBytes.
        m_queue.push_back(std::move(item));
    }
    m_wake.notify_one();
    emit keyFrameWanted();
}

void ScreenRecorder::run()
{
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // The wait ends with an empty queue only when stopping, so queued units are written
            // before the thread ends.
            if (m_queue.empty()) {
                break; // stopping, and everything received is written
            }
            item = std::move(m_queue.front());
            m_queue.pop_front();
            m_queuedBytes -= size_t(item.data.size());
        }
        write(item);
    }
    finishPart();
}

void ScreenRecorder::write(const Item& item)
{
    if (item.data.isEmpty()) {
        // The turn is only noted here; the part changes at the next key frame, so pictures in
        // between stay in the old file.
        m_rotation = item.rotation;
        return;
    }
    // After a failed part the rest of the recording is consumed without being written, so the
    // queue still empties.
    if (!m_error.isEmpty()) {
        return;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(item.data.constData());
    const auto size = size_t(item.data.size());
    if (m_writer && item.keyFrame &&
        (m_writer->rotation() != m_rotation ||
         m_writer->parameters() != Mp4Writer::parameterSets(data, size))) {
        finishPart();
    }
    if (!m_writer) {
        // Pictures before the first key frame cannot be decoded and are skipped.
        if (!item.keyFrame) {
            return;
        }
        m_writer = std::make_unique<Mp4Writer>(partPath(m_path, m_part + 1), m_rotation);
        ++m_part;
    }
    // A refused unit without an error text leaves the part open for the next one.
    if (!m_writer->write(data, size, item.keyFrame, item.timestampUs) && !m_writer->error().isEmpty()) {
        finishPart();
    }
}

void ScreenRecorder::finishPart()
{
    if (!m_writer) {
        return;
    }
    const bool playable = m_writer->finish();
    if (playable) {
        m_files << m_writer->path();
        m_frames += m_writer->framesWritten();
    } else if (!m_writer->error().isEmpty()) {
        m_error = m_writer->error();
    } else {
        --m_part; // no key frame with usable parameters came: the name is free again
    }
    m_writer.reset();
}
