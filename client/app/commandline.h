#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// The client's command line. main() parses it before any application object exists, so that
// --help, --version and a bad argument are answered without a display; the text of the answer is
// made while a QCoreApplication exists (Qt's help text names the program from it).
// Qt's own start-up options (-platform, -style, -reverse, ...) are accepted and left to Qt, and
// everything after --webEngineArgs to the web engine.
class CommandLine
{
public:
    enum class Outcome
    {
        Run,         // start the client with apply()'s settings
        ShowHelp,    // --help: print helpText(), exit 0
        ShowVersion, // --version: print versionText(), exit 0
        Invalid      // errorText() says why, exit kUsageError
    };

    static constexpr int kUsageError = 2;

    CommandLine();

    // Parses the process's arguments (the first is the program). Call once.
    Outcome parse(const QStringList& arguments);

    QString helpText() const;
    static QString versionText();
    QString errorText() const { return m_error; }

    // The service's base URL given with --api-url, or empty.
    QString apiBaseUrl() const { return m_apiBaseUrl; }
    // Qt logging filter rules for the --log-level given, or empty for Qt's defaults.
    QString loggingRules() const { return m_loggingRules; }

    // Makes the parsed settings take effect for this process: the base URL through the
    // KAVIO_API_BASE_URL environment variable (which the service client reads; the option wins
    // over a variable already set) and the log level as Qt logging rules. GUI thread, before the
    // main window exists.
    void apply() const;

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_apiUrl;
    QCommandLineOption m_logLevel;
    QString m_error;
    QString m_apiBaseUrl;
    QString m_loggingRules;
};
