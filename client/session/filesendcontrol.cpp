/*
 * Takes files from drops on the view, queues them and sends them one at a time through the stream
 * controller. sendFiles fills m_queue, and startNext takes paths from it until one transfer has
 * started. The library's callbacks are posted to this object's thread as onProgress and onDone,
 * where m_sending and the transfer number decide whether they still count. A result, a cancel or a
 * lost stream ends in finish, which clears the state, reports the outcome and calls startNext
 * again, so the queue drives itself.
 */
#include "session/filesendcontrol.h"

#include "session/fileprogresspanel.h"
#include "session/sessionlogging.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "swplay/swdatasourcelistener.h"
#include "widgets/katoast.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>

namespace {

constexpr int kToastSeconds = 4;

} // namespace

FileSendControl::FileSendControl(QWidget* window, VideoView* view, StreamController* controller)
    : QObject(window), m_window(window), m_view(view), m_controller(controller),
      m_panel(new FileProgressPanel(view))
{
    connect(m_panel, &FileProgressPanel::cancelClicked, this, &FileSendControl::cancel);
    connect(controller, &StreamController::sigConnectionStateChanged, this,
            [this](int state, int) { onConnectionStateChanged(state); });
    // Without this the view gets no drag events, and the filter below would have nothing to
    // handle.
    view->setAcceptDrops(true);
    view->installEventFilter(this);
    window->installEventFilter(this);
}

FileSendControl::~FileSendControl()
{
    // The controller is held by a QPointer because it may be destroyed before this object.
    if (isSending() && m_controller) {
        m_controller->cancelFile(m_transferId); // no callback reaches this object afterwards
    }
}

QStringList FileSendControl::localFiles(const QMimeData* mime)
{
    // The order of the URLs is kept. Folders and web links are left out, so a mixed drag yields
    // just its files and a drag without files yields an empty list.
    QStringList files;
    if (mime == nullptr || !mime->hasUrls()) {
        return files;
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) {
            files.append(url.toLocalFile());
        }
    }
    return files;
}

bool FileSendControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close && isSending()) {
        // The window goes: the transfer ends now rather than when the window is finally deleted.
        qCInfo(lcSession) << "file transfer" << m_transferId << "ends: the window closes";
        cancel();
        // The event is not consumed, so the window still closes.
        return false;
    }
    if (watched != m_view) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!localFiles(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = localFiles(drop->mimeData());
        if (files.isEmpty()) {
            return false;
        }
        drop->acceptProposedAction();
        sendFiles(files);
        return true;
    }
    case QEvent::Resize:
        // The strip is no part of a layout and has to be placed again at each new size of the
        // view.
        m_panel->fitTo(m_view->rect());
        return false;
    default:
        return false;
    }
}

void FileSendControl::sendFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        // Checked here too, since callers other than the drop handler can pass paths that
        // localFiles never saw.
        if (QFileInfo(path).isFile()) {
            m_queue.append(path);
        } else {
            notify(
                tr("%1 is not a file; only files can be sent to the phone").arg(QFileInfo(path).fileName()));
        }
    }
    // While a transfer runs the paths just wait; finish starts the next one.
    if (!m_sending) {
        startNext();
    }
}

void FileSendControl::startNext()
{
    // A file that cannot start is reported and skipped with continue; the loop ends once a
    // transfer has started or the queue is empty.
    while (!m_sending && !m_queue.isEmpty()) {
        const QString path = m_queue.takeFirst();
        const QFileInfo info(path);
        if (!m_controller || !m_connected) {
            // The reason holds for every waiting file, so all are dropped with one toast instead
            // of one each.
            m_queue.clear();
            notify(tr("The phone is not connected; %1 was not sent").arg(info.fileName()));
            return;
        }
        if (!m_controller->takesFiles()) {
            m_queue.clear();
            notify(tr("This phone does not take files; nothing was sent"));
            return;
        }
        // m_transferId takes this number only after a successful start, so a file that fails to
        // start uses up no number.
        const int id = m_transferId + 1;
        swplay::FileCallbacks callbacks;
        callbacks.progress = [this, id](long long sent, long long size) {
            // Queued, so the handler runs from the event loop after startNext has set m_transferId
            // and m_sending, even if the library calls back before sendFile returns. The number
            // travels along by value to tell transfers apart.
            QMetaObject::invokeMethod(
                this, [this, id, sent, size] { onProgress(id, sent, size); }, Qt::QueuedConnection);
        };
        callbacks.done = [this, id](const swplay::FileResult& result) {
            QMetaObject::invokeMethod(
                this, [this, id, result] { onDone(id, result); }, Qt::QueuedConnection);
        };
        switch (m_controller->sendFile(id, path, std::move(callbacks))) {
        case swplay::FileStart::Started:
            break;
        case swplay::FileStart::BadName: // a name of a local file is UTF-8: only its length can fail
            notify(tr("The name of %1 is too long for the phone").arg(info.fileName()));
            continue;
        case swplay::FileStart::Unreadable: {
            QFile file(path);
            // Opened only to get the system's reason for the toast; nothing is read.
            file.open(QIODevice::ReadOnly);
            notify(tr("%1 cannot be read: %2").arg(info.fileName(), file.errorString()));
            continue;
        }
        case swplay::FileStart::NotTaken: // the connection ended since the checks above
        case swplay::FileStart::Busy:
            m_queue.clear();
            notify(tr("The phone is not connected; %1 was not sent").arg(info.fileName()));
            return;
        }
        m_transferId = id;
        m_name = info.fileName();
        m_sending = true;
        qCInfo(lcSession) << "file transfer" << m_transferId << "starts:" << info.size() << "bytes";
        // Placed before showFile, which shortens the name to the strip's current width.
        m_panel->fitTo(m_view->rect());
        m_panel->showFile(m_name, m_queue.size());
    }
}

void FileSendControl::onProgress(int transferId, qint64 sent, qint64 size)
{
    if (m_sending && transferId == m_transferId) {
        // 1,500,000 of 4,000,000 bytes give 37. An empty file has no ratio and counts as 100,
        // which also avoids a division by zero.
        m_panel->setPercent(size > 0 ? int(sent * 100 / size) : 100);
    }
}

void FileSendControl::onDone(int transferId, const swplay::FileResult& result)
{
    // A result posted before a cancel or a lost stream can still arrive afterwards; without this
    // test it would end the next file's transfer.
    if (!m_sending || transferId != m_transferId) {
        return;
    }
    const QString message = QString::fromStdString(result.message);
    switch (result.end) {
    case swplay::FileResult::End::Stored:
        m_panel->setPercent(100);
        // For a stored file the message is compared with the name sent; when they differ the toast
        // gives both.
        finish(true, message == m_name ? tr("Sent %1 to the phone").arg(m_name)
                                       : tr("Sent %1 to the phone as %2").arg(m_name, message));
        return;
    case swplay::FileResult::End::Refused:
        finish(false, refusalText(result.refusal, message));
        return;
    case swplay::FileResult::End::Unreadable:
        finish(false, tr("%1 could not be read to the end; it was not sent").arg(m_name));
        return;
    case swplay::FileResult::End::Lost:
        finish(false, tr("Sending %1 was interrupted: the connection to the phone was lost").arg(m_name),
               true);
        return;
    }
}

QString FileSendControl::refusalText(swplay::FileRefusal reason, const QString& detail) const
{
    switch (reason) {
    case swplay::FileRefusal::BadName:
        return tr("The phone refused the name %1: %2").arg(m_name, detail);
    case swplay::FileRefusal::TooLarge:
        return tr("%1 is larger than the phone takes: %2").arg(m_name, detail);
    case swplay::FileRefusal::Busy:
        return tr("The phone is receiving another file; %1 was not sent").arg(m_name);
    case swplay::FileRefusal::SizeMismatch:
        return tr("Sending %1 was interrupted: %2").arg(m_name, detail);
    case swplay::FileRefusal::WriteFailed:
        return tr("The phone has no room for %1: %2").arg(m_name, detail);
    case swplay::FileRefusal::None:
        break;
    }
    // Reached for None and for a value the switch does not list, so a refusal always has a text.
    return tr("The phone refused %1: %2").arg(m_name, detail);
}

void FileSendControl::cancel()
{
    if (!isSending()) {
        return;
    }
    if (m_controller) {
        // Done before finish, which may clear the way for another transfer and changes the sending
        // state.
        m_controller->cancelFile(m_transferId);
    }
    finish(false, tr("Sending %1 was cancelled").arg(m_name), true);
}

void FileSendControl::onConnectionStateChanged(int state)
{
    // Updated before finish runs, so any start that follows sees the new state.
    m_connected = state == SWDataSourceListener::StateConnected;
    const bool lost =
        state == SWDataSourceListener::StateReconnecting || state == SWDataSourceListener::StateStopped;
    if (lost && isSending()) {
        qCInfo(lcSession) << "file transfer" << m_transferId << "ends: the stream was lost";
        finish(false, tr("Sending %1 was interrupted: the connection to the phone was lost").arg(m_name),
               true);
    }
}

void FileSendControl::finish(bool stored, const QString& message, bool dropQueue)
{
    // Cleared first, so that slots of transferEnded see no transfer under way and startNext can
    // run. The queue is emptied before startNext for the same reason: after a cancel or a lost
    // stream it finds nothing to send.
    m_sending = false;
    m_panel->hide();
    if (dropQueue) {
        m_queue.clear();
    }
    notify(message);
    emit transferEnded(stored, message);
    startNext();
}

void FileSendControl::notify(const QString& message)
{
    // Kept and logged even when the window is hidden and no toast is shown.
    m_lastMessage = message;
    qCInfo(lcSession).noquote() << "file transfer:" << message;
    if (m_window->isVisible()) {
        (new KaToast(m_window))->showMessage(message, kToastSeconds);
    }
}
