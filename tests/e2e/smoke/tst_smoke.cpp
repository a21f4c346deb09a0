// End-to-end smoke test: the installed page loads in the real client, connects to "clientApi" and
// its getAppInfo answer comes back through the real bridge, which the page reports with writeLog.

#include "kavioconfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestSmoke : public QObject
{
    Q_OBJECT

private slots:
    void pageAnswersThroughBridge();

private:
    static bool logsContain(const QString& logDir, const QByteArray& line);
};

bool TestSmoke::logsContain(const QString& logDir, const QByteArray& line)
{
    const QStringList files = QDir(logDir).entryList({"*.log"}, QDir::Files);
    for (const QString& name : files) {
        QFile file(logDir + "/" + name);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(line)) {
            return true;
        }
    }
    return false;
}

void TestSmoke::pageAnswersThroughBridge()
{
    const QString program = qEnvironmentVariable("KAVIO_BIN_DIR") + "/kavio";
    QVERIFY2(QFile::exists(program), qPrintable(program));
    QTemporaryDir home;
    QVERIFY(home.isValid());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString dataHome = home.filePath(".local/share");
    const QString runtime = home.filePath("runtime");
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", dataHome);
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("XDG_CACHE_HOME", home.filePath(".cache"));
    env.insert("XDG_RUNTIME_DIR", runtime);
    // No service is needed for the handshake; a closed loopback port keeps the page off any real one.
    env.insert("KAVIO_API_BASE_URL", "http://127.0.0.1:9/api");
    if (!env.contains("QTWEBENGINE_CHROMIUM_FLAGS")) {
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }

    // Where the client's QStandardPaths puts its application data under that home.
    qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName("kavio");
    const QString logDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/log";

    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(program, QStringList());
    QVERIFY2(client.waitForStarted(30000), qPrintable(client.errorString()));

    const QByteArray line = "[INFO]: webLog ---> page ready, app version " KAVIO_VERSION;
    QTRY_VERIFY2_WITH_TIMEOUT(logsContain(logDir, line) || client.state() == QProcess::NotRunning,
                              qPrintable(logDir), 90000);
    QVERIFY2(client.state() == QProcess::Running, "the client ended before the page answered");
    QVERIFY(logsContain(logDir, line));

    client.terminate();
    if (!client.waitForFinished(15000)) {
        client.kill();
        client.waitForFinished(15000);
    }
}

QTEST_GUILESS_MAIN(TestSmoke)

#include "tst_smoke.moc"
