/*
 * Runs an event loop for adopted workers and joins it on destruction; finished deletes the
 * workers, or the destructor does if the thread never ran.
 */
#include "session/workerthread.h"

WorkerThread::WorkerThread(const QString& name, QObject* parent) : QThread(parent)
{
    setObjectName(name);
}

WorkerThread::~WorkerThread()
{
    stop();
    wait();
    if (!isFinished()) {
        qDeleteAll(m_workers);
    }
}

void WorkerThread::adopt(QObject* worker)
{
    m_workers.append(worker);
    worker->moveToThread(this);
    connect(this, &QThread::finished, worker, &QObject::deleteLater);
}

void WorkerThread::stop()
{
    quit();
}
