#include "session/filesendcontrol.h"

#include "session/drophighlight.h"
#include "session/fileprogresspanel.h"
#include "session/sessionlogging.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "swplay/swdatasource.h"
#include "swplay/swdatasourcelistener.h"
#include "widgets/katoast.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kToastSeconds = 4;
// How often a running transfer looks for room in the lane; the lane holds 2 MiB, which lasts
// longer than this even at several hundred MB/s.
constexpr int kPumpMs = 2;
constexpr int kPieceBytes = SWDataSource::kMaxFilePieceBytes;
// While the user works the phone (input within the last kInputQuietMs), a turn of the pump sends
// at most this much, about 250 MB/s: every byte costs the client and the device processor time
// that the input's answer needs, and a transfer runs several times faster than that when left alone.
constexpr qint64 kBytesPerTurnWhileInput = 2 * kPieceBytes;
constexpr int kInputQuietMs = 1000;
// Wire bytes around a message's payload: the header, and the transfer id.
constexpr qint64 kPieceOverhead = 8 + 4;
constexpr qint64 kBeginOverhead = 8 + 14;
constexpr int kMaxNameBytes = 255;

// The device's answers (docs/protocol.md, file answer).
constexpr int kStatusStored = 2;
constexpr int kStatusRefused = 3;
constexpr int kRefusedBadName = 1;
constexpr int kRefusedTooLarge = 2;
constexpr int kRefusedBusy = 3;
constexpr int kRefusedIncomplete = 4;
constexpr int kRefusedCannotStore = 5;

} // namespace

FileSendControl::FileSendControl(QWidget* window, VideoView* view, StreamController* controller)
    : QObject(window), m_window(window), m_view(view), m_controller(controller),
      m_panel(new FileProgressPanel(view)), m_highlight(new DropHighlight(view)), m_pump(new QTimer(this))
{
    m_pump->setTimerType(Qt::PreciseTimer);
    m_pump->setInterval(kPumpMs);
    connect(m_pump, &QTimer::timeout, this, &FileSendControl::pump);
    connect(m_panel, &FileProgressPanel::cancelClicked, this, &FileSendControl::cancel);
    connect(controller, &StreamController::sigFileAnswer, this, &FileSendControl::onFileAnswer);
    connect(controller, &StreamController::sigConnectionStateChanged, this,
            [this](int state, int) { onConnectionStateChanged(state); });
    view->setAcceptDrops(true);
    view->installEventFilter(this);
    window->installEventFilter(this);
    connect(view, &VideoView::touchEvent, this, [this] { m_lastInput.start(); });
    connect(view, &VideoView::inputEvent, this, [this] { m_lastInput.start(); });
}

FileSendControl::~FileSendControl()
{
    if (isSending() && m_controller) {
        m_controller->sendFileCancel(m_transferId);
    }
}

QStringList FileSendControl::localFiles(const QMimeData* mime)
{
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
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        m_lastInput.start();
    }
    if (watched != m_view) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!localFiles(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            if (event->type() == QEvent::DragEnter) {
                m_highlight->showOver();
            }
            return true;
        }
        return false;
    }
    case QEvent::DragLeave:
        m_highlight->hide();
        return false;
    case QEvent::Drop: {
        m_highlight->hide();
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
        m_panel->fitTo(m_view->rect());
        return false;
    default:
        return false;
    }
}

void FileSendControl::sendFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (QFileInfo(path).isFile()) {
            m_queue.append(path);
        } else {
            notify(
                tr("%1 is not a file; only files can be sent to the phone").arg(QFileInfo(path).fileName()));
        }
    }
    if (m_phase == Phase::Idle) {
        startNext();
    }
}

void FileSendControl::startNext()
{
    while (m_phase == Phase::Idle && !m_queue.isEmpty()) {
        const QString path = m_queue.takeFirst();
        const QFileInfo info(path);
        if (!m_controller || !m_connected) {
            m_queue.clear();
            notify(tr("The phone is not connected; %1 was not sent").arg(info.fileName()));
            return;
        }
        if (!m_controller->takesFiles()) {
            m_queue.clear();
            notify(tr("This phone does not take files; nothing was sent"));
            return;
        }
        if (info.fileName().toUtf8().size() > kMaxNameBytes) {
            notify(tr("The name of %1 is too long for the phone").arg(info.fileName()));
            continue;
        }
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly)) {
            notify(tr("%1 cannot be read: %2").arg(info.fileName(), m_file.errorString()));
            continue;
        }
        m_name = info.fileName();
        m_size = m_file.size();
        m_sent = 0;
        ++m_transferId;
        m_phase = Phase::Beginning;
        qCInfo(lcSession) << "file transfer" << m_transferId << "starts:" << m_size << "bytes";
        m_panel->fitTo(m_view->rect());
        m_panel->showFile(m_name, m_queue.size());
        m_pump->start();
        pump();
    }
}

void FileSendControl::pump()
{
    if (!m_controller) {
        return;
    }
    if (m_phase == Phase::Beginning) {
        if (m_controller->fileRoom() < kBeginOverhead + m_name.toUtf8().size() ||
            !m_controller->sendFileBegin(m_transferId, m_size, m_name)) {
            return;
        }
        m_phase = Phase::Sending;
    }
    if (m_phase != Phase::Sending) {
        return;
    }
    qint64 room = m_controller->fileRoom();
    if (m_lastInput.isValid() && !m_lastInput.hasExpired(kInputQuietMs)) {
        room = qMin(room, kBytesPerTurnWhileInput + 2 * kPieceOverhead);
    }
    while (m_sent < m_size) {
        const int length = int(qMin<qint64>(kPieceBytes, m_size - m_sent));
        if (room < length + kPieceOverhead) {
            break;
        }
        m_buffer.resize(length);
        if (m_file.read(m_buffer.data(), length) != length) {
            m_controller->sendFileCancel(m_transferId);
            finish(false, tr("%1 could not be read to the end; it was not sent").arg(m_name));
            return;
        }
        if (!m_controller->sendFilePiece(m_transferId, m_buffer)) {
            m_file.seek(m_sent); // read again on the next turn
            return;
        }
        m_sent += length;
        room -= length + kPieceOverhead;
    }
    m_panel->setPercent(m_size > 0 ? int(m_sent * 100 / m_size) : 100);
    if (m_sent == m_size && m_controller->sendFileEnd(m_transferId)) {
        m_phase = Phase::Ending;
        m_pump->stop();
    }
}

void FileSendControl::onFileAnswer(int transferId, int status, int reason, const QString& message)
{
    if (transferId != m_transferId || m_phase == Phase::Idle) {
        return;
    }
    if (status == kStatusStored) {
        m_panel->setPercent(100);
        finish(true, message == m_name ? tr("Sent %1 to the phone").arg(m_name)
                                       : tr("Sent %1 to the phone as %2").arg(m_name, message));
    } else if (status == kStatusRefused) {
        finish(false, refusalText(reason, message));
    }
}

QString FileSendControl::refusalText(int reason, const QString& detail) const
{
    switch (reason) {
    case kRefusedBadName:
        return tr("The phone refused the name %1: %2").arg(m_name, detail);
    case kRefusedTooLarge:
        return tr("%1 is larger than the phone takes: %2").arg(m_name, detail);
    case kRefusedBusy:
        return tr("The phone is receiving another file; %1 was not sent").arg(m_name);
    case kRefusedIncomplete:
        return tr("Sending %1 was interrupted: %2").arg(m_name, detail);
    case kRefusedCannotStore:
        return tr("The phone has no room for %1: %2").arg(m_name, detail);
    default:
        return tr("The phone refused %1: %2").arg(m_name, detail);
    }
}

void FileSendControl::cancel()
{
    if (!isSending()) {
        return;
    }
    if (m_controller) {
        m_controller->sendFileCancel(m_transferId);
    }
    finish(false, tr("Sending %1 was cancelled").arg(m_name), true);
}

void FileSendControl::onConnectionStateChanged(int state)
{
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
    m_pump->stop();
    m_file.close();
    m_buffer = QByteArray();
    m_phase = Phase::Idle;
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
    m_lastMessage = message;
    qCInfo(lcSession).noquote() << "file transfer:" << message;
    if (m_window->isVisible()) {
        (new KaToast(m_window))->showMessage(message, kToastSeconds);
    }
}
