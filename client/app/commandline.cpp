/*
 * Turns the argument list into one of four outcomes and, for a normal start, up to two settings.
 * The constructor declares the options, parse() checks them and stores the URL, the logging rules
 * or an error text, and apply() later hands the stored values to the environment and to Qt's
 * logging. parse() changes nothing outside the object, so apply() is needed after Outcome::Run for
 * the settings to count.
 */
#include "app/commandline.h"

#include "app/logmanager.h"
#include "kavioconfig.h"
#include "platform/crashhandler.h"

#include <QLoggingCategory>
#include <QUrl>

namespace {

// Options that QGuiApplication and QApplication take from the command line themselves.
const char* const kQtValueOptions[] = {"platform",        "platformpluginpath", "platformtheme", "plugin",
                                       "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
                                       "display",         "geometry",           "title",         "name",
                                       "style",           "stylesheet",         "qmljsdebugger"};
// These take no value, and the parser must know it: were `style` listed here, the `fusion` of
// `-style fusion` would count as a positional argument and parse() would refuse it.
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "testability"};

// The rules that leave messages of `level` and above on, for every category.
QString rulesFor(const QString& level, bool* known)
{
    *known = true;
    // An empty result is a valid answer here, so success is reported through `known`. The match is
    // case-sensitive: `INFO` counts as unknown.
    if (level == QLatin1String("debug")) {
        return QString(); // Qt's defaults: every message of the client, Qt's own debug lines off
    }
    if (level == QLatin1String("info")) {
        return QStringLiteral("*.debug=false");
    }
    if (level == QLatin1String("warning")) {
        return QStringLiteral("*.debug=false\n*.info=false");
    }
    if (level == QLatin1String("critical")) {
        return QStringLiteral("*.debug=false\n*.info=false\n*.warning=false");
    }
    *known = false;
    return QString();
}

QCommandLineOption hidden(QCommandLineOption option)
{
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

} // namespace

CommandLine::CommandLine()
    : m_help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")),
      m_version({QStringLiteral("v"), QStringLiteral("version")},
                QStringLiteral("Show the version and exit.")),
      m_apiUrl(QStringLiteral("api-url"),
               QStringLiteral("Base URL of the service API (http or https). Default: the "
                              "KAVIO_API_BASE_URL environment variable, else %1.")
                   .arg(QStringLiteral(KAVIO_API_BASE_URL_DEFAULT)),
               QStringLiteral("url")),
      m_logLevel(QStringLiteral("log-level"),
                 QStringLiteral("Lowest level of the messages written to the log: debug, info, "
                                "warning or critical. Default: debug."),
                 QStringLiteral("level"))
{
    m_parser.setApplicationDescription(QStringLiteral("Kavio: use your cloud phones from the desktop."));
    // Reads `-style` as one long name; by default the parser would split it into the short options
    // s, t, y, l and e.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOptions({m_help, m_version, m_apiUrl, m_logLevel});
    for (const char* name : kQtValueOptions) {
        m_parser.addOption(
            hidden(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value"))));
    }
    for (const char* name : kQtFlagOptions) {
        m_parser.addOption(hidden(QCommandLineOption(QString::fromLatin1(name))));
    }
}

CommandLine::Outcome CommandLine::parse(const QStringList& arguments)
{
    // What follows --webEngineArgs is the web engine's (Chromium's switches), not ours.
    const int webEngineArgs = arguments.indexOf(QStringLiteral("--webEngineArgs"));
    // With `kavio --log-level info --webEngineArgs --x` the index is 3, so only the first three
    // entries are parsed. parse() reports an error by its result, where process() would print it
    // and exit.
    if (!m_parser.parse(arguments.mid(0, webEngineArgs))) { // -1: all of them
        m_error = m_parser.errorText();
        return Outcome::Invalid;
    }
    // Asked before the values are checked: `--help --log-level loud` still shows the help, while
    // an unknown option has already failed above.
    if (m_parser.isSet(m_help)) {
        return Outcome::ShowHelp;
    }
    if (m_parser.isSet(m_version)) {
        return Outcome::ShowVersion;
    }
    if (!m_parser.positionalArguments().isEmpty()) {
        m_error = QStringLiteral("unexpected argument: %1").arg(m_parser.positionalArguments().first());
        return Outcome::Invalid;
    }
    if (m_parser.isSet(m_apiUrl)) {
        const QString text = m_parser.value(m_apiUrl);
        const QUrl url(text, QUrl::StrictMode);
        const QString scheme = url.scheme();
        if (!url.isValid() || url.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            m_error = QStringLiteral("--api-url: not an http or https URL: %1").arg(text);
            return Outcome::Invalid;
        }
        m_apiBaseUrl = text;
    }
    if (m_parser.isSet(m_logLevel)) {
        bool known = false;
        m_loggingRules = rulesFor(m_parser.value(m_logLevel), &known);
        if (!known) {
            m_error = QStringLiteral("--log-level: not one of debug, info, warning, critical: %1")
                          .arg(m_parser.value(m_logLevel));
            return Outcome::Invalid;
        }
    }
    return Outcome::Run;
}

QString CommandLine::helpText() const
{
    // Both paths go in through one two-argument arg() call, so a `%` sequence inside the first is
    // not taken for the placeholder of the second.
    return m_parser.helpText() +
           QStringLiteral("\nExit status: 0 after --help or --version and when the client closes "
                          "normally, %1 for a bad argument.\nLog files: %2\nCrash dumps: %3\n")
               .arg(kUsageError)
               .arg(LogManager::logDirPath(), CrashHandler::dumpDirPath());
}

QString CommandLine::versionText()
{
    return QStringLiteral("kavio " KAVIO_VERSION "\n");
}

void CommandLine::apply() const
{
    if (!m_apiBaseUrl.isEmpty()) {
        qputenv("KAVIO_API_BASE_URL", m_apiBaseUrl.toUtf8());
    }
    // Empty rules mean `debug` or no option; calling setFilterRules() with them would clear rules
    // set earlier in the process.
    if (!m_loggingRules.isEmpty()) {
        QLoggingCategory::setFilterRules(m_loggingRules);
    }
}
