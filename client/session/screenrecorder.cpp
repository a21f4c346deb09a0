#include "session/screenrecorder.h"

#include "session/mp4writer.h"
#include "session/sessionlogging.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>

struct ScreenRecorder::Job
{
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

    std::mutex mutex; // guards the queue, the flags and owner
    std::condition_variable wake;
    std::deque<Item> queue;
    size_t queuedBytes = 0;
    bool stopping = false;
    bool dropping = false; // until the next key frame
    bool done = false;     // the writer has finished
    int keyFramesTaken = 0;
    ScreenRecorder* owner = nullptr; // told when done; cleared by the owner's destructor
    std::thread thread;

    // Writer thread until done; then read-only.
    std::unique_ptr<Mp4Writer> writer;
    QString path;
    int part = 0;
    int rotation = 0;
    QStringList files;
    int frames = 0;
    QString error;
};

namespace {

// Writers of destroyed recorders, joined by finishPending(). GUI thread.
std::vector<std::shared_ptr<ScreenRecorder::Job>>& orphans()
{
    static std::vector<std::shared_ptr<ScreenRecorder::Job>> jobs;
    return jobs;
}

void joinDoneOrphans()
{
    auto& jobs = orphans();
    for (auto it = jobs.begin(); it != jobs.end();) {
        bool done = false;
        {
            std::lock_guard<std::mutex> lock((*it)->mutex);
            done = (*it)->done;
        }
        if (done) {
            (*it)->thread.join();
            it = jobs.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

void ScreenRecorder::Job::run()
{
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) {
                break; // stopping, and everything received is written
            }
            item = std::move(queue.front());
            queue.pop_front();
            queuedBytes -= size_t(item.data.size());
        }
        write(item);
    }
    finishPart();
    qCInfo(lcSession).noquote() << "recording written:" << files.join(QStringLiteral(", ")) << frames
                                << "pictures";
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    if (owner) {
        ScreenRecorder* recorder = owner;
        // The owner's destructor clears owner under this lock first, so the post reaches a live
        // object; a recorder deleted before the call runs drops it.
        QMetaObject::invokeMethod(
            recorder,
            [recorder, this] {
                for (const std::shared_ptr<Job>& finishing : recorder->m_finishing) {
                    if (finishing.get() == this) {
                        recorder->onJobDone(finishing);
                        return;
                    }
                }
            },
            Qt::QueuedConnection);
    }
}

void ScreenRecorder::Job::write(const Item& item)
{
    if (item.data.isEmpty()) {
        rotation = item.rotation;
        return;
    }
    if (!error.isEmpty()) {
        return;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(item.data.constData());
    const auto size = size_t(item.data.size());
    if (writer && item.keyFrame &&
        (writer->rotation() != rotation || writer->parameters() != Mp4Writer::parameterSets(data, size))) {
        finishPart();
    }
    if (!writer) {
        if (!item.keyFrame) {
            return;
        }
        writer = std::make_unique<Mp4Writer>(partPath(path, part + 1), rotation);
        ++part;
    }
    if (!writer->write(data, size, item.keyFrame, item.timestampUs) && !writer->error().isEmpty()) {
        finishPart();
    }
}

void ScreenRecorder::Job::finishPart()
{
    if (!writer) {
        return;
    }
    const bool playable = writer->finish();
    if (playable) {
        files << writer->path();
        frames += writer->framesWritten();
    } else if (!writer->error().isEmpty()) {
        error = writer->error();
    } else {
        --part; // no key frame with usable parameters came: the name is free again
    }
    writer.reset();
}

ScreenRecorder::ScreenRecorder(QObject* parent) : QObject(parent) {}

ScreenRecorder::~ScreenRecorder()
{
    stop();
    static bool routineAdded = false;
    for (const std::shared_ptr<Job>& job : m_finishing) {
        {
            std::lock_guard<std::mutex> lock(job->mutex);
            job->owner = nullptr;
        }
        orphans().push_back(job);
    }
    if (!m_finishing.empty() && !routineAdded && QCoreApplication::instance()) {
        routineAdded = true;
        qAddPostRoutine(&ScreenRecorder::finishPending);
    }
    joinDoneOrphans();
}

void ScreenRecorder::finishPending()
{
    for (const std::shared_ptr<Job>& job : orphans()) {
        job->thread.join();
    }
    orphans().clear();
}

QString ScreenRecorder::partPath(const QString& path, int part)
{
    if (part <= 1) {
        return path;
    }
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-%1").arg(part) +
           suffix;
}

bool ScreenRecorder::start(const QString& path, int rotation)
{
    if (isRecording()) {
        return false;
    }
    auto job = std::make_shared<Job>();
    job->path = path;
    job->rotation = rotation & 3;
    job->owner = this;
    job->thread = std::thread([raw = job.get()] { raw->run(); });
    {
        std::lock_guard<std::mutex> lock(m_jobMutex);
        m_job = job;
    }
    m_files.clear();
    m_frames = 0;
    m_error.clear();
    qCInfo(lcSession).noquote() << "recording started:" << path;
    emit keyFrameWanted();
    return true;
}

void ScreenRecorder::stop()
{
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> lock(m_jobMutex);
        job.swap(m_job);
    }
    if (!job) {
        return;
    }
    m_finishing.push_back(job);
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->stopping = true;
    }
    job->wake.notify_one();
    qCInfo(lcSession) << "recording stopped; the writer finishes the files";
}

void ScreenRecorder::onJobDone(std::shared_ptr<Job> job)
{
    job->thread.join();
    m_finishing.erase(std::remove(m_finishing.begin(), m_finishing.end(), job), m_finishing.end());
    m_files = job->files;
    m_frames = job->frames;
    m_error = job->error;
    emit finished(m_files, m_error);
}

bool ScreenRecorder::isRecording() const
{
    std::lock_guard<std::mutex> lock(m_jobMutex);
    return m_job != nullptr;
}

bool ScreenRecorder::isFinishing() const
{
    return !m_finishing.empty();
}

int ScreenRecorder::keyFramesTaken() const
{
    std::lock_guard<std::mutex> lock(m_jobMutex);
    if (!m_job) {
        return 0;
    }
    std::lock_guard<std::mutex> jobLock(m_job->mutex);
    return m_job->keyFramesTaken;
}

void ScreenRecorder::onAccessUnit(const uint8_t* data, size_t size, bool keyFrame, uint64_t timestampUs)
{
    std::lock_guard<std::mutex> lock(m_jobMutex);
    if (!m_job) {
        return;
    }
    Job& job = *m_job;
    bool wantKeyFrame = false;
    {
        std::lock_guard<std::mutex> jobLock(job.mutex);
        if (keyFrame) {
            job.dropping = false;
        }
        if (!job.dropping && job.queuedBytes + size > kMaxQueuedBytes) {
            job.dropping = true;
            wantKeyFrame = true;
            qCWarning(lcSession)
                << "recording: the disk falls behind; pictures are skipped until the next key frame";
        }
        if (!job.dropping) {
            Job::Item item;
            item.data = QByteArray(reinterpret_cast<const char*>(data), int(size));
            item.keyFrame = keyFrame;
            item.timestampUs = timestampUs;
            job.keyFramesTaken += keyFrame ? 1 : 0;
            job.queuedBytes += size;
            job.queue.push_back(std::move(item));
        }
    }
    job.wake.notify_one();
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
        std::lock_guard<std::mutex> lock(m_jobMutex);
        if (!m_job) {
            return;
        }
        {
            std::lock_guard<std::mutex> jobLock(m_job->mutex);
            Job::Item item;
            item.rotation = rotation & 3;
            m_job->queue.push_back(std::move(item));
        }
        m_job->wake.notify_one();
    }
    emit keyFrameWanted();
}
