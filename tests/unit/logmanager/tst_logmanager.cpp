/*
 * Checks the log manager in two ways. The static helpers and the repeat filter are called
 * directly, with fixed times or temporary folders, so their results can be compared exactly. For
 * the rest, a test calls runChild(), which starts this binary again; main() then branches to
 * childMain(), which prints the log path on stdout and logs as its mode says. The test reads the
 * file at that path once the child has ended. Parent and child agree on the folder because main()
 * sets the same organization and application names in both, and init() gives each test a data
 * folder of its own.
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

// Both names become folders below XDG_DATA_HOME. main() sets them for parent and child alike, and
// logDir() builds the expected path from them.
const char kOrganization[] = "KavioTest";
const char kApplication[] = "logtest";

// Runs one scenario in the child. The return value becomes the exit code: 0 when the mode has run,
// 2 for an unknown mode. The "fatal" mode does not return at all, since qFatal() ends the process.
int childMain(const QString& mode, const QString& marker)
{
    QDir().mkpath(LogManager::logDirPath()); // the main window's job in the client
    LogManager* manager = LogManager::instance();
    // runChild() takes the whole of stdout as the path, so a mode must not print anything else
    // there. The flush comes before the mode runs because an abort need not write out what stdio
    // still holds.
    std::fputs(qPrintable(manager->logFilePath() + QLatin1Char('\n')), stdout);
    std::fflush(stdout);

    if (mode == QLatin1String("write")) {
        qDebug("%s debug", qPrintable(marker));
        qInfo("%s info", qPrintable(marker));
        qWarning("%s warning", qPrintable(marker));
        qCritical("%s critical", qPrintable(marker));
        return 0;
    }
    if (mode == QLatin1String("fatal")) {
        // The abort below is intended, so the core size limit is set to zero to leave no core file
        // behind.
        rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        qDebug("before the fatal message");
        qFatal("%s fatal %d", qPrintable(marker), 7);
    }
    if (mode == QLatin1String("threads")) {
        QList<QThread*> threads;
        // The thread number is a digit, so the same two letters from four threads make one kind of
        // four lines. That is still below the ten lines a kind may write before it is held back.
        for (int t = 0; t < 4; ++t) {
            threads << QThread::create([t] {
                // Every line number is spelt in letters, so that each is a kind of its own and
                // none is held back as a repeat.
                for (int i = 0; i < 300; ++i)
                    qInfo("thread %d line %c%c with some padding to make the line longer", t, 'a' + i / 26,
                          'a' + i % 26);
            });
            threads.last()->start();
        }
        // Each thread is waited for before it is deleted, as a QThread must not be destroyed while
        // it runs. Returning earlier could also end the process with lines still unwritten.
        for (QThread* thread : threads) {
            thread->wait();
            delete thread;
        }
        return 0;
    }
    // The sizes differ only in digits, so the 200000 warnings are one kind; the lines before and
    // after are other kinds and must come through the flood.
    if (mode == QLatin1String("flood")) {
        qInfo("%s before", qPrintable(marker));
        for (int i = 0; i < 200000; ++i)
            qWarning("a sound packet of %d bytes does not decode: corrupted stream", i % 1500);
        qInfo("%s after", qPrintable(marker));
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
    void repeatsAreCountedAndSummarised();
    void rotateShiftsParts();

    void writesEveryTypeToTheDayFile();
    void startRemovesWeekOldLogs();
    void fatalMessageIsWrittenBeforeAbort();
    void secondStartAppends();
    void linesOfThreadsDoNotInterleave();
    void floodOfOneLineGivesABoundedFile();
    void fullDayFileIsMovedAside();

private:
    // What a test learns from a finished child. With CrashExit, exitCode holds the number of the
    // signal that ended the process; logPath is the path the child printed itself.
    struct ChildResult
    {
        QProcess::ExitStatus status;
        int exitCode;
        QString logPath;
    };
    ChildResult runChild(const QString& mode, const QString& marker);
    QString logDir() const;
    static QStringList readLines(const QString& path);

    // Replaced by init(); the folder of the previous test is removed together with its old
    // QTemporaryDir.
    std::unique_ptr<QTemporaryDir> m_dataHome;
};

// QTest calls this before each test function, so logs of one scenario cannot change the line
// counts of the next.
void TestLogManager::init()
{
    m_dataHome = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dataHome->isValid());
}

// The folder the child is expected to choose, worked out without asking LogManager. It is not
// created here: tests that put files in it before the child starts call mkpath() first.
QString TestLogManager::logDir() const
{
    return m_dataHome->path() + QStringLiteral("/%1/%2/log").arg(kOrganization, kApplication);
}

// Starts this binary as a child, waits for its end and returns how it ended. A child still running
// after 60 s stops the whole test program through qFatal(), as there would be no result to return.
TestLogManager::ChildResult TestLogManager::runChild(const QString& mode, const QString& marker)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome->path());
    child.setProcessEnvironment(env);
    // The child's stderr goes straight to the test's own, which leaves stdout to be captured with
    // nothing but the path in it.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, marker});
    if (!child.waitForFinished(60000))
        qFatal("log child did not finish");
    const QString path = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    return {child.exitStatus(), child.exitCode(), path};
}

// Gives an empty list when the file cannot be opened, so callers check the size or isEmpty()
// before they index. Empty lines are dropped and do not count.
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
    // The month, hour, minute, second and milliseconds all need leading zeros here (01, 09, 05,
    // 07, 042), so a field written without padding makes the comparison fail.
    const QDateTime time(QDate(2024, 1, 31), QTime(9, 5, 7, 42));
    QCOMPARE(LogManager::formatLine(QtMsgType(type), QStringLiteral("hello"), time), expected);
}

void TestLogManager::unknownTypeIsNotFormatted()
{
    // 42 is not a value of QtMsgType. The expected answer is an empty string rather than a line
    // with a made-up tag.
    QVERIFY(LogManager::formatLine(QtMsgType(42), QStringLiteral("hello"), QDateTime::currentDateTime())
                .isEmpty());
}

void TestLogManager::maskSecrets_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    // In the rows with a secret just its value turns into ***: the key, the quotes and the
    // neighbouring fields stay as they were. The login id right behind the token shows that the
    // mask ends where the value ends.
    QTest::newRow("header") << "request headers access-token: abc123 login-id: 7"
                            << "request headers access-token: *** login-id: 7";
    QTest::newRow("json") << R"(params {"accessToken":"eyJ.abc","loginId":"7"})"
                          << R"(params {"accessToken":"***","loginId":"7"})";
    QTest::newRow("query") << "url ?token=s3cr3t&page=2"
                           << "url ?token=***&page=2";
    QTest::newRow("bearer") << "Authorization: Bearer zz.yy"
                            << "Authorization: Bearer ***";
    // The name of a token with no value after it is ordinary text and must stay unchanged.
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
    // A fixed "now" at noon keeps the ages below the same on whatever day the test runs.
    const QDateTime now(QDate(2024, 3, 10), QTime(12, 0));
    // Creates a one-byte file with the given modification time. The flush has to come before
    // setFileTime(): a byte still in the buffer would be written on close and move the time to the
    // present.
    auto make = [&](const QString& name, const QDateTime& modified) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    make(QStringLiteral("eight.log"), now.addDays(-8));
    // Age goes by calendar day, not by hours. 2 March 23:59 is eight dates before 10 March and
    // goes, while 3 March 00:01 is seven dates before and stays, although more than 7 x 24 hours
    // have passed since.
    make(QStringLiteral("eight-early.log"), QDateTime(QDate(2024, 3, 2), QTime(23, 59)));
    make(QStringLiteral("seven.log"), QDateTime(QDate(2024, 3, 3), QTime(0, 1)));
    make(QStringLiteral("today.log"), now);
    make(QStringLiteral("old.txt"), now.addDays(-30));
    make(QStringLiteral("old.log.bak"), now.addDays(-30));
    make(QStringLiteral(".hidden.log"), now.addDays(-30));
    make(QStringLiteral("2024-03-01.1.log"), now.addDays(-9));
    // A folder must survive even with a name that ends in ".log".
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.log")));

    // The three are eight.log, eight-early.log and 2024-03-01.1.log, so parts of a rotated day
    // file are cleared as well. Hidden files and other endings stay at any age, such as the 30
    // days used here.
    QCOMPARE(LogManager::removeOldLogs(dir.path(), now), 3);
    QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(left,
             QStringList({".hidden.log", "folder.log", "old.log.bak", "old.txt", "seven.log", "today.log"}));
    // A folder that does not exist counts as nothing removed.
    QCOMPARE(LogManager::removeOldLogs(dir.path() + QStringLiteral("/missing"), now), 0);
}

void TestLogManager::repeatsAreCountedAndSummarised()
{
    // Three lines of a kind may pass in each window of 10000 ms. The filter takes the time as an
    // argument, so the test moves the clock by passing larger numbers and never waits.
    LogManager::RepeatFilter filter(3, 10000);
    QVector<LogManager::Summary> summaries;
    int written = 0;
    for (int i = 0; i < 1000; ++i)
        written +=
            filter.admit(QtWarningMsg, QStringLiteral("packet of %1 bytes").arg(i), 100 + i, &summaries);
    // The digits do not make a new kind: of "packet of 0 bytes" to "packet of 999 bytes" the first
    // three pass and 997 are held back.
    QCOMPARE(written, 3);
    // Other kinds (another text or another type) have counts of their own; a fatal line always goes.
    QVERIFY(filter.admit(QtWarningMsg, QStringLiteral("packet of 5 words"), 2000, &summaries));
    // The same wording as the kind held back above, but as info, so it is counted apart and
    // passes.
    QVERIFY(filter.admit(QtInfoMsg, QStringLiteral("packet of 5 bytes"), 2000, &summaries));
    QVERIFY(filter.admit(QtFatalMsg, QStringLiteral("packet of 5 bytes"), 2000, &summaries));
    // At 2000 the window that began at 100 is still open, so there is no summary yet.
    QVERIFY(summaries.isEmpty());

    // The first line after the window ends brings the summary, and the kind starts again.
    QVERIFY(filter.admit(QtWarningMsg, QStringLiteral("packet of 1 bytes"), 10100, &summaries));
    // The window ran from 100 to 10100, hence "10 s", and 1000 - 3 = 997 lines were held back. The
    // text quoted is the first line of the kind, with 0 bytes.
    QCOMPARE(summaries.size(), 1);
    QCOMPARE(summaries[0].type, QtWarningMsg);
    QCOMPARE(summaries[0].text, QStringLiteral("\u2026 and 997 more in the last 10 s: packet of 0 bytes"));

    // Counts left at exit are summarised by flush(), over the time they were counted in; markers
    // in the message stay as they are.
    summaries.clear();
    // The "%1" is part of the message. If the summary were put together by filling markers one
    // after another, this one could be replaced too. Three of the 20000 lines pass, which leaves
    // 19,997.
    for (int i = 0; i < 20000; ++i)
        filter.admit(QtDebugMsg, "clipboard %1 of " + QString::number(i) + " characters", 20000, &summaries);
    // 22500 - 20000 is 2500 ms, which the summary gives as 3 s and not 2. The other kinds had
    // nothing held back, so they add no summary.
    filter.flush(22500, &summaries);
    QCOMPARE(summaries.size(), 1);
    QCOMPARE(summaries[0].text,
             QStringLiteral("\u2026 and 19,997 more in the last 3 s: clipboard %1 of 0 characters"));
    summaries.clear();
    // The first flush() used up the counts, so a second one has nothing left to report.
    filter.flush(22600, &summaries);
    QVERIFY(summaries.isEmpty());
}

void TestLogManager::rotateShiftsParts()
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // A missing file reads as "(none)", which sets it apart from one that is there but empty.
    const auto read = [&](const QString& name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    write(QStringLiteral("2024-03-10.log"), "day");
    write(QStringLiteral("2024-03-10.1.log"), "one");
    write(QStringLiteral("2024-03-10.2.log"), "two");
    // With two parts kept, the day file becomes ".1", the old ".1" becomes ".2" and the old ".2"
    // is lost. rotate() leaves no day file behind, so the writer has to open a new one afterwards.
    QVERIFY(LogManager::rotate(dir.filePath(QStringLiteral("2024-03-10.log")), 2));
    QCOMPARE(read(QStringLiteral("2024-03-10.log")), QByteArray("(none)"));
    QCOMPARE(read(QStringLiteral("2024-03-10.1.log")), QByteArray("day"));
    QCOMPARE(read(QStringLiteral("2024-03-10.2.log")), QByteArray("one"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestLogManager::writesEveryTypeToTheDayFile()
{
    const ChildResult result = runChild(QStringLiteral("write"), QStringLiteral("m1"));
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    const QString expectedName = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + ".log";
    QCOMPARE(QFileInfo(result.logPath).fileName(), expectedName);
    // Compares the path the child reports with the one built from XDG_DATA_HOME, so a child
    // writing elsewhere fails here before its lines are looked at.
    QCOMPARE(QFileInfo(result.logPath).absolutePath(), QFileInfo(logDir()).absoluteFilePath());

    const QStringList lines = readLines(result.logPath);
    const QStringList tags = {"DEBUG", "INFO", "WARNING", "CRITICAL"};
    const QStringList words = {"debug", "info", "warning", "critical"};
    // Exactly the four lines of the "write" mode: the manager may not add lines of its own at
    // start or exit.
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QRegularExpression pattern(
            QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[%1\]: m1 %2$)")
                .arg(tags[i], words[i]));
        QVERIFY2(pattern.match(lines[i]).hasMatch(), qPrintable(lines[i]));
    }
}

// The clean-up as it happens at a real start: the files are aged first, then the child runs. The
// limit is the same as in removeOldLogs(): 7 days stay, 8 go, and "old.dat" stays for its ending.
void TestLogManager::startRemovesWeekOldLogs()
{
    QVERIFY(QDir().mkpath(logDir()));
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto& [name, days] :
         {std::pair<const char*, int>{"old.log", 8}, {"recent.log", 7}, {"old.dat", 20}}) {
        QFile file(logDir() + '/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();
        QVERIFY(file.setFileTime(now.addDays(-days), QFileDevice::FileModificationTime));
    }
    QCOMPARE(runChild(QStringLiteral("write"), QStringLiteral("clean")).exitCode, 0);
    QVERIFY(!QFile::exists(logDir() + "/old.log"));
    QVERIFY(QFile::exists(logDir() + "/recent.log"));
    QVERIFY(QFile::exists(logDir() + "/old.dat"));
}

void TestLogManager::fatalMessageIsWrittenBeforeAbort()
{
    const ChildResult result = runChild(QStringLiteral("fatal"), QStringLiteral("boom"));
    QCOMPARE(result.status, QProcess::CrashExit);
    // After a crash QProcess gives the signal number as the exit code on Unix, and qFatal() ends
    // in abort().
    QCOMPARE(result.exitCode, int(SIGABRT));
    const QStringList lines = readLines(result.logPath);
    QVERIFY(!lines.isEmpty());
    // Both the fatal line and the debug line before it must be in the file, as an abort skips the
    // normal clean-up at exit.
    QVERIFY2(lines.last().endsWith(QLatin1String(" [FATAL]: boom fatal 7")), qPrintable(lines.last()));
    QVERIFY(lines[lines.size() - 2].endsWith(QLatin1String(" [DEBUG]: before the fatal message")));
}

void TestLogManager::secondStartAppends()
{
    const ChildResult first = runChild(QStringLiteral("write"), QStringLiteral("first"));
    const ChildResult second = runChild(QStringLiteral("write"), QStringLiteral("second"));
    QCOMPARE(first.logPath, second.logPath);
    const QStringList lines = readLines(second.logPath);
    // indexOf() with a regular expression matches the whole string, so the leading ".*" is needed
    // to cover the time and the tag.
    const int firstAt = lines.indexOf(QRegularExpression(QStringLiteral(".*first debug$")));
    const int secondAt = lines.indexOf(QRegularExpression(QStringLiteral(".*second debug$")));
    QVERIFY(firstAt >= 0);
    // Each run writes four lines, so the second run begins exactly four lines after the first,
    // with nothing lost or put between them.
    QCOMPARE(secondAt, firstAt + 4);
    QVERIFY(lines.last().endsWith(QLatin1String("second critical")));
}

void TestLogManager::linesOfThreadsDoNotInterleave()
{
    const ChildResult result = runChild(QStringLiteral("threads"), QString());
    QCOMPARE(result.exitCode, 0);
    // Anchored at both ends, so a line cut short or two lines run together fail to match.
    const QRegularExpression pattern(QStringLiteral(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[INFO\]: thread \d line [a-z]{2} with some padding to make the line longer$)"));
    int threadLines = 0;
    for (const QString& line : readLines(result.logPath)) {
        if (!line.contains(QLatin1String("thread ")))
            continue;
        QVERIFY2(pattern.match(line).hasMatch(), qPrintable(line));
        ++threadLines;
    }
    // The pattern cannot notice a line that is missing, so the count has to prove that all 1200
    // arrived.
    QCOMPARE(threadLines, 4 * 300);
}

void TestLogManager::floodOfOneLineGivesABoundedFile()
{
    const ChildResult result = runChild(QStringLiteral("flood"), QStringLiteral("flood"));
    QCOMPARE(result.exitCode, 0);
    QVERIFY(QFileInfo(result.logPath).size() < 4096);
    const QStringList lines = readLines(result.logPath);
    // The summary repeats the text of the kind, so it is found by the filter too and accounts for
    // the extra one.
    QCOMPARE(lines.filter(QStringLiteral("does not decode")).size(), LogManager::kRepeatLines + 1);
    QVERIFY(lines.first().endsWith(QLatin1String("flood before")));
    QVERIFY(lines.filter(QStringLiteral("flood after")).size() == 1);
    const QRegularExpression summary(QStringLiteral(
        R"(^\d{4}-\d\d-\d\d [\d:.]+ \[WARNING\]: \x{2026} and 199,990 more in the last \d+ s: )"
        R"(a sound packet of 0 bytes does not decode: corrupted stream$)"));
    // The summary stands behind "flood after" because the held-back count is written out when the
    // child exits: 200000 - 10 = 199,990.
    QVERIFY2(summary.match(lines.last()).hasMatch(), qPrintable(lines.last()));
}

void TestLogManager::fullDayFileIsMovedAside()
{
    // A day file one byte short of the cap: the child's first line fills it, and the file is moved
    // aside to ".1.log" (the earlier ".1.log" to ".2.log", the earlier ".2.log" goes).
    QVERIFY(QDir().mkpath(logDir()));
    // The path without an ending, to which ".log", ".1.log" and ".2.log" are added below.
    const QString day = logDir() + '/' + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (const auto& [suffix, text] :
         {std::pair<const char*, const char*>{".1.log", "part one"}, {".2.log", "part two"}}) {
        QFile file(day + suffix);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    {
        // The block closes the file, and so writes it out, before the child opens it. The filler
        // ends in a newline so that the child's first line starts on a line of its own.
        QFile file(day + ".log");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray filler(int(LogManager::kMaxFileBytes - 1), 'x');
        filler.back() = '\n';
        QCOMPARE(file.write(filler), filler.size());
    }
    const ChildResult result = runChild(QStringLiteral("write"), QStringLiteral("cap"));
    QCOMPARE(result.exitCode, 0);
    const QStringList part = readLines(day + ".1.log");
    QVERIFY(!part.isEmpty());
    // The filler is one huge line, so a failure shows no more than the last 80 characters.
    QVERIFY2(part.last().endsWith(QLatin1String("cap debug")), qPrintable(part.last().right(80)));
    // The line that passes the cap is written whole and the file is moved afterwards. The part
    // therefore holds the cap less one byte, plus that line in UTF-8, plus its newline.
    QCOMPARE(QFileInfo(day + ".1.log").size(),
             LogManager::kMaxFileBytes - 1 + part.last().toUtf8().size() + 1);
    QCOMPARE(readLines(day + ".2.log"), QStringList({"part one"}));
    const QStringList lines = readLines(result.logPath);
    // The debug line went into the part that was moved aside; info, warning and critical are in
    // the new day file.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.last().endsWith(QLatin1String("cap critical")));
}

// Serves as both test and child. The names are set before the branch because the data folder
// depends on them, and "--child" is looked for before qExec(), which would otherwise read the
// arguments as its own.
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
