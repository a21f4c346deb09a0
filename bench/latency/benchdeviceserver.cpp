/*
 * Runs both ends of a small line protocol between a benchmark and a child process that hosts
 * simulated devices. The parent side launches the child, blocks until a ready line on its standard
 * output gives the listening port, then writes commands to its standard input. The child side
 * builds the hub, prints that line and carries out commands from its event loop until its input
 * closes.
 */
#include "benchdeviceserver.h"

#include "devices/devicehub.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <unistd.h>

BenchDeviceServer::~BenchDeviceServer()
{
    stop();
}

bool BenchDeviceServer::start(const QString& program, int devices, int rebootMs)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--serve-devices"), QString::number(devices)};
    // With 0 the argument is left out, so the child keeps the hub's own reboot duration.
    if (rebootMs > 0)
        arguments << QString::number(rebootMs);
    m_process->start(program, arguments);
    if (!m_process->waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start the device server\n");
        return false;
    }
    // The 20 s limit applies to each wait, not to the whole start; the loop also ends when the
    // child exits.
    while (m_process->waitForReadyRead(20000)) {
        while (m_process->canReadLine()) {
            const QByteArray line = m_process->readLine().trimmed();
            if (line.startsWith("devices-ready ")) {
                // Skips the 14 characters of the prefix, so "devices-ready 40123" gives 40123; a
                // malformed number gives 0 and start() fails.
                m_port = quint16(line.mid(14).toUInt());
                return m_port != 0;
            }
        }
    }
    std::fprintf(stderr, "the device server did not come up\n");
    return false;
}

void BenchDeviceServer::stop()
{
    if (!m_process)
        return;
    // The child reads end of input and quits its event loop; kill() is only for one still running
    // after 10 s.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(10000))
        m_process->kill();
    m_process->waitForFinished(5000);
    m_process.reset();
}

qint64 BenchDeviceServer::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void BenchDeviceServer::reboot(int index)
{
    if (!m_process)
        return;
    m_process->write(QStringLiteral("reboot %1\n").arg(index).toLatin1());
    // Pushes the line out now, since the caller may not be running an event loop.
    m_process->waitForBytesWritten(1000);
}

void BenchDeviceServer::setContent(int index, const QString& content)
{
    if (!m_process)
        return;
    // Content must be one word: the child ignores a line that does not split into exactly three.
    m_process->write(QStringLiteral("content %1 %2\n").arg(index).arg(content).toLatin1());
    m_process->waitForBytesWritten(1000);
}

QString BenchDeviceServer::padCode(int index)
{
    return QStringLiteral("BENCH-%1").arg(index);
}

bool BenchDeviceServer::serveIfAsked(int argc, char** argv, int* exitCode)
{
    if (argc < 3 || std::strcmp(argv[1], "--serve-devices") != 0)
        return false;
    const int devices = std::atoi(argv[2]);
    // The phones paint into images only; no display is needed or wanted.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "kavio.devices*.info=false");
    QGuiApplication app(argc, argv);
    DeviceHub hub;
    if (argc >= 4)
        hub.setRebootDuration(std::atoi(argv[3]));
    for (int i = 0; i < devices; ++i)
        hub.addDevice(padCode(i), QStringLiteral("Bench %1").arg(i));
    if (!hub.listen(QHostAddress::LocalHost, 0)) {
        *exitCode = 1;
        return true;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, int(n));
        // A read can end mid-line: "reboot 1\nrebo" runs the first command and keeps "rebo" for
        // the next read.
        for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 2 && words[0] == "reboot")
                hub.rebootDevice(padCode(words[1].toInt()));
            else if (words.size() == 3 && words[0] == "content")
                hub.setContent(padCode(words[1].toInt()), QString::fromLatin1(words[2]));
        }
    });
    std::printf("devices-ready %u\n", unsigned(hub.port()));
    // Standard output is a pipe here and so fully buffered; unflushed, the line would not reach
    // the waiting parent.
    std::fflush(stdout);
    *exitCode = app.exec();
    return true;
}
