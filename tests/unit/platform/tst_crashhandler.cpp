/*
 * Checks what a crashing process leaves behind. For each row of the data table the test starts
 * this binary again with "--crash"; main() passes that to crashChild(), which installs the handler
 * and then brings about the fault. The parent waits for the child to die, checks that the signal
 * is the expected one, and reads the single dump file from the temporary data folder. It then goes
 * through the dump in order: signal, build id, backtrace and memory map.
 */
#include "platform/crashhandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

// Each crash happens in a child: this binary started again with "--crash <how>" and
// XDG_DATA_HOME pointing at a temporary folder.
namespace {

const char kOrganization[] = "KavioTest";
const char kApplication[] = "crashtest";

// The target is volatile, so the write through it counts as a side effect and may not be dropped
// as a useless store.
volatile int* g_nowhere = nullptr;
// Depth starts at 0 and grows, so it does not meet -1 before the stack runs out. Being volatile,
// the value must be read on each call, and the compiler cannot assume that the recursion has no
// end.
volatile int g_neverReached = -1;

// Not a tail call: the volatile frame is used after the recursive call returns.
int recurseForever(int depth)
{
    if (depth == g_neverReached)
        return 0;
    // Takes at least 512 bytes of stack per call; a stack of 8 MiB, for example, is used up within
    // 16384 calls.
    volatile char frame[512];
    frame[0] = char(depth);
    return recurseForever(depth + 1) + frame[0];
}

// Installs the handler, then crashes in the way named. An unknown name returns 0, which the parent
// sees as a normal exit and reports as a failure.
int crashChild(const QString& how)
{
    rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    CrashHandler::install();
    std::fflush(stdout);
    if (how == QLatin1String("raise"))
        std::raise(SIGSEGV);
    else if (how == QLatin1String("null"))
        *g_nowhere = 1;
    else if (how == QLatin1String("overflow"))
        return recurseForever(0);
    else if (how == QLatin1String("abort"))
        std::abort();
    else if (how == QLatin1String("fpe"))
        std::raise(SIGFPE);
    return 0;
}

} // namespace

class TestCrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void dumpFileName();
    void crashLeavesDump_data();
    void crashLeavesDump();
};

void TestCrashHandler::dumpFileName()
{
    // Single-digit fields are padded, so the names have one length and sort by time.
    QCOMPARE(CrashHandler::dumpFileName(2024, 1, 31, 9, 5, 7), QStringLiteral("dump-20240131-090507.dmp"));
}

void TestCrashHandler::crashLeavesDump_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("raised SIGSEGV") << "raise" << int(SIGSEGV) << "SIGSEGV";
    QTest::newRow("null pointer write") << "null" << int(SIGSEGV) << "SIGSEGV";
    QTest::newRow("stack overflow") << "overflow" << int(SIGSEGV) << "SIGSEGV";
    QTest::newRow("abort") << "abort" << int(SIGABRT) << "SIGABRT";
    QTest::newRow("SIGFPE") << "fpe" << int(SIGFPE) << "SIGFPE";
}

void TestCrashHandler::crashLeavesDump()
{
    QFETCH(QString, how);
    QFETCH(int, signal);
    QFETCH(QString, name);

    QTemporaryDir dataHome;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
    // The child's faults are deliberate: in a sanitizer build they must reach the crash handler.
    env.insert(QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("halt_on_error=0"));
    child.setProcessEnvironment(env);
    // Nothing is read from the child's output here, so both channels go to the test's own.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--crash"), how});
    QVERIFY(child.waitForFinished(60000));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // The process has to die by the original signal even though the handler ran; a handler that
    // ended it with a plain exit would fail here.
    QCOMPARE(child.exitCode(), signal);

    const QDir dumpDir(dataHome.path() + QStringLiteral("/%1/%2/dump").arg(kOrganization, kApplication));
    const QStringList dumps = dumpDir.entryList(QDir::Files);
    // One crash must leave one file, and the folder was empty before, so no older dump can be
    // mistaken for it.
    QCOMPARE(dumps.size(), 1);
    const QRegularExpressionMatch nameMatch =
        QRegularExpression(QStringLiteral(R"(^dump-(\d{8}-\d{6})\.dmp$)")).match(dumps.first());
    QVERIFY2(nameMatch.hasMatch(), qPrintable(dumps.first()));
    const QDateTime stamp = QDateTime::fromString(nameMatch.captured(1), QStringLiteral("yyyyMMdd-hhmmss"));
    // The name carries whole seconds, so the milliseconds are taken off the lower bound as well. A
    // bound of 10:00:04.700 becomes 10:00:04.000, and a stamp of 10:00:04 still passes.
    QVERIFY2(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after, qPrintable(dumps.first()));

    QFile file(dumpDir.filePath(dumps.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString dump = QString::fromLocal8Bit(file.readAll());
    QVERIFY2(dump.contains(QStringLiteral("signal: %1 (%2)").arg(signal).arg(name)),
             qPrintable(dump.left(200)));

    // The build id that names the debug symbols' file.
    QVERIFY2(QRegularExpression(QStringLiteral("\nbuild id: [0-9a-f]{40}\n")).match(dump).hasMatch(),
             qPrintable(dump.left(300)));

    // The newline in front makes sure that the heading starts a line and is not found inside other
    // text.
    const int backtraceAt = dump.indexOf(QLatin1String("\nbacktrace:\n"));
    const int mapAt = dump.indexOf(QLatin1String("\nmemory map:\n"));
    QVERIFY(backtraceAt > 0);
    QVERIFY(mapAt > backtraceAt);
    // Cuts out the text between the two headings; mid(1) drops the "backtrace:" heading itself.
    const QStringList frames =
        dump.mid(backtraceAt, mapAt - backtraceAt).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
    QVERIFY2(frames.size() >= 3, qPrintable(dump.mid(backtraceAt, mapAt - backtraceAt)));
    QVERIFY(frames.first().contains(QLatin1String("[0x")));

    // Everything from the heading to the end of the dump is taken as map lines, so the map has to
    // be the last section.
    const QStringList mapLines = dump.mid(mapAt).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
    // The form of a line in /proc/self/maps: an address range in hex, then the permissions with
    // "p" or "s" for private or shared.
    const QRegularExpression mapLine(QStringLiteral(R"(^[0-9a-f]+-[0-9a-f]+ [r-][w-][x-][ps-] )"));
    QVERIFY(mapLines.size() > 5);
    for (const QString& line : mapLines)
        QVERIFY2(mapLine.match(line).hasMatch(), qPrintable(line));
    // The kernel labels the main thread's stack this way. With the program's own file name below,
    // it shows that the map is that of the crashed process.
    QVERIFY(dump.contains(QLatin1String("[stack]")));
    QVERIFY(dump.contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

// The names are set before the branch, as the child's dump folder and the path the parent looks in
// are both built from them.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganization));
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplication));
    if (argc >= 3 && qstrcmp(argv[1], "--crash") == 0)
        return crashChild(QString::fromLocal8Bit(argv[2]));
    TestCrashHandler test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashhandler.moc"
