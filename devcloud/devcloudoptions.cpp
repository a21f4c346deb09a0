/*
 * Turns the command line into checked settings: parse() declares the options, lets
 * QCommandLineParser split the arguments, then validates the values and writes them into the
 * object's public fields. A field whose option is not given keeps its initial default, except the
 * data folder and the three file options, which are assigned either way. The checks run in a fixed
 * order and the first failure ends the parse with Invalid and its text in `message`; fields
 * written before it keep their new values. Only Run means that all checks passed.
 */
#include "devcloudoptions.h"

#include <QCommandLineParser>
#include <QStandardPaths>

namespace {

// Writes the port only on success, so a rejected text leaves the caller's default alone. Zero
// passes, since it asks for a free port. The range is checked before the cast, which would
// otherwise wrap: 70000 would become port 4464.
bool parsePort(const QString& text, quint16* port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535) {
        return false;
    }
    *port = quint16(value);
    return true;
}

} // namespace

DevCloudOptions::Outcome DevCloudOptions::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The local cloud: service API, simulated devices and release host for Kavio."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("Data folder (database, release files). Default: %1.")
                                      .arg(QStringLiteral("~/.local/share/kavio-devcloud")),
                                  QStringLiteral("dir"));
    const QCommandLineOption bind(QStringLiteral("bind"),
                                  QStringLiteral("Address to listen on. Default: 127.0.0.1."),
                                  QStringLiteral("addr"));
    const QCommandLineOption apiPortOption(
        QStringLiteral("api-port"), QStringLiteral("Service API port, 0 for a free port. Default: 8480."),
        QStringLiteral("n"));
    const QCommandLineOption devicePortOption(
        QStringLiteral("device-port"),
        QStringLiteral("Simulated devices' port, 0 for a free port. Default: 9500."), QStringLiteral("n"));
    const QCommandLineOption userOption(QStringLiteral("demo-user"),
                                        QStringLiteral("Name of the demo user. Default: demo."),
                                        QStringLiteral("name"));
    const QCommandLineOption passwordOption(QStringLiteral("demo-password"),
                                            QStringLiteral("Password of the demo users. Default: demo1234."),
                                            QStringLiteral("pw"));
    // arg() replaces each occurrence of the lowest-numbered marker, so the first call fills %1
    // with 200 and the second fills both %2 places with 12.
    const QCommandLineOption devicesOption(
        QStringLiteral("demo-devices"),
        QStringLiteral("Devices the demo user rents (1..%1; more than %2 adds long-running \"Group phone\" "
                       "devices, e.g. for large groups). Default: %2.")
            .arg(kMaxDemoDevices)
            .arg(kDefaultDemoDevices),
        QStringLiteral("n"));
    const QCommandLineOption signingKeyOption(
        QStringLiteral("signing-key"),
        QStringLiteral(
            "File with the Base64 Ed25519 seed that signs latest.yml. Default: a key of the data folder."),
        QStringLiteral("file"));
    const QCommandLineOption installerOption(
        QStringLiteral("release-installer"),
        QStringLiteral("Installer file the release host serves. Default: a stand-in script."),
        QStringLiteral("file"));
    const QCommandLineOption downloadOption(
        QStringLiteral("max-download-mib"),
        QStringLiteral("Largest file, in MiB, a client may send to a simulated device's downloads (0..%1). "
                       "Default: %2.")
            .arg(kMaxDownloadMiB)
            .arg(kDefaultMaxDownloadMiB),
        QStringLiteral("n"));
    const QCommandLineOption userStreamsOption(
        QStringLiteral("max-streams-per-user"),
        QStringLiteral("Streams one user may have open over all devices (1..%1). Default: %2.")
            .arg(kMaxStreams)
            .arg(kDefaultMaxStreamsPerUser),
        QStringLiteral("n"));
    const QCommandLineOption deviceStreamsOption(
        QStringLiteral("max-streams-per-device"),
        QStringLiteral("Streams one device may have open over all users (1..%1). Default: %2.")
            .arg(kMaxStreams)
            .arg(kDefaultMaxStreamsPerDevice),
        QStringLiteral("n"));
    const QCommandLineOption logOption(
        QStringLiteral("log-file"),
        QStringLiteral("File the log goes to instead of standard error, rotated at 16 MiB (3 older files "
                       "kept)."),
        QStringLiteral("file"));
    parser.addOptions({help, version, data, bind, apiPortOption, devicePortOption, userOption, passwordOption,
                       signingKeyOption, installerOption, devicesOption, downloadOption, userStreamsOption,
                       deviceStreamsOption, logOption});

    // parse() only reports, where process() would print and exit by itself, so the caller decides
    // what happens to `message`. An unknown option or a missing value ends here, before --help is
    // looked at.
    if (!parser.parse(arguments)) {
        message = parser.errorText();
        return Outcome::Invalid;
    }
    // Help and version come before the value checks, so --help still works beside a bad port or
    // count. With both given, help wins.
    if (parser.isSet(help)) {
        message = parser.helpText();
        return Outcome::ShowHelp;
    }
    if (parser.isSet(version)) {
        // The three literals are joined at compile time, so KAVIO_VERSION has to be a string
        // literal, not a number.
        message = QStringLiteral("kavio-devcloud " KAVIO_VERSION "\n");
        return Outcome::ShowVersion;
    }
    if (!parser.positionalArguments().isEmpty()) {
        message = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return Outcome::Invalid;
    }
    dataDir = parser.isSet(data) ? parser.value(data)
                                 : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                       QStringLiteral("/kavio-devcloud");
    // Only an explicit empty --data can get here: the default ends in /kavio-devcloud and so is
    // never empty.
    if (dataDir.isEmpty()) {
        message = QStringLiteral("--data must not be empty");
        return Outcome::Invalid;
    }
    if (parser.isSet(bind) && !bindAddress.setAddress(parser.value(bind))) {
        message = QStringLiteral("--bind: not an IP address: %1").arg(parser.value(bind));
        return Outcome::Invalid;
    }
    if (parser.isSet(apiPortOption) && !parsePort(parser.value(apiPortOption), &apiPort)) {
        message = QStringLiteral("--api-port: not a port number: %1").arg(parser.value(apiPortOption));
        return Outcome::Invalid;
    }
    if (parser.isSet(devicePortOption) && !parsePort(parser.value(devicePortOption), &devicePort)) {
        message = QStringLiteral("--device-port: not a port number: %1").arg(parser.value(devicePortOption));
        return Outcome::Invalid;
    }
    if (parser.isSet(userOption)) {
        // A name of blanks only becomes empty here and fails the length check at the end. The
        // password is kept as typed, spaces included.
        demoUser = parser.value(userOption).trimmed();
    }
    if (parser.isSet(passwordOption)) {
        demoPassword = parser.value(passwordOption);
    }
    // value() gives an empty string for an option that is not set, which is how these three fields
    // say that the default applies.
    signingKeyFile = parser.value(signingKeyOption);
    releaseInstaller = parser.value(installerOption);
    logFile = parser.value(logOption);
    // isSet() tells an option given with an empty value, which is an error, from one left out,
    // which is not.
    if ((parser.isSet(signingKeyOption) && signingKeyFile.isEmpty()) ||
        (parser.isSet(installerOption) && releaseInstaller.isEmpty()) ||
        (parser.isSet(logOption) && logFile.isEmpty())) {
        message = QStringLiteral("--signing-key, --release-installer and --log-file need a file");
        return Outcome::Invalid;
    }
    if (parser.isSet(devicesOption)) {
        bool ok = false;
        demoDevices = parser.value(devicesOption).toInt(&ok);
        // toInt() returns 0 when it fails. The field is written before the check, so after Invalid
        // it may hold a rejected number.
        if (!ok || demoDevices < 1 || demoDevices > kMaxDemoDevices) {
            message = QStringLiteral("--demo-devices: not a number from 1 to %1: %2")
                          .arg(kMaxDemoDevices)
                          .arg(parser.value(devicesOption));
            return Outcome::Invalid;
        }
    }
    if (parser.isSet(downloadOption)) {
        bool ok = false;
        const int mib = parser.value(downloadOption).toInt(&ok);
        // Zero is accepted here, unlike in the other counts. The number stays in a local until it
        // has passed, so a bad one leaves maxDownloadBytes at its default.
        if (!ok || mib < 0 || mib > kMaxDownloadMiB) {
            message = QStringLiteral("--max-download-mib: not a number from 0 to %1: %2")
                          .arg(kMaxDownloadMiB)
                          .arg(parser.value(downloadOption));
            return Outcome::Invalid;
        }
        // Widened before the multiplication: 2048 MiB is already 2^31 bytes, one more than an int
        // holds, and the largest setting comes to 2^40.
        maxDownloadBytes = qint64(mib) * 1024 * 1024;
    }
    // Each option is paired with the address of the field it fills, so both stream limits share
    // one range check, and the error takes the option's name from the option itself.
    for (const auto& [option, value] : {std::make_pair(&userStreamsOption, &maxStreamsPerUser),
                                        std::make_pair(&deviceStreamsOption, &maxStreamsPerDevice)}) {
        if (!parser.isSet(*option)) {
            continue;
        }
        bool ok = false;
        *value = parser.value(*option).toInt(&ok);
        if (!ok || *value < 1 || *value > kMaxStreams) {
            message = QStringLiteral("--%1: not a number from 1 to %2: %3")
                          .arg(option->names().first())
                          .arg(kMaxStreams)
                          .arg(parser.value(*option));
            return Outcome::Invalid;
        }
    }
    // Checked for defaults and given values alike, hence no isSet(). size() counts UTF-16 units,
    // so a character outside the basic plane, such as an emoji, takes two of the 60.
    if (demoUser.isEmpty() || demoUser.size() > 60 || demoPassword.isEmpty()) {
        message = QStringLiteral("--demo-user (1..60 characters) and --demo-password must not be empty");
        return Outcome::Invalid;
    }
    return Outcome::Run;
}
