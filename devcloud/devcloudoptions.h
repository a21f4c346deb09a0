#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

// The command line of kavio-devcloud.
class DevCloudOptions
{
public:
    // How many devices the demo user rents by default, and at most.
    static constexpr int kDefaultDemoDevices = 12;
    static constexpr int kMaxDemoDevices = 200;
    // Largest file a client may send to a simulated device, in MiB, by default.
    static constexpr int kDefaultMaxDownloadMiB = 1024;
    static constexpr int kMaxDownloadMiB = 1024 * 1024;
    // Streams (logged-in device connections) of one user over all devices, and of one device over
    // all users, by default; the most either setting takes.
    static constexpr int kDefaultMaxStreamsPerUser = 256;
    static constexpr int kDefaultMaxStreamsPerDevice = 8;
    static constexpr int kMaxStreams = 4096;

    enum class Outcome
    {
        Run,         // options are valid
        ShowHelp,    // --help: `message` holds the help text
        ShowVersion, // --version: `message` holds the version line
        Invalid      // `message` holds the error
    };

    QString dataDir;                                   // --data, default <user data>/kavio-devcloud
    QHostAddress bindAddress{QHostAddress::LocalHost}; // --bind
    quint16 apiPort = 8480;                            // --api-port, 0 = a free port
    quint16 devicePort = 9500;                         // --device-port, 0 = a free port
    QString demoUser = QStringLiteral("demo");         // --demo-user
    QString demoPassword = QStringLiteral("demo1234"); // --demo-password
    QString signingKeyFile;                            // --signing-key, empty = the data folder's own key
    QString releaseInstaller;                          // --release-installer, empty = the stand-in
    int demoDevices = kDefaultDemoDevices;             // --demo-devices
    qint64 maxDownloadBytes = qint64(kDefaultMaxDownloadMiB) * 1024 * 1024; // --max-download-mib
    QString logFile;                                                        // --log-file, empty = stderr
    int maxStreamsPerUser = kDefaultMaxStreamsPerUser;                      // --max-streams-per-user
    int maxStreamsPerDevice = kDefaultMaxStreamsPerDevice;                  // --max-streams-per-device
    QString message;

    // Parses the arguments (the first is the program name).
    Outcome parse(const QStringList& arguments);
};
