#pragma once

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWebEnginePage;

namespace devicewintest {

// Runs a QtTest object in a QApplication with the web engine arguments the client passes. The
// engine's sandbox is turned off only when running as root, where it cannot start otherwise.
int runTest(int argc, char** argv, QObject* test);

// Runs `script` in `page` and waits for its result (null on timeout).
QVariant evalJs(QWebEnginePage* page, const QString& script, int timeoutMs = 15000);

// True when `c` is the simulated phone's touch marker (magenta) after video coding.
bool isTouchMarker(const QColor& c);

// Mean absolute difference per channel of two images of the same size, sampled on a grid.
double meanDifference(const QImage& a, const QImage& b);

// The developer endpoints of a kavio-devcloud on `root` ("http://127.0.0.1:<port>"), for one pad
// code. Each call waits for its reply.
class DevDevice
{
public:
    DevDevice(const QString& root, const QString& padCode) : m_root(root), m_padCode(padCode) {}

    QJsonArray events();
    void clearEvents();
    QJsonObject stats();
    QImage screen();
    bool rotate();

private:
    QByteArray request(const QByteArray& method, const QString& path);

    QNetworkAccessManager m_manager;
    QString m_root;
    QString m_padCode;
};

// Records every Qt message while it exists and passes it on. One at a time; any thread.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    bool contains(const QString& text) const;
    int count(const QString& text) const;
};

} // namespace devicewintest
