#include "app/commandline.h"
#include "app/kamainwindow.h"
#include "platform/crashhandler.h"
#include "platform/privileges.h"
#include "web/softwarerendering.h"
#include "web/webengineflags.h"
#include "widgets/highdpi.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

#include <vector>

namespace {

QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// Answers --help, --version or a bad argument on the terminal; returns the exit status.
int answer(const CommandLine& commandLine, CommandLine::Outcome outcome, int argc, char* argv[])
{
    const QCoreApplication core(argc, argv);
    switch (outcome) {
    case CommandLine::Outcome::ShowHelp:
        std::fputs(qPrintable(commandLine.helpText()), stdout);
        return 0;
    case CommandLine::Outcome::ShowVersion:
        std::fputs(qPrintable(CommandLine::versionText()), stdout);
        return 0;
    case CommandLine::Outcome::Invalid:
    case CommandLine::Outcome::Run:
        break;
    }
    std::fprintf(stderr, "kavio: %s (see kavio --help)\n", qPrintable(commandLine.errorText()));
    return CommandLine::kUsageError;
}

} // namespace

int main(int argc, char* argv[])
{
    CommandLine commandLine;
    const CommandLine::Outcome outcome = commandLine.parse(argumentsOf(argc, argv));
    if (outcome != CommandLine::Outcome::Run) {
        return answer(commandLine, outcome, argc, argv);
    }
    commandLine.apply();

    HighDpi::configure();

    SoftwareRendering::configure();

    // The web engine refuses to start its sandbox as root; ordinary users keep it.
    if (Privileges::webEngineNeedsSandboxOff()) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    // The process's own arguments, then the two for the web engine, then the terminating null.
    static char webEngineArgs[] = "--webEngineArgs";
    static char disableWebSecurity[] = "--disable-web-security";
    std::vector<char*> args(argv, argv + argc);
    args.push_back(webEngineArgs);
    args.push_back(disableWebSecurity);
    args.push_back(nullptr);
    int count = argc + 2;
    WebEngineFlags::preserveInEnvironment();

    QApplication app(count, args.data());
    auto* window = new KaMainWindow;
    window->show();
    CrashHandler::install();

    const int result = app.exec();
    delete window;
    return result;
}
