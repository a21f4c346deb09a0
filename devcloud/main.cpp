// kavio-devcloud: the local cloud (service API, simulated devices, release host) in one process.

#include "devcloudoptions.h"
#include "devcloudservice.h"
#include "localtimezone.h"
#include "logsink.h"
#include "shutdownsignals.h"

#include "devices/memoryrelease.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    MemoryRelease::limitPools();
    LocalTimeZone::pin();
    // The virtual phones render with QPainter and need a GUI application, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kavio-devcloud"));

    DevCloudOptions options;
    switch (options.parse(QCoreApplication::arguments())) {
    case DevCloudOptions::Outcome::ShowHelp:
    case DevCloudOptions::Outcome::ShowVersion:
        std::fputs(qPrintable(options.message), stdout);
        return 0;
    case DevCloudOptions::Outcome::Invalid:
        std::fprintf(stderr, "kavio-devcloud: %s (see --help)\n", qPrintable(options.message));
        return 2;
    case DevCloudOptions::Outcome::Run:
        break;
    }

    // Log lines of one kind that repeat are summed up, and a log file is rotated: no peer can make
    // the log fill a disk.
    LogSink logSink;
    QString logError;
    if (!options.logFile.isEmpty() && !logSink.openFile(options.logFile, &logError)) {
        std::fprintf(stderr, "kavio-devcloud: cannot open the log file %s: %s\n", qPrintable(options.logFile),
                     qPrintable(logError));
        return 1;
    }
    logSink.install();

    std::fprintf(stderr, "kavio-devcloud: starting, data in %s\n", qPrintable(options.dataDir));
    ShutdownSignals shutdownSignals;
    if (!shutdownSignals.install()) {
        std::fputs("kavio-devcloud: cannot install signal handlers\n", stderr);
        return 1;
    }
    DevCloudService service;
    if (!service.start(options)) {
        std::fputs("kavio-devcloud: start-up failed\n", stderr);
        return 1;
    }
    QObject::connect(&shutdownSignals, &ShutdownSignals::shutdownRequested, &app, [&](int signalNumber) {
        std::fprintf(stderr, "kavio-devcloud: signal %d, shutting down\n", signalNumber);
        service.stop();
        QCoreApplication::quit();
    });

    std::fprintf(stdout, "kavio-devcloud ready api=%u devices=%u\n", unsigned(service.apiPort()),
                 unsigned(service.devicePort()));
    std::fflush(stdout);
    const int result = app.exec();
    std::fputs("kavio-devcloud: stopped\n", stderr);
    return result;
}
