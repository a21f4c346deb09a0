#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a Qt signal on the thread that created the object (the main
// thread): the handlers only write to a pipe, read by a socket notifier. One instance per process.
class ShutdownSignals : public QObject
{
    Q_OBJECT

public:
    ShutdownSignals();
    ~ShutdownSignals() override;

    // Installs the handlers; false when the pipe cannot be made.
    bool install();

signals:
    void shutdownRequested(int signalNumber);

private:
    void onReadable();

    int m_fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};
