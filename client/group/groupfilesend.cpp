/*
 * Sends a list of files to several members at once, keeping one job per member and limiting how
 * many run together. Each job works through the shared file list one file at a time, and its first
 * failure ends it without stopping the others. Results, lost connections and cancellations all end
 * in startWaiting(), which fills free slots and, once every job is done, reports a single summary.
 * Callbacks find their job by index and transfer id, so the job list keeps its order and size
 * until that summary.
 */
#include "group/groupfilesend.h"

#include "group/grouplogging.h"
#include "session/fileprogresspanel.h"
#include "session/filesendcontrol.h"
#include "session/streamcontroller.h"
#include "swplay/swdatasourcelistener.h"
#include "widgets/katoast.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QWidget>

namespace {

constexpr int kToastSeconds = 6;
// Reasons listed in the summary; the rest are counted.
constexpr int kListedFailures = 5;

} // namespace

GroupFileSend::GroupFileSend(QWidget* window) : QObject(window), m_window(window) {}

// Transfers still running are cancelled because their callbacks hold a pointer to this object.
GroupFileSend::~GroupFileSend()
{
    for (const Job& job : qAsConst(m_jobs)) {
        if (job.running && job.member.controller) {
            job.member.controller->cancelFile(job.transferId); // no callback reaches this object afterwards
        }
    }
}

void GroupFileSend::send(const QStringList& paths, const QList<Member>& members)
{
    // A second batch is refused because the running jobs share m_files and refer to it by
    // position.
    if (isSending()) {
        (new KaToast(m_window))
            ->showMessage(tr("Files are still being sent to the group; drop again when they are done"),
                          kToastSeconds);
        return;
    }
    m_files.clear();
    for (const QString& path : paths) {
        // Folders and paths that no longer exist are dropped here. If nothing remains, no job is
        // created and no summary appears.
        if (QFileInfo(path).isFile()) {
            m_files.append(path);
        }
    }
    if (m_files.isEmpty() || members.isEmpty()) {
        return;
    }
    m_peakInFlight = 0;
    for (const Member& member : members) {
        Job job;
        job.member = member;
        m_jobs.append(job);
    }
    qCInfo(lcGroup) << "sending" << m_files.size() << "files to" << m_jobs.size() << "members";
    startWaiting();
}

int GroupFileSend::runningCount() const
{
    int running = 0;
    for (const Job& job : m_jobs) {
        running += job.running ? 1 : 0;
    }
    return running;
}

// Called after every event that may free a slot. A job that fails right at its start takes no
// slot, so the loop goes on to the next waiting member in the same pass.
void GroupFileSend::startWaiting()
{
    for (int i = 0; i < m_jobs.size() && runningCount() < m_maxInFlight; ++i) {
        if (!m_jobs.at(i).done && !m_jobs.at(i).running) {
            startFile(i);
        }
    }
    m_peakInFlight = qMax(m_peakInFlight, runningCount());
    for (const Job& job : qAsConst(m_jobs)) {
        if (!job.done) {
            return;
        }
    }
    // An empty list would pass the check above as if every job were done; returning here prevents
    // a summary without a batch.
    if (m_jobs.isEmpty()) {
        return;
    }
    QStringList failures;
    for (const Job& job : qAsConst(m_jobs)) {
        if (!job.failure.isEmpty()) {
            failures.append(tr("%1: %2").arg(job.member.name, job.failure));
        }
    }
    const int members = m_jobs.size();
    // A job without a failure text has delivered every file. With 3 members and 1 failure, 2 are
    // reported as stored.
    const int stored = members - failures.size();
    m_lastSummary = summaryText(m_files, members, failures);
    // Cleared before finished() is emitted, so a slot connected to it sees no jobs left from this
    // batch.
    m_jobs.clear();
    qCInfo(lcGroup) << "files sent to" << stored << "of" << members << "members";
    (new KaToast(m_window))->showMessage(m_lastSummary, kToastSeconds);
    emit finished(stored, members, m_lastSummary);
}

void GroupFileSend::startFile(int index)
{
    Job& job = m_jobs[index];
    const QString path = m_files.at(job.next);
    const QString name = QFileInfo(path).fileName();
    StreamController* controller = job.member.controller;
    if (!controller || !controller->takesFiles()) {
        endJob(index, tr("not connected, or it takes no files"));
        return;
    }
    // Each attempt gets a new id, which lets the handlers tell a late callback of an earlier file
    // from one of the current file.
    const int id = ++m_nextTransferId;
    swplay::FileCallbacks callbacks;
    callbacks.progress = [this, index, id](long long sent, long long size) {
        // Queued, so the handler runs later from this object's event loop, whichever thread the
        // callback comes from. Even a callback made during sendFile() is therefore handled after
        // transferId and running are set below.
        QMetaObject::invokeMethod(
            this, [this, index, id, sent, size] { onProgress(index, id, sent, size); }, Qt::QueuedConnection);
    };
    callbacks.done = [this, index, id](const swplay::FileResult& result) {
        QMetaObject::invokeMethod(
            this, [this, index, id, result] { onDone(index, id, result); }, Qt::QueuedConnection);
    };
    switch (controller->sendFile(id, path, std::move(callbacks))) {
    case swplay::FileStart::Started:
        break;
    case swplay::FileStart::BadName:
        endJob(index, tr("the name of %1 is too long for the phone").arg(name));
        return;
    case swplay::FileStart::Unreadable:
        endJob(index, tr("%1 cannot be read").arg(name));
        return;
    case swplay::FileStart::NotTaken:
    case swplay::FileStart::Busy:
        endJob(index, tr("not connected, or it takes no files"));
        return;
    }
    // Set only once the file has started; the refusals above have already ended the job.
    job.transferId = id;
    job.running = true;
    // The job may still hold the connections made for its previous file, so they are replaced and
    // do not pile up.
    QObject::disconnect(job.lost);
    QObject::disconnect(job.going);
    job.lost =
        connect(controller, &StreamController::sigConnectionStateChanged, this,
                [this, index, id, name](int state, int) {
                    if (state == SWDataSourceListener::StateReconnecting ||
                        state == SWDataSourceListener::StateStopped) {
                        bool stored = false;
                        // There is no result when the connection breaks, so a default FileResult
                        // supplies the text. The stored flag is required by the call but not used
                        // here.
                        abandon(index, id, FileSendControl::endText(name, swplay::FileResult(), &stored));
                    }
                });
    job.going = connect(controller, &QObject::destroyed, this,
                        [this, index, id] { abandon(index, id, tr("removed from the group")); });
    if (job.member.view) {
        // One panel serves all files of a job. Its cancel handler therefore captures only the
        // index and reads the current transfer id when clicked.
        if (!job.panel) {
            job.panel = new FileProgressPanel(job.member.view);
            connect(job.panel, &FileProgressPanel::cancelClicked, this, [this, index] {
                if (index >= m_jobs.size()) {
                    return;
                }
                Job& cancelled = m_jobs[index];
                if (cancelled.running && cancelled.member.controller) {
                    cancelled.member.controller->cancelFile(cancelled.transferId);
                }
                // Cancelling drops this member's remaining files as well; the other members carry
                // on.
                endJob(index, tr("cancelled"));
                startWaiting();
            });
        }
        job.panel->fitTo(job.member.view->rect());
        // The second value is the number of files after this one: with 5 files and next at 1, 3
        // are still to come.
        job.panel->showFile(name, m_files.size() - job.next - 1);
        job.panel->raise();
    }
}

void GroupFileSend::onProgress(int index, int transferId, qint64 sent, qint64 size)
{
    // Drops reports that were queued before the job ended or moved on to another file.
    if (index >= m_jobs.size() || !m_jobs.at(index).running || m_jobs.at(index).transferId != transferId) {
        return;
    }
    if (FileProgressPanel* panel = m_jobs.at(index).panel) {
        // Multiplied before dividing, so 512 of 2048 gives 25. An empty file counts as complete,
        // which also avoids dividing by zero.
        panel->setPercent(size > 0 ? int(sent * 100 / size) : 100);
    }
}

void GroupFileSend::onDone(int index, int transferId, const swplay::FileResult& result)
{
    if (index >= m_jobs.size() || !m_jobs.at(index).running || m_jobs.at(index).transferId != transferId) {
        return;
    }
    Job& job = m_jobs[index];
    job.running = false;
    const QString name = QFileInfo(m_files.at(job.next)).fileName();
    bool stored = false;
    const QString text = FileSendControl::endText(name, result, &stored);
    if (!stored) {
        endJob(index, text);
    } else if (++job.next >= m_files.size()) {
        endJob(index, QString());
    } else {
        // The same member continues before startWaiting() runs, so it keeps its slot until its
        // list is finished.
        startFile(index);
    }
    startWaiting();
}

// Several events can report the same loss. The first one ends the job, and the check on running
// makes the others do nothing.
void GroupFileSend::abandon(int index, int transferId, const QString& failure)
{
    if (index >= m_jobs.size() || !m_jobs.at(index).running || m_jobs.at(index).transferId != transferId) {
        return;
    }
    if (StreamController* controller = m_jobs.at(index).member.controller) {
        controller->cancelFile(transferId);
    }
    endJob(index, failure);
    startWaiting();
}

// Marks the job as done but leaves it in the list, because other jobs are addressed by index.
// Callers outside startWaiting() call that next, to use the free slot or to finish the batch.
void GroupFileSend::endJob(int index, const QString& failure)
{
    Job& job = m_jobs[index];
    QObject::disconnect(job.lost);
    QObject::disconnect(job.going);
    job.running = false;
    job.done = true;
    job.failure = failure;
    if (job.panel) {
        // Deleted later because this can run inside the panel's own cancelClicked signal.
        job.panel->deleteLater();
    }
}

QString GroupFileSend::summaryText(const QStringList& files, int members, const QStringList& failures)
{
    const QString what =
        files.size() == 1 ? QFileInfo(files.first()).fileName() : tr("%1 files").arg(files.size());
    QString text = tr("Sent %1 to %2 of %3 devices").arg(what).arg(members - failures.size()).arg(members);
    for (int i = 0; i < failures.size() && i < kListedFailures; ++i) {
        text += QLatin1Char('\n') + failures.at(i);
    }
    // With 7 failures, 5 are listed and the last line says "and 2 more".
    if (failures.size() > kListedFailures) {
        text += QLatin1Char('\n') + tr("and %1 more").arg(failures.size() - kListedFailures);
    }
    return text;
}
