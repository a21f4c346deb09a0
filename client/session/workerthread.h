#pragma once

#include <QThread>

// The client's one way to run work off the GUI thread: a QThread running its event loop, held by
// the object whose work it does (a QObject child, or a member), with worker objects living on it.
// A worker's slots and posted calls run on the thread in the order they were posted; results come
// back to the GUI thread by queued signals or posted calls, never by a blocking call.
//
// Lifecycle, the same for every thread of the client:
// - start() starts the thread and its event loop (QThread::start; harmless while it runs);
// - stop() asks the loop to end and returns at once: a call running on the thread finishes, calls
//   not yet begun are dropped; a worker that must finish its work first is asked to finish by a
//   posted call and ends the loop itself (QThread::quit on its thread) instead of being stopped;
// - wait() blocks until the thread has ended (QThread::wait). On the GUI thread it is called only
//   where the wait is short: by destructors of short work, once the worker has reported that it
//   ends its loop, and at the application's end.
// The destructor stops and waits. start(), adopt() and the destructor are for the thread that owns
// the object (the GUI thread); stop() may be called from any thread, wait() from any but its own.
class WorkerThread : public QThread
{
    Q_OBJECT

public:
    // `name` names the thread for debuggers and logs.
    explicit WorkerThread(const QString& name, QObject* parent = nullptr);
    ~WorkerThread() override;

    // Moves `worker` (without parent) onto this thread and takes it over: it is deleted on the
    // thread when the thread ends (or by the destructor when the thread never ran). Call before
    // start().
    void adopt(QObject* worker);
    void stop();

private:
    QObjectList m_workers; // deleted by the thread's end, or here when it never ran
};
