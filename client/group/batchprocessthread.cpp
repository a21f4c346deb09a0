#include "group/batchprocessthread.h"

#include "group/subcontroller.h"
#include "session/devicesession.h"
#include "swplay/swsendbatch.h"

BatchProcessThread::BatchProcessThread(QObject* parent)
    : WorkerThread(QStringLiteral("batch worker"), parent), m_context(new QObject)
{
    adopt(m_context);
    // The first run finds the queue empty (unless tasks came first) and reports the start's idle
    // turn.
    QMutexLocker lock(&m_queueMutex);
    postRun();
}

BatchProcessThread::~BatchProcessThread()
{
    {
        QMutexLocker lock(&m_queueMutex);
        m_stop = true;
    }
    // The members the worker uses go with this object, before the base's destructor.
    stop();
    wait();
}

void BatchProcessThread::enqueue(const BatchTask& task)
{
    QMutexLocker lock(&m_queueMutex);
    m_tasks.enqueue(task);
    postRun();
}

void BatchProcessThread::postRun()
{
    if (m_runPosted) {
        return;
    }
    m_runPosted = true;
    QMetaObject::invokeMethod(
        m_context, [this] { runQueue(); }, Qt::QueuedConnection);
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

void BatchProcessThread::runQueue()
{
    for (;;) {
        BatchTask task;
        {
            QMutexLocker lock(&m_queueMutex);
            if (m_stop) {
                return;
            }
            if (m_tasks.isEmpty()) {
                m_runPosted = false;
                ++m_idleTurns;
                break;
            }
            task = m_tasks.dequeue();
        }
        QMutexLocker lock(&m_sessionsMutex);
        // The members' shared network threads wake twice at most for this input (at the first
        // member's send and after the last one's), instead of once per member.
        const SWSendBatch batch;
        for (DeviceSession* session : qAsConst(m_sessions)) {
            dispatch(session, task);
        }
    }
    emit idle();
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
