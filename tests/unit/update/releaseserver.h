#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;

// A release file host for the updater's tests on a free loopback port, written at the socket level
// so that it can send a body slowly, cut it short or answer a Range. One request per connection.
// Main thread.
class ReleaseServer : public QObject
{
    Q_OBJECT

public:
    struct File
    {
        int status = 200;
        QByteArray body;
        bool ranges = false; // "Range: bytes=N-" gets 206 and the rest
        int dripChunk = 0;   // > 0: the body goes out in chunks of this size, one per 10 ms
        int cutAfter = -1;   // >= 0: the connection closes after this many body bytes
    };

    struct Request
    {
        QByteArray path;
        QByteArray range; // the Range header, empty when none
    };

    explicit ReleaseServer(QObject* parent = nullptr);
    // Connections a client still keeps open (its keep-alive pool) are dropped without further signals.
    ~ReleaseServer() override;

    bool listen();
    QString url(const QString& path) const;
    // Serves `file` at `path`; other paths get 404.
    void setFile(const QByteArray& path, const File& file);
    const QList<Request>& requests() const { return m_requests; }

private:
    void onReadyRead(QTcpSocket* socket);
    void drip(QPointer<QTcpSocket> socket, QByteArray rest, int chunk);

    QTcpServer m_server;
    QHash<QByteArray, File> m_files;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
