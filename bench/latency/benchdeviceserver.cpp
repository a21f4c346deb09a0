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

bool BenchDeviceServer::start(const QString& program, int devices)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(program, {QStringLiteral("--serve-devices"), QString::number(devices)});
    if (!m_process->waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start the device server\n");
        return false;
    }
    while (m_process->waitForReadyRead(20000)) {
        while (m_process->canReadLine()) {
            const QByteArray line = m_process->readLine().trimmed();
            if (line.startsWith("devices-ready ")) {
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
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(10000))
        m_process->kill();
    m_process->waitForFinished(5000);
    m_process.reset();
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
    for (int i = 0; i < devices; ++i)
        hub.addDevice(padCode(i), QStringLiteral("Bench %1").arg(i));
    if (!hub.listen(QHostAddress::LocalHost, 0)) {
        *exitCode = 1;
        return true;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0)
            app.quit();
    });
    std::printf("devices-ready %u\n", unsigned(hub.port()));
    std::fflush(stdout);
    *exitCode = app.exec();
    return true;
}
