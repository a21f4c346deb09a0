#include "session/screenrecorder.h"

#include "session/mp4writer.h"
#include "session/sessionlogging.h"
#include "session/workerthread.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <deque>

struct ScreenRecorder::Job
{
    struct Item
    {
        enum class Kind
        {
            Picture,
            Rotation,
            SoundFormat,
            Sound
        };
        Kind kind = Kind::Picture;
        QByteArray data;
        bool keyFrame = false;
        int64_t timeUs = 0; // on the recorder's clock
        int rotation = 0;
        Mp4Writer::Sound sound;
    };

    // GUI thread: moves the writer onto its thread and starts it.
    void startWriter();
    // Writer thread: writes what was queued.
    void writeQueued();
    // Writer thread, after the stop: writes the rest and the index, reports, ends the thread.
    void finish();
    void write(const Item& item);
    void finishPart(int64_t endUs);
    // Observer threads, under mutex: a picture's arrival and device time; the time on the
    // recorder's clock of a sound packet that arrived at arrivalUs.
    void pictureArrived(int64_t arrivalUs, uint64_t deviceUs);
    int64_t soundTime(int64_t arrivalUs, uint64_t deviceUs);
    // Observer threads: queues an item unless the queue is full (then false).
    bool push(Item&& item);

    std::mutex mutex; // guards the queue, the flags, the offset and owner
    std::deque<Item> queue;
    size_t queuedBytes = 0;
    int64_t endUs = 0;     // the stop's time, set before the finish is posted
    bool dropping = false; // until the next key frame
    bool done = false;     // the writer has finished
    int keyFramesTaken = 0;
    // The smallest arrival minus device time of the pictures and of the sound packets so far.
    bool hasPictureOffset = false;
    int64_t pictureOffsetUs = 0;
    bool hasSoundOffset = false;
    int64_t soundOffsetUs = 0;
    ScreenRecorder* owner = nullptr; // told when done; cleared by the owner's destructor

    // Set before the thread starts.
    bool withSound = false;

    // Writer thread until done; then read-only.
    std::unique_ptr<Mp4Writer> writer;
    QString path;
    int part = 0;
    int rotation = 0;
    bool hasSound = false;
    Mp4Writer::Sound sound;
    int64_t lastUs = 0; // the newest picture's time
    QStringList files;
    int frames = 0;
    QString error;

    // The writer's thread and its worker (which lives there and is deleted by the thread's end);
    // last, so the thread has ended before anything it uses goes.
    QObject* worker = nullptr;
    std::unique_ptr<WorkerThread> thread;
};

namespace {

// The sound codec the files carry (the wire's code for Opus).
constexpr int kOpusCodec = 1;
// How often the writer takes the received items.
constexpr int kWriteEveryMs = 100;
// How far after its arrival a sound packet may be placed by the pictures' delay (a device sends
// its sound a little ahead of time, and its pictures take their coding time).
constexpr int64_t kSoundAheadUs = 150000;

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
            (*it)->thread->wait();
            it = jobs.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

void ScreenRecorder::Job::startWriter()
{
    thread = std::make_unique<WorkerThread>(QStringLiteral("recording writer"));
    worker = new QObject;
    // The observers do not wake the writer for each item: it takes what came every kWriteEveryMs,
    // away from the moments a picture arrives and is decoded and painted.
    auto* timer = new QTimer(worker);
    timer->setInterval(kWriteEveryMs);
    QObject::connect(timer, &QTimer::timeout, worker, [this] { writeQueued(); });
    thread->adopt(worker);
    QMetaObject::invokeMethod(
        timer, [timer] { timer->start(); }, Qt::QueuedConnection);
    thread->start();
}

void ScreenRecorder::Job::writeQueued()
{
    std::deque<Item> batch;
    {
        std::lock_guard<std::mutex> lock(mutex);
        batch.swap(queue);
    }
    size_t written = 0;
    for (const Item& item : batch) {
        write(item);
        written += size_t(item.data.size());
    }
    std::lock_guard<std::mutex> lock(mutex);
    queuedBytes -= written; // the bytes count against the bound until they are written
}

void ScreenRecorder::Job::finish()
{
    // The stop took the job from the observers first, so nothing is queued after this.
    writeQueued();
    int64_t end = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        end = endUs;
    }
    finishPart(end);
    qCInfo(lcSession).noquote() << "recording written:" << files.join(QStringLiteral(", ")) << frames
                                << "pictures";
    thread->quit();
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
    switch (item.kind) {
    case Item::Kind::Rotation:
        rotation = item.rotation;
        return;
    case Item::Kind::SoundFormat:
        hasSound = withSound;
        sound = item.sound;
        return;
    case Item::Kind::Sound:
        if (writer && error.isEmpty()) {
            writer->writeSound(reinterpret_cast<const uint8_t*>(item.data.constData()),
                               size_t(item.data.size()), item.timeUs);
        }
        return;
    case Item::Kind::Picture:
        break;
    }
    if (!error.isEmpty()) {
        return;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(item.data.constData());
    const auto size = size_t(item.data.size());
    if (writer && item.keyFrame &&
        (writer->rotation() != rotation || writer->parameters() != Mp4Writer::parameterSets(data, size) ||
         (writer->hasSound() && hasSound && writer->sound() != sound))) {
        finishPart(item.timeUs);
    }
    if (!writer) {
        if (!item.keyFrame) {
            return;
        }
        writer = std::make_unique<Mp4Writer>(partPath(path, part + 1), rotation, hasSound ? &sound : nullptr);
        ++part;
    }
    lastUs = std::max(lastUs, item.timeUs);
    if (!writer->write(data, size, item.keyFrame, item.timeUs) && !writer->error().isEmpty()) {
        finishPart(item.timeUs);
    }
}

void ScreenRecorder::Job::finishPart(int64_t endUs)
{
    if (!writer) {
        return;
    }
    const bool playable = writer->finish(std::max(endUs, lastUs));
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

void ScreenRecorder::Job::pictureArrived(int64_t arrivalUs, uint64_t deviceUs)
{
    const int64_t offset = arrivalUs - int64_t(deviceUs);
    if (!hasPictureOffset || offset < pictureOffsetUs) {
        pictureOffsetUs = offset;
        hasPictureOffset = true;
    }
}

int64_t ScreenRecorder::Job::soundTime(int64_t arrivalUs, uint64_t deviceUs)
{
    const int64_t offset = arrivalUs - int64_t(deviceUs);
    if (!hasSoundOffset || offset < soundOffsetUs) {
        soundOffsetUs = offset;
        hasSoundOffset = true;
    }
    // The sound goes where the pictures of its device time are. Only pictures sent again (a still
    // screen) have come so far when that is well after the packet arrived; the packets' own
    // smallest delay places it then.
    const int64_t byPictures = int64_t(deviceUs) + pictureOffsetUs;
    if (hasPictureOffset && byPictures <= arrivalUs + kSoundAheadUs) {
        return byPictures;
    }
    return int64_t(deviceUs) + soundOffsetUs;
}

bool ScreenRecorder::Job::push(Item&& item)
{
    const auto size = size_t(item.data.size());
    if (queuedBytes + size > kMaxQueuedBytes) {
        return false;
    }
    queuedBytes += size;
    queue.push_back(std::move(item));
    return true;
}

ScreenRecorder::ScreenRecorder(QObject* parent)
    : QObject(parent), m_clock([] {
          using namespace std::chrono;
          return int64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
      })
{
}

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
        job->thread->wait();
    }
    orphans().clear();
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

bool ScreenRecorder::start(const QString& path, int rotation, bool withSound)
{
    if (isRecording()) {
        return false;
    }
    auto job = std::make_shared<Job>();
    job->path = path;
    job->rotation = rotation & 1;
    job->withSound = withSound;
    job->owner = this;
    job->startWriter();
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
        job->endUs = now();
    }
    QMetaObject::invokeMethod(
        job->worker, [raw = job.get()] { raw->finish(); }, Qt::QueuedConnection);
    qCInfo(lcSession) << "recording stopped; the writer finishes the files";
}

void ScreenRecorder::onJobDone(std::shared_ptr<Job> job)
{
    job->thread->wait();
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
        const int64_t arrivalUs = now();
        job.pictureArrived(arrivalUs, timestampUs);
        if (keyFrame) {
            job.dropping = false;
        }
        if (!job.dropping) {
            Job::Item item;
            item.data = QByteArray(reinterpret_cast<const char*>(data), int(size));
            item.keyFrame = keyFrame;
            item.timeUs = arrivalUs;
            if (job.push(std::move(item))) {
                job.keyFramesTaken += keyFrame ? 1 : 0;
            } else {
                job.dropping = true;
                wantKeyFrame = true;
                qCWarning(lcSession)
                    << "recording: the disk falls behind; pictures are skipped until the next key frame";
            }
        }
    }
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
            item.kind = Job::Item::Kind::Rotation;
            item.rotation = rotation & 1;
            m_job->push(std::move(item));
        }
    }
    emit keyFrameWanted();
}

void ScreenRecorder::onSoundFormat(int codec, int sampleRate, int channels, int packetUs)
{
    Job::Item item;
    item.kind = Job::Item::Kind::SoundFormat;
    item.sound.sampleRate = sampleRate;
    item.sound.channels = channels;
    item.sound.packetUs = packetUs;
    if (codec != kOpusCodec || !item.sound.isValid()) {
        qCWarning(lcSession) << "recording: the device's sound (codec" << codec << "," << channels
                             << "channels) cannot go into the file";
        return;
    }
    std::lock_guard<std::mutex> lock(m_jobMutex);
    if (!m_job) {
        return;
    }
    std::lock_guard<std::mutex> jobLock(m_job->mutex);
    m_job->push(std::move(item));
}

void ScreenRecorder::onSoundPacket(const uint8_t* data, size_t size, uint32_t sequence, uint64_t timestampUs)
{
    Q_UNUSED(sequence) // a lost packet leaves a gap in time, filled like any other
    std::lock_guard<std::mutex> lock(m_jobMutex);
    if (!m_job || !m_job->withSound) {
        return;
    }
    std::lock_guard<std::mutex> jobLock(m_job->mutex);
    Job::Item item;
    item.kind = Job::Item::Kind::Sound;
    item.data = QByteArray(reinterpret_cast<const char*>(data), int(size));
    item.timeUs = m_job->soundTime(now(), timestampUs);
    m_job->push(std::move(item)); // a full queue loses the packet: silence takes its place
}
