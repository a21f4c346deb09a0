/*
 * Tests the log manager on two levels. Line formatting, masking and deletion of old files are
 * called directly with fixed input, while the installed message handler is judged by the file a
 * child process leaves behind. For the latter, runChild() starts the binary, main() branches into
 * childMain(), and the child prints its log path on stdout before logging; the parent then reads
 * that file. Both processes set the same organization and application names, which lets the parent
 * work out the child's log folder.
 */
#include "app/logmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

// The log manager installs a process-wide handler and lives until exit, so every scenario that
// goes through instance() runs in a child: this binary started again with "--child <mode>" and
// XDG_DATA_HOME pointing at a temporary folder.
namespace {

// Both names become folders in the log path, so logDir() matches the child only while main() sets
// these same values.
const char kOrganization[] = "KavioTest";
const char kApplication[] = "logtest";

// Returns the child's exit code: 0 when a mode has finished, 2 for an unknown mode. The fatal mode
// ends in an abort instead.
int childMain(const QString& mode, const QString& marker)
{
    QDir().mkpath(LogManager::logDirPath()); // the main window's job in the client
    LogManager* manager = LogManager::instance();
    // runChild() takes all of stdout as the path, so nothing else may be printed there.
    std::fputs(qPrintable(manager->logFilePath() + QLatin1Char('\n')), stdout);
    // Stdout is a pipe here and therefore buffered; abort() need not flush it, so without this the
    // fatal mode could lose the path.
    std::fflush(stdout);

    if (mode == QLatin1String("write")) {
        qDebug("%s debug", qPrintable(marker));
        qInfo("%s info", qPrintable(marker));
        qWarning("%s warning", qPrintable(marker));
        qCritical("%s critical", qPrintable(marker));
        return 0;
    }
    if (mode == QLatin1String("fatal")) {
        // A core limit of zero keeps the intended abort from leaving a core file.
        rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        qDebug("before the fatal message");
        qFatal("%s fatal %d", qPrintable(marker), 7);
    }
    if (mode == QLatin1String("threads")) {
        QList<QThread*> threads;
        for (int t = 0; t < 4; ++t) {
            // The thread number is captured by value, since the loop changes it while earlier
            // threads are already running.
            threads << QThread::create([t] {
                for (int i = 0; i < 300; ++i)
                    qInfo("thread %d line %d with some padding to make the line longer", t, i);
            });
            threads.last()->start();
        }
        for (QThread* thread : threads) {
            // A QThread must not be destroyed while it runs, and waiting also ensures that all
            // lines are logged before the process exits.
            thread->wait();
            delete thread;
        }
        return 0;
    }
    return 2;
}

} // namespace

class TestLogManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void formatLine_data();
    void formatLine();
    void unknownTypeIsNotFormatted();
    void maskSecrets_data();
    void maskSecrets();
    void removeOldLogs();

    void writesEveryTypeToTheDayFile();
    void startRemovesWeekOldLogs();
    void fatalMessageIsWrittenBeforeAbort();
    void secondStartAppends();
    void linesOfThreadsDoNotInterleave();

private:
    struct ChildResult
    {
        // Read this before exitCode: after a crash the code is the signal number, not a value
        // returned by main().
        QProcess::ExitStatus status;
        int exitCode;
        QString logPath;
    };
    ChildResult runChild(const QString& mode, const QString& marker);
    QString logDir() const;
    static QStringList readLines(const QString& path);

    std::unique_ptr<QTemporaryDir> m_dataHome;
};

// QTest runs this before each test function and data row. Replacing the pointer deletes the
// previous folder, so no log carries over.
void TestLogManager::init()
{
    m_dataHome = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dataHome->isValid());
}

QString TestLogManager::logDir() const
{
    return m_dataHome->path() + QStringLiteral("/%1/%2/log").arg(kOrganization, kApplication);
}

// Blocks until the child has ended, so its log file is complete when the caller reads it.
TestLogManager::ChildResult TestLogManager::runChild(const QString& mode, const QString& marker)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Changed only in the child's environment; the parent's own stays as it was.
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome->path());
    child.setProcessEnvironment(env);
    // Child errors go to the parent's stderr, which keeps stdout free for the path.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, marker});
    // QVERIFY expands to a plain return and cannot be used in a function with a result, so a child
    // that takes over 60 seconds ends the whole run.
    if (!child.waitForFinished(60000))
        qFatal("log child did not finish");
    const QString path = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    return {child.exitStatus(), child.exitCode(), path};
}

// A file that cannot be opened gives an empty list, which the callers' checks on size or content
// then reject. Empty parts are skipped because the final newline would otherwise add one: "a\nb\n"
// gives two entries.
QStringList TestLogManager::readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestLogManager::formatLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    QTest::newRow("debug") << int(QtDebugMsg) << "2024-01-31 09:05:07.042 [DEBUG]: hello\n";
    QTest::newRow("info") << int(QtInfoMsg) << "2024-01-31 09:05:07.042 [INFO]: hello\n";
    QTest::newRow("warning") << int(QtWarningMsg) << "2024-01-31 09:05:07.042 [WARNING]: hello\n";
    QTest::newRow("critical") << int(QtCriticalMsg) << "2024-01-31 09:05:07.042 [CRITICAL]: hello\n";
    QTest::newRow("fatal") << int(QtFatalMsg) << "2024-01-31 09:05:07.042 [FATAL]: hello\n";
}

void TestLogManager::formatLine()
{
    QFETCH(int, type);
    QFETCH(QString, expected);
    // Single-digit parts show the zero padding: 9, 5, 7 and 42 ms must come out as 09:05:07.042.
    const QDateTime time(QDate(2024, 1, 31), QTime(9, 5, 7, 42));
    QCOMPARE(LogManager::formatLine(QtMsgType(type), QStringLiteral("hello"), time), expected);
}

void TestLogManager::unknownTypeIsNotFormatted()
{
    // 42 is no QtMsgType value; the result must be wholly empty, without even a time stamp or
    // newline.
    QVERIFY(LogManager::formatLine(QtMsgType(42), QStringLiteral("hello"), QDateTime::currentDateTime())
                .isEmpty());
}

void TestLogManager::maskSecrets_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    // The rows differ in what ends the secret: a space here, then a closing quote, an ampersand
    // and the end of the text. What follows the secret must survive.
    QTest::newRow("header") << "request headers access-token: abc123 login-id: 7"
                            << "request headers access-token: *** login-id: 7";
    QTest::newRow("json") << R"(params {"accessToken":"eyJ.abc","loginId":"7"})"
                          << R"(params {"accessToken":"***","loginId":"7"})";
    QTest::newRow("query") << "url ?token=s3cr3t&page=2"
                           << "url ?token=***&page=2";
    QTest::newRow("bearer") << "Authorization: Bearer zz.yy"
                            << "Authorization: Bearer ***";
    // The name of a token with no separator and value after it is ordinary text and stays
    // unchanged.
    QTest::newRow("mention only") << "get access-token from local storage"
                                  << "get access-token from local storage";
    QTest::newRow("no secret") << "webLog ---> page loaded"
                               << "webLog ---> page loaded";
}

void TestLogManager::maskSecrets()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(LogManager::maskSecrets(message), expected);
}

void TestLogManager::removeOldLogs()
{
    QTemporaryDir dir;
    const QDateTime now(QDate(2024, 3, 10), QTime(12, 0));
    auto make = [&](const QString& name, const QDateTime& modified) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        // Flushed before the time is set, because data written later, on close, would move the
        // modification time to the present.
        file.flush();
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    make(QStringLiteral("eight.log"), now.addDays(-8));
    // This file and seven.log are two minutes apart, on either side of midnight. Seen from 10
    // March, 2 March is eight dates back and is removed, while 3 March is seven back and is kept.
    make(QStringLiteral("eight-early.log"), QDateTime(QDate(2024, 3, 2), QTime(23, 59)));
    make(QStringLiteral("seven.log"), QDateTime(QDate(2024, 3, 3), QTime(0, 1)));
    make(QStringLiteral("today.log"), now);
    // Age alone is not enough: the name must end in .log, and the entry must be a file, so
    // folder.log stays too.
    make(QStringLiteral("old.txt"), now.addDays(-30));
    make(QStringLiteral("old.log.bak"), now.addDays(-30));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.log")));

    // The result is the number of files deleted, here eight.log and eight-early.log. A missing
    // folder counts as 0.
    QCOMPARE(LogManager::removeOldLogs(dir.path(), now), 2);
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(left, QStringList({"folder.log", "old.log.bak", "old.txt", "seven.log", "today.log"}));
    QCOMPARE(LogManager::removeOldLogs(dir.path() + QStringLiteral("/missing"), now), 0);
}

void TestLogManager::writesEveryTypeToTheDayFile()
{
    const ChildResult result = runChild(QStringLiteral("write"), QStringLiteral("m1"));
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    const QString expectedName = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + ".log";
    QCOMPARE(QFileInfo(result.logPath).fileName(), expectedName);
    // Shows that the child really used the temporary data folder.
    QCOMPARE(QFileInfo(result.logPath).absolutePath(), QFileInfo(logDir()).absoluteFilePath());

    const QStringList lines = readLines(result.logPath);
    const QStringList tags = {"DEBUG", "INFO", "WARNING", "CRITICAL"};
    const QStringList words = {"debug", "info", "warning", "critical"};
    // Exactly four, so the manager may add no lines of its own to the file.
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // Tag and word are paired by index; for i = 0 the line must end in "[DEBUG]: m1 debug".
        const QRegularExpression pattern(
            QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[%1\]: m1 %2$)")
                .arg(tags[i], words[i]));
        QVERIFY2(pattern.match(lines[i]).hasMatch(), qPrintable(lines[i]));
    }
}

void TestLogManager::startRemovesWeekOldLogs()
{
    QVERIFY(QDir().mkpath(logDir()));
    const QDateTime now = QDateTime::currentDateTime();
    // Only old.log is both past seven days and a .log file; each of the others fails one
    // condition.
    for (const auto& [name, days] :
         {std::pair<const char*, int>{"old.log", 8}, {"recent.log", 7}, {"old.dat", 20}}) {
        QFile file(logDir() + '/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();
        QVERIFY(file.setFileTime(now.addDays(-days), QFileDevice::FileModificationTime));
    }
    // The mode hardly matters here: starting the manager in the child is what triggers the
    // removal.
    QCOMPARE(runChild(QStringLiteral("write"), QStringLiteral("clean")).exitCode, 0);
    QVERIFY(!QFile::exists(logDir() + "/old.log"));
    QVERIFY(QFile::exists(logDir() + "/recent.log"));
    QVERIFY(QFile::exists(logDir() + "/old.dat"));
}

void TestLogManager::fatalMessageIsWrittenBeforeAbort()
{
    const ChildResult result = runChild(QStringLiteral("fatal"), QStringLiteral("boom"));
    // qFatal() aborts once the handler has returned, and on Unix QProcess then gives the signal
    // number as the exit code.
    QCOMPARE(result.status, QProcess::CrashExit);
    QCOMPARE(result.exitCode, int(SIGABRT));
    const QStringList lines = readLines(result.logPath);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.last().endsWith(QLatin1String(" [FATAL]: boom fatal 7")), qPrintable(lines.last()));
    // The line logged just before must also be there and in order, so the abort lost nothing.
    QVERIFY(lines[lines.size() - 2].endsWith(QLatin1String(" [DEBUG]: before the fatal message")));
}

void TestLogManager::secondStartAppends()
{
    const ChildResult first = runChild(QStringLiteral("write"), QStringLiteral("first"));
    const ChildResult second = runChild(QStringLiteral("write"), QStringLiteral("second"));
    QCOMPARE(first.logPath, second.logPath);
    const QStringList lines = readLines(second.logPath);
    // This indexOf() matches the whole entry, hence the leading ".*" for the time stamp and tag.
    const int firstAt = lines.indexOf(QRegularExpression(QStringLiteral(".*first debug$")));
    const int secondAt = lines.indexOf(QRegularExpression(QStringLiteral(".*second debug$")));
    QVERIFY(firstAt >= 0);
    // Each run writes four lines, so with the first run at index 0 the second starts at 4.
    // Truncating the file would already fail the check above.
    QCOMPARE(secondAt, firstAt + 4);
    QVERIFY(lines.last().endsWith(QLatin1String("second critical")));
}

void TestLogManager::linesOfThreadsDoNotInterleave()
{
    const ChildResult result = runChild(QStringLiteral("threads"), QString());
    QCOMPARE(result.exitCode, 0);
    const QRegularExpression pattern(QStringLiteral(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[INFO\]: thread \d line \d+ with some padding to make the line longer$)"));
    int threadLines = 0;
    for (const QString& line : readLines(result.logPath)) {
        if (!line.contains(QLatin1String("thread ")))
            continue;
        // Catches lines that were cut or run together; the total below catches those that were
        // lost.
        QVERIFY2(pattern.match(line).hasMatch(), qPrintable(line));
        ++threadLines;
    }
    QCOMPARE(threadLines, 4 * 300);
}

// Written out instead of using QTEST_MAIN because "--child" has to be handled before QTest parses
// the arguments. The names are set before the branch, so they hold in parent and child alike.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganization));
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplication));
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return childMain(QString::fromLocal8Bit(argv[2]),
                         argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    TestLogManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logmanager.moc"
