#pragma once

#include <QProcess>
#include <QString>

#include <memory>

// The simulated devices of a benchmark, in a child process of their own so that the benchmark's
// process holds only the streaming library's work (its CPU time and memory are what is measured).
// The child is the benchmark's own executable started with "--serve-devices N [REBOOT-MS]"; it hosts
// N devices with the pad codes padCode(0) .. padCode(N - 1), accepts every login, reboots device i
// (down for REBOOT-MS, default the hub's) on the line "reboot i" on its standard input, shows the
// busy content c ("game", "video", "still") on device i on the line "content i c", and ends when
// that input closes. Used from the benchmark's main thread.
class BenchDeviceServer
{
public:
    ~BenchDeviceServer();

    // Starts program as the device server and waits until it listens. False (with a message on
    // standard error) when it does not come up.
    bool start(const QString& program, int devices, int rebootMs = 0);
    void stop();
    quint16 port() const { return m_port; }
    qint64 processId() const;
    // Asks the child to reboot device index.
    void reboot(int index);
    // Asks the child to show content ("game", "video" or "still") on device index.
    void setContent(int index, const QString& content);
    static QString padCode(int index);

    // In main(): when the arguments ask for the device server, runs it and returns true with the
    // exit code in exitCode.
    static bool serveIfAsked(int argc, char** argv, int* exitCode);

private:
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};
