#include "group/batchprocessthread.h"

#include "group/subcontroller.h"
#include "session/devicesession.h"
#include "swplay/swsendbatch.h"

BatchProcessThread::BatchProcessThread(QObject* parent) : QThread(parent) {}

BatchProcessThread::~BatchProcessThread()
{
    {
        QMutexLocker lock(&m_queueMutex);
        m_stop = true;
        m_wake.wakeAll();
    }
    quit();
    wait();
}

void BatchProcessThread::enqueue(const BatchTask& task)
{
    QMutexLocker lock(&m_queueMutex);
    m_tasks.enqueue(task);
    m_wake.wakeAll();
}

void BatchProcessThread::setControllers(const QList<QPointer<SubController>>& controllers)
{
    QList<DeviceSession*> sessions;
    for (const QPointer<SubController>& tile : controllers) {
        if (tile) {
            sessions.append(tile->session());
        }
    }
    QMutexLocker lock(&m_sessionsMutex);
    m_sessions = sessions;
}

void BatchProcessThread::dropController(SubController* tile)
{
    if (!tile) {
        return;
    }
    {
        QMutexLocker lock(&m_sessionsMutex);
        m_sessions.removeAll(tile->session());
    }
    tile->deleteLater();
}

int BatchProcessThread::pendingTasks()
{
    QMutexLocker lock(&m_queueMutex);
    return m_tasks.size();
}

int BatchProcessThread::idleTurns()
{
    QMutexLocker lock(&m_queueMutex);
    return m_idleTurns;
}

void BatchProcessThread::run()
{
    bool reported = false; // this idle stretch was reported
    for (;;) {
        BatchTask task;
        bool idleNow = false;
        {
            QMutexLocker lock(&m_queueMutex);
            if (m_stop) {
                return;
            }
            if (m_tasks.isEmpty()) {
                if (reported) {
                    m_wake.wait(&m_queueMutex, kIdleWaitMs);
                    continue;
                }
                reported = true;
                idleNow = true;
                ++m_idleTurns;
            } else {
                task = m_tasks.dequeue();
                reported = false;
            }
        }
        if (idleNow) {
            emit idle();
            continue;
        }
        QMutexLocker lock(&m_sessionsMutex);
        // The members' shared network threads wake twice at most for this input (at the first
        // member's send and after the last one's), instead of once per member.
        const SWSendBatch batch;
        for (DeviceSession* session : qAsConst(m_sessions)) {
            dispatch(session, task);
        }
    }
}

void BatchProcessThread::dispatch(DeviceSession* session, const BatchTask& task)
{
    switch (task.type) {
    case BatchTask::Touch:
        session->mirrorTouch(task.code, task.points);
        break;
    case BatchTask::Key:
        if (task.keyAction == BatchTask::FunctionClick) {
            session->clickFunctionKey(task.code);
        } else if (task.keyAction == BatchTask::KeyPress) {
            session->pressKey(task.code);
        } else if (task.keyAction == BatchTask::KeyRelease) {
            session->releaseKey(task.code);
        }
        break;
    case BatchTask::Text:
        session->sendText(task.text);
        break;
    default:
        break;
    }
}
