#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;
class ReleaseSigner;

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
    // Serves `installer` as `name` below /rel (with Range support) and a latest.yml of `version`
    // for it signed by `signer`.
    void publish(const QString& name, const QByteArray& installer, const ReleaseSigner& signer,
                 const QByteArray& version = "1.3.0");
    // `size` bytes of installer stand-in, the same every time.
    static QByteArray installerBytes(int size = 300 * 1024);
    // Whether an installer file (".sh") was asked for.
    bool installerAsked() const;
    const QList<Request>& requests() const { return m_requests; }

private:
    void onReadyRead(QTcpSocket* socket);
    void drip(QPointer<QTcpSocket> socket, QByteArray rest, int chunk);

    QTcpServer m_server;
    QHash<QByteArray, File> m_files;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
