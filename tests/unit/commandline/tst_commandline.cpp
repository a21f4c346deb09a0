// The command lines of the client and the local cloud: what the client's parser makes of its
// arguments and sets for the process, and what the real executables answer without a display.

#include "app/commandline.h"
#include "kavioconfig.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// Lets a QTest column store the outcome and QFETCH read it back with its type.
Q_DECLARE_METATYPE(CommandLine::Outcome)

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs a slot with the one of the same name ending in _data and runs it once for each
    // row that one adds.
    void parses_data();
    void parses();
    void appliesTheSettings();
    void executablesAnswerWithoutADisplay_data();
    void executablesAnswerWithoutADisplay();
};

// One row per command line: the arguments after the program name, the outcome, the address kept
// and a text to look for. An invalid line is expected to leave the address empty.
void TestCommandLine::parses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Outcome>("outcome");
    QTest::addColumn<QString>("apiBaseUrl");
    QTest::addColumn<QString>("said"); // in the error text, or in the logging rules

    using O = CommandLine::Outcome;
    QTest::newRow("nothing") << QStringList{} << O::Run << QString() << QString();
    QTest::newRow("--help") << QStringList{"--help"} << O::ShowHelp << QString() << QString();
    QTest::newRow("-h") << QStringList{"-h"} << O::ShowHelp << QString() << QString();
    QTest::newRow("--version") << QStringList{"--version"} << O::ShowVersion << QString() << QString();
    QTest::newRow("-v") << QStringList{"-v"} << O::ShowVersion << QString() << QString();
    QTest::newRow("https service") << QStringList{"--api-url", "https://api.example.test/api"} << O::Run
                                   << "https://api.example.test/api" << QString();
    QTest::newRow("local cloud, = form") << QStringList{"--api-url=http://127.0.0.1:18480/api"} << O::Run
                                         << "http://127.0.0.1:18480/api" << QString();
    // A well-formed URL is not enough: the file scheme is refused, and the error has to name the
    // option.
    QTest::newRow("other scheme") << QStringList{"--api-url", "file:///etc/passwd"} << O::Invalid << QString()
                                  << "--api-url";
    QTest::newRow("no host") << QStringList{"--api-url", "https:///api"} << O::Invalid << QString()
                             << "--api-url";
    QTest::newRow("url missing") << QStringList{"--api-url"} << O::Invalid << QString() << "api-url";
    QTest::newRow("warnings and worse")
        << QStringList{"--log-level", "warning"} << O::Run << QString() << "*.info=false";
    QTest::newRow("critical only") << QStringList{"--log-level=critical"} << O::Run << QString()
                                   << "*.warning=false";
    QTest::newRow("unknown level") << QStringList{"--log-level", "loud"} << O::Invalid << QString() << "loud";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << O::Invalid << QString() << "frobnicate";
    QTest::newRow("stray argument") << QStringList{"somefile"} << O::Invalid << QString() << "somefile";
    // Options that QApplication normally takes out of argv itself; the parser sees them here
    // untouched and must let them pass instead of calling them unknown.
    QTest::newRow("Qt's own options") << QStringList{"-platform", "offscreen", "-style", "fusion", "-reverse"}
                                      << O::Run << QString() << QString();
    // The switch after --webEngineArgs is not one of the client's own, yet the line still runs.
    QTest::newRow("the web engine's switches")
        << QStringList{"--webEngineArgs", "--remote-debugging-port=9222"} << O::Run << QString() << QString();
}

void TestCommandLine::parses()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Outcome, outcome);
    QFETCH(QString, apiBaseUrl);
    QFETCH(QString, said);
    CommandLine commandLine;
    // The parser gets the whole argument list as a process has it, so a program name goes in
    // front.
    QCOMPARE(commandLine.parse(QStringList{QStringLiteral("kavio")} + arguments), outcome);
    QCOMPARE(commandLine.apiBaseUrl(), apiBaseUrl);
    if (outcome == CommandLine::Outcome::Invalid) {
        QVERIFY2(commandLine.errorText().contains(said), qPrintable(commandLine.errorText()));
    } else {
        QVERIFY(commandLine.errorText().isEmpty());
        // Rows with an empty text put no condition on the rules, since every string contains the
        // empty one.
        QVERIFY2(commandLine.loggingRules().contains(said), qPrintable(commandLine.loggingRules()));
    }
    if (outcome == CommandLine::Outcome::ShowHelp) {
        const QString help = commandLine.helpText();
        for (const char* shown : {"--api-url", "--log-level", "--version", "Exit status", "/log"}) {
            QVERIFY2(help.contains(QLatin1String(shown)), shown);
        }
        // Qt's options are accepted, as a row above shows, but the help does not list them.
        QVERIFY(!help.contains(QLatin1String("platform")));
    }
}

void TestCommandLine::appliesTheSettings()
{
    // A value inherited from the shell would hide an apply() that sets nothing.
    qunsetenv("KAVIO_API_BASE_URL");
    CommandLine commandLine;
    QCOMPARE(
        commandLine.parse({"kavio", "--api-url", "https://api.example.test/api", "--log-level", "warning"}),
        CommandLine::Outcome::Run);
    commandLine.apply();
    QCOMPARE(qgetenv("KAVIO_API_BASE_URL"), QByteArray("https://api.example.test/api"));
    // A category starts with debug and info enabled, so finding them off shows that the rules from
    // apply() reached it.
    QLoggingCategory category("kavio.commandlinetest");
    QVERIFY(!category.isDebugEnabled());
    QVERIFY(!category.isInfoEnabled());
    QVERIFY(category.isWarningEnabled());
    // The filter rules belong to the whole process; clearing them keeps the level from carrying
    // over to later tests.
    QLoggingCategory::setFilterRules(QString());
}

void TestCommandLine::executablesAnswerWithoutADisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    const QByteArray version = KAVIO_VERSION "\n";
    QTest::newRow("client version") << "kavio" << QStringList{"--version"} << 0 << "kavio " + version
                                    << QByteArray();
    QTest::newRow("client help") << "kavio" << QStringList{"--help"} << 0 << QByteArray("--log-level")
                                 << QByteArray();
    // Exit code 2 stands for a command line that was refused; the reason is expected on standard
    // error.
    QTest::newRow("client, bad option")
        << "kavio" << QStringList{"--frobnicate"} << 2 << QByteArray() << QByteArray("frobnicate");
    QTest::newRow("client, bad url") << "kavio" << QStringList{"--api-url", "ftp://x"} << 2 << QByteArray()
                                     << QByteArray("--api-url");
    QTest::newRow("cloud version") << "kavio-devcloud" << QStringList{"--version"} << 0
                                   << "kavio-devcloud " + version << QByteArray();
}

void TestCommandLine::executablesAnswerWithoutADisplay()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables a program that set up its GUI before answering would have no display
    // to connect to and would fail.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    // If KAVIO_BIN_DIR is unset the path for the client becomes "/kavio", the start fails and
    // waitForFinished returns false.
    process.start(qEnvironmentVariable("KAVIO_BIN_DIR") + QLatin1Char('/') + program, arguments);
    QVERIFY(process.waitForFinished(30000));
    // Checked before the code, which means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QByteArray stdOut = process.readAllStandardOutput();
    const QByteArray stdErr = process.readAllStandardError();
    // With code 0 the expected text may stand anywhere in the output; with any other code nothing
    // at all may reach standard output.
    QVERIFY2(exitCode == 0 ? stdOut.startsWith(out) || stdOut.contains(out) : stdOut.isEmpty(),
             stdOut.constData());
    QVERIFY2(stdErr.contains(err), stdErr.constData());
}

// The parser and QProcess need only a core application, so the test itself also runs without a
// display.
QTEST_GUILESS_MAIN(TestCommandLine)

#include "tst_commandline.moc"
