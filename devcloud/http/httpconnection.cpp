#include "http/httpconnection.h"

#include "http/httplog.h"

#include <QTcpSocket>

HttpConnection::HttpConnection(std::unique_ptr<QTcpSocket> socket, Handler handler)
    : m_socket(std::move(socket)), m_handler(std::move(handler))
{
    m_socket->setReadBufferSize(64 * 1024);
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(IdleTimeoutMs);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (!m_busy) {
            m_socket->abort();
        }
    });
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket.get(), &QTcpSocket::bytesWritten, this, [this] {
        if (m_socket->bytesToWrite() < MaxQueuedOutput / 2) {
            processNext();
        }
    });
    connect(m_socket.get(), &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
    m_idleTimer.start();
}

HttpConnection::~HttpConnection()
{
    // The socket outlives the timer among the members and signals `disconnected` while it is
    // destroyed; nothing of this half-destroyed connection may run then.
    m_socket->disconnect(this);
}

void HttpConnection::onReadyRead()
{
    if (m_closing) {
        m_socket->readAll();
        return;
    }
    m_idleTimer.start();
    processNext();
}

void HttpConnection::pullInput()
{
    const qint64 room = MaxQueuedInput - m_parser.bufferedBytes();
    if (room > 0 && m_socket->bytesAvailable() > 0) {
        m_parser.feed(m_socket->read(room));
    }
}

void HttpConnection::processNext()
{
    while (!m_busy && !m_closing && m_socket->bytesToWrite() < MaxQueuedOutput) {
        pullInput();
        HttpRequest request;
        const HttpRequestParser::Status status = m_parser.next(&request);
        if (status == HttpRequestParser::Status::NeedMore) {
            return;
        }
        if (status == HttpRequestParser::Status::Failed) {
            qCInfo(lcHttp).noquote() << "protocol error" << m_parser.errorStatus() << "from"
                                     << m_socket->peerAddress().toString();
            send(++m_sequence, HttpResponse::protocolError(m_parser.errorStatus()), false);
            return;
        }
        request.peerAddress = m_socket->peerAddress();
        request.localAddress = m_socket->localAddress();
        request.localPort = m_socket->localPort();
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
    if (sequence != m_sequence || m_closing) {
        return;
    }
    m_busy = false;
    m_socket->write(response.serialize(keepAlive));
    if (!keepAlive) {
        closeAfterWrite();
        return;
    }
    m_idleTimer.start();
    // Continue with pipelined requests from the event loop, so a synchronous handler never recurses.
    QMetaObject::invokeMethod(this, &HttpConnection::processNext, Qt::QueuedConnection);
}

void HttpConnection::closeAfterWrite()
{
    m_closing = true;
    m_idleTimer.stop();
    m_socket->disconnectFromHost();
}

void HttpConnection::onDisconnected()
{
    if (m_busy) {
        emit abandoned();
    }
    m_closing = true;
    m_idleTimer.stop();
    emit finished();
}
