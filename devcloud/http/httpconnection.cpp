/*
 * Runs one connection from socket signals and timers. Arriving bytes lead to processNext(), which
 * takes requests from the parser and passes each to the handler; the answer returns through
 * send(), which writes it and arms m_continue for another pass. m_busy holds back further parsing
 * while an answer is due, and m_closing, once set, stays set and turns later input into waste.
 * Each request or protocol error takes a new m_sequence number, and send() accepts only the
 * current one.
 */
#include "http/httpconnection.h"

#include "http/httplog.h"

#include <QTcpSocket>

#include <chrono>

namespace {

// The steady clock keeps ages right when the system time is changed.
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The peer key is read through m_socket, as the parameter is already moved from; this relies on
// m_socket being declared before m_peerKey.
HttpConnection::HttpConnection(quint64 id, std::unique_ptr<QTcpSocket> socket, Handler handler)
    : m_id(id), m_socket(std::move(socket)), m_handler(std::move(handler)),
      m_peerKey(HttpRequest::addressKey(m_socket->peerAddress()))
{
    // With a bounded read buffer Qt stops reading the kernel's data when it is full, so TCP slows
    // the sender.
    m_socket->setReadBufferSize(ReadChunk);
    m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(KernelSendBuffer));
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(IdleTimeoutMs);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(RequestDeadlineMs);
    m_continue.setSingleShot(true);
    m_continue.setInterval(0);
    connect(&m_continue, &QTimer::timeout, this, &HttpConnection::processNext);
    connect(&m_idleTimer, &QTimer::timeout, this, &HttpConnection::onIdleTimeout);
    connect(&m_deadline, &QTimer::timeout, this, &HttpConnection::onDeadline);
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &HttpConnection::processNext);
    connect(m_socket.get(), &QTcpSocket::bytesWritten, this, &HttpConnection::onBytesWritten);
    connect(m_socket.get(), &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
    // Starts the idle timer, so a peer that connects and sends nothing is dropped too.
    markProgress();
}

HttpConnection::~HttpConnection()
{
    // The socket is closed before the members it signals into are destroyed.
    m_socket->disconnect(this);
    // Signals were cut first, so this abort cannot emit finished() from within the destructor.
    m_socket->abort();
}

HttpConnection::Phase HttpConnection::phase() const
{
    if (m_busy || m_closing || m_socket->bytesToWrite() > 0) {
        return Phase::Busy;
    }
    return m_deadline.isActive() || m_parser.bufferedBytes() > 0 || m_socket->bytesAvailable() > 0
               ? Phase::Receiving
               : Phase::Idle;
}

qint64 HttpConnection::phaseAgeMs() const
{
    // A running deadline means a request is partly here, so the age counts from its start;
    // otherwise from the last progress.
    return nowMs() - (m_deadline.isActive() ? m_requestStartedAtMs : m_progressAtMs);
}

void HttpConnection::abort()
{
    m_socket->abort();
}

void HttpConnection::markProgress()
{
    m_progressAtMs = nowMs();
    m_idleTimer.start();
}

HttpRequestParser::Status HttpConnection::takeRequest(HttpRequest* request)
{
    // The parser is asked before the socket, because an earlier read may already have brought in
    // the next request.
    HttpRequestParser::Status status = m_parser.next(request);
    while (status == HttpRequestParser::Status::NeedMore && m_socket->bytesAvailable() > 0) {
        m_parser.feed(m_socket->read(ReadChunk));
        status = m_parser.next(request);
    }
    return status;
}

void HttpConnection::processNext()
{
    if (m_closing) {
        m_socket->readAll();
        return;
    }
    while (!m_busy && !m_closing && m_socket->bytesToWrite() < MaxQueuedOutput) {
        HttpRequest request;
        const HttpRequestParser::Status status = takeRequest(&request);
        if (status == HttpRequestParser::Status::NeedMore) {
            // Started once per request and not renewed by further bytes, so a slow trickle gains
            // no time. Stray blank lines leave nothing buffered and start no deadline.
            if (m_parser.bufferedBytes() > 0 && !m_deadline.isActive()) {
                m_requestStartedAtMs = nowMs();
                m_deadline.start();
            }
            return;
        }
        m_deadline.stop();
        if (status == HttpRequestParser::Status::Failed) {
            qCInfo(lcHttp).noquote() << "protocol error" << m_parser.errorStatus() << "from" << m_peerKey;
            send(++m_sequence, HttpResponse::protocolError(m_parser.errorStatus()), false);
            return;
        }
        markProgress();
        request.peerAddress = m_socket->peerAddress();
        request.localAddress = m_socket->localAddress();
        request.localPort = m_socket->localPort();
        // Set before the call because the handler may answer inside it: send() clears the flag,
        // and setting it afterwards would leave the connection busy for good.
        m_busy = true;
        const quint64 sequence = ++m_sequence;
        const bool keepAlive = request.keepAlive;
        QPointer<HttpConnection> self(this);
        m_handler(request, [self, sequence, keepAlive](const HttpResponse& response) {
            if (self) {
                self->send(sequence, response, keepAlive);
            }
        });
    }
}

void HttpConnection::send(quint64 sequence, const HttpResponse& response, bool keepAlive)
{
    // A repeated answer to request 3, for example, is dropped once request 4 has been taken.
    if (sequence != m_sequence || m_closing) {
        return;
    }
    m_busy = false;
    m_socket->write(response.serialize(keepAlive));
    markProgress();
    if (!keepAlive) {
        closeAfterWrite();
        return;
    }
    // Continue with pipelined requests on a zero timer: from the event loop, so a synchronous
    // handler never recurses, and after the loop has looked at every socket, so one pipelining
    // peer is answered a request per turn, like every other.
    m_continue.start();
}

void HttpConnection::onBytesWritten()
{
    markProgress();
    // Resumes a pass that stopped on a full queue, once under 32 of the 64 KiB are left; readyRead
    // need not fire again for input that is already waiting.
    if (m_socket->bytesToWrite() < MaxQueuedOutput / 2) {
        processNext();
    }
}

void HttpConnection::onDeadline()
{
    if (m_busy || m_closing) {
        return;
    }
    qCInfo(lcHttp).noquote() << "request not complete in time from" << m_peerKey;
    send(++m_sequence, HttpResponse::protocolError(408), false);
}

void HttpConnection::onIdleTimeout()
{
    // A slow handler is not the peer's fault. The timer is single-shot, and send() starts it again
    // through markProgress().
    if (!m_busy) {
        m_socket->abort();
    }
}

void HttpConnection::closeAfterWrite()
{
    // The idle timer keeps running: a peer that never takes this last reply is dropped with it.
    m_closing = true;
    m_deadline.stop();
    // Unlike abort(), this lets Qt write out the queued reply before it closes.
    m_socket->disconnectFromHost();
}

void HttpConnection::onDisconnected()
{
    // Still busy means that the handler has not answered; m_closing then makes send() ignore a
    // late answer.
    if (m_busy) {
        emit abandoned();
    }
    m_closing = true;
    m_idleTimer.stop();
    m_deadline.stop();
    emit finished();
}
