#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

namespace webtest {

// URL of a fixture page copied beside the test executable, inside the application's web folder.
QUrl fixtureUrl(const QString& name);

// A minimal HTTP/1.0 server on a free loopback port that serves fixed bodies and counts requests.
class MiniHttpServer : public QObject
{
    Q_OBJECT

public:
    explicit MiniHttpServer(QObject* parent = nullptr);
    void serve(const QString& path, const QByteArray& contentType, const QByteArray& body);
    QUrl url(const QString& path) const;
    // Paths of all requests received, in order.
    QStringList requests() const { return m_requests; }

private:
    void onNewConnection();

    struct Resource
    {
        QByteArray contentType;
        QByteArray body;
    };
    QTcpServer m_server;
    QHash<QString, Resource> m_resources;
    QStringList m_requests;
};

} // namespace webtest
