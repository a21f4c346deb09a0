#pragma once

#include "http/httprequestparser.h"
#include "http/httpresponse.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QTcpSocket;

// One accepted TCP connection of the HTTP server. Parses requests as bytes arrive and hands them to
// the handler one at a time: the next request of a keep-alive connection is parsed only after the
// previous one was answered, so replies leave in request order even when a handler answers later.
// Protocol errors are answered with their status and close the connection. The connection owns its
// socket and emits finished() once the socket has closed; its owner (the server) then destroys it
// from the event loop. Lives on the server's thread.
//
// Bounds against peers that misbehave: a request must arrive in full within RequestDeadlineMs of
// its first byte (else 408 and close); input is taken from the socket only while the request at
// the front is incomplete, so pipelined requests wait in the kernel and not in memory; and the
// next request is read only once earlier replies have left, down to MaxQueuedOutput, so a peer
// that does not take its replies is no longer read or answered. A connection that makes no
// progress (no request completed, no reply bytes taken) for IdleTimeoutMs is closed.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    // Hands the reply for one request back; may be called later (from the event loop of this
    // thread) and at most once. Calls after the connection has gone are ignored.
    using Reply = std::function<void(const HttpResponse&)>;
    using Handler = std::function<void(const HttpRequest&, const Reply&)>;

    enum class Phase
    {
        Idle,      // waiting for the peer's next request, nothing of it received
        Receiving, // part of a request has arrived
        Busy       // a request is with the handler, or its reply is still being written
    };

    static constexpr int IdleTimeoutMs = 60000;
    static constexpr int RequestDeadlineMs = 10000;
    static constexpr qint64 ReadChunk = 64 * 1024;
    static constexpr qint64 MaxQueuedOutput = 64 * 1024;
    // The kernel send buffer asked for (the kernel may double it), so that the replies a peer
    // leaves untaken stay small there too.
    static constexpr int KernelSendBuffer = 128 * 1024;

    HttpConnection(quint64 id, std::unique_ptr<QTcpSocket> socket, Handler handler);
    ~HttpConnection() override;

    quint64 id() const { return m_id; }
    // The peer's address as text, IPv4-mapped addresses as plain IPv4: the key of per-peer limits.
    QString peerKey() const { return m_peerKey; }
    Phase phase() const;
    // Milliseconds on the steady clock since the current phase began (for Idle and Receiving).
    qint64 phaseAgeMs() const;
    // Drops the connection at once (finished() follows).
    void abort();

signals:
    // The peer closed the connection while a request of it was still with the handler (emitted
    // before finished()).
    void abandoned();
    // The socket has closed; the connection does nothing more and may be destroyed.
    void finished();

private:
    void processNext();
    // Takes the next complete request off the socket; NeedMore when it has not fully arrived.
    HttpRequestParser::Status takeRequest(HttpRequest* request);
    void send(quint64 sequence, const HttpResponse& response, bool keepAlive);
    void onDeadline();
    void onIdleTimeout();
    void onBytesWritten();
    void closeAfterWrite();
    void onDisconnected();
    void markProgress();

    quint64 m_id;
    std::unique_ptr<QTcpSocket> m_socket;
    Handler m_handler;
    QString m_peerKey;
    HttpRequestParser m_parser;
    QTimer m_idleTimer;
    QTimer m_deadline;
    QTimer m_continue;
    qint64 m_progressAtMs = 0;
    qint64 m_requestStartedAtMs = 0;
    quint64 m_sequence = 0;
    bool m_busy = false;
    bool m_closing = false;
};
