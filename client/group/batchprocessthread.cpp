/*
 * Runs one worker loop that takes input tasks from a queue and replays each on the whole tile
 * list. The queue, the list and the stop flag share m_mutex, which run() gives up only inside its
 * wait, so the list cannot change in the middle of a task.
 */
#include "group/batchprocessthread.h"

#include "group/subcontroller.h"

BatchProcessThread::BatchProcessThread(QObject* parent) : QThread(parent) {}

BatchProcessThread::~BatchProcessThread()
{
    {
        QMutexLocker lock(&m_mutex);
        // Set under the mutex, so the change cannot slip in between the worker's test of m_stop
        // and its wait.
        m_stop = true;
        m_wake.wakeAll();
    }
    quit();
    // run() uses members that are destroyed after this body, so the thread has to be finished
    // first.
    wait();
}

void BatchProcessThread::enqueue(const BatchTask& task)
{
    QMutexLocker lock(&m_mutex);
    m_tasks.enqueue(task);
    m_wake.wakeAll();
}

void BatchProcessThread::setControllers(const QList<QPointer<SubController>>& controllers)
{
    QMutexLocker lock(&m_mutex);
    if (controllers != m_controllers) {
        m_controllers = controllers;
    }
}

void BatchProcessThread::dropController(SubController* tile)
{
    {
        QMutexLocker lock(&m_mutex);
        // Holding the mutex means no dispatch is running. A null argument clears out entries whose
        // tiles are already gone.
        m_controllers.removeAll(QPointer<SubController>(tile));
    }
    if (tile) {
        tile->deleteLater();
    }
}

int BatchProcessThread::pendingTasks()
{
    QMutexLocker lock(&m_mutex);
    return m_tasks.size();
}

void BatchProcessThread::run()
{
    QMutexLocker lock(&m_mutex);
    while (!m_stop) {
        if (m_tasks.isEmpty()) {
            m_wake.wait(&m_mutex, kIdleWaitMs);
            continue;
        }
        const BatchTask task = m_tasks.dequeue();
        for (const QPointer<SubController>& tile : qAsConst(m_controllers)) {
            if (tile) {
                dispatch(tile, task);
            }
        }
    }
}

void BatchProcessThread::dispatch(SubController* tile, const BatchTask& task)
{
    switch (task.type) {
    case BatchTask::Touch:
        tile->onSubControlTouchEvent(task.code, task.percentX, task.percentY);
        break;
    case BatchTask::Key:
        if (task.keyAction == BatchTask::FunctionClick) {
            tile->onFunctionBtnClicked(task.code);
        } else if (task.keyAction == BatchTask::KeyPress) {
            tile->onKeyPressEvent(task.code);
        } else if (task.keyAction == BatchTask::KeyRelease) {
            tile->onKeyReleaseEvent(task.code);
        }
        break;
    case BatchTask::Text:
        tile->onInputEvent(task.text);
        break;
    default:
        break;
    }
}
