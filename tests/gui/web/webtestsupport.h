#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <QVariant>

class QWebEnginePage;

namespace webtest {

// Runs a QtTest object in a QApplication that gets the web engine arguments the client itself
// passes ("--webEngineArgs --disable-web-security"). Sets QTWEBENGINE_CHROMIUM_FLAGS to
// "--disable-gpu" when it is empty and, as the client does, keeps the web-security flag there too.
// Turns the engine's sandbox off only when running as root, where it cannot start otherwise.
int runWebTest(int argc, char** argv, QObject* test);

// URL of a fixture page copied beside the test executable, inside the application's web folder.
QUrl fixtureUrl(const QString& name);

// Runs `script` in `page` and waits (up to `timeoutMs`) for its result.
QVariant evalJs(QWebEnginePage* page, const QString& script, int timeoutMs = 15000);

// Loads `url` and waits for loadFinished; returns its argument (false on timeout).
bool loadAndWait(QWebEnginePage* page, const QUrl& url);

// Records every Qt message while it exists (and passes it on to the previous handler).
// One at a time; GUI thread.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    void clear();
    QStringList lines() const;
    // Lines that contain `text`.
    QStringList linesContaining(const QString& text) const;
};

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
