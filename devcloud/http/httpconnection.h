#pragma once

#include "http/httprequestparser.h"
#include "http/httpresponse.h"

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
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    // Hands the reply for one request back; may be called later (from the event loop of this
    // thread) and at most once. Calls after the connection has gone are ignored.
    using Reply = std::function<void(const HttpResponse&)>;
    using Handler = std::function<void(const HttpRequest&, const Reply&)>;

    static constexpr int IdleTimeoutMs = 60000;
    // Reading pauses while this much unparsed input or unsent output is queued (the peer then
    // meets TCP back-pressure), so a peer that floods or never reads cannot grow memory.
    static constexpr qint64 MaxQueuedInput =
        HttpRequestParser::DefaultHeaderCap + HttpRequestParser::DefaultBodyCap;
    static constexpr qint64 MaxQueuedOutput = 4 * 1024 * 1024;

    HttpConnection(std::unique_ptr<QTcpSocket> socket, Handler handler);
    ~HttpConnection() override;

signals:
    // The peer closed the connection while a request of it was still with the handler (emitted
    // before finished()).
    void abandoned();
    // The socket has closed; the connection does nothing more and may be destroyed.
    void finished();

private:
    void onReadyRead();
    // Moves received bytes into the parser, up to MaxQueuedInput.
    void pullInput();
    void processNext();
    void send(quint64 sequence, const HttpResponse& response, bool keepAlive);
    void closeAfterWrite();
    void onDisconnected();

    std::unique_ptr<QTcpSocket> m_socket;
    Handler m_handler;
    HttpRequestParser m_parser;
    QTimer m_idleTimer;
    quint64 m_sequence = 0;
    bool m_busy = false;
    bool m_closing = false;
};
