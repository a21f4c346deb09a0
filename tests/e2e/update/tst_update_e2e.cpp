// The self-update end to end. The test process builds the self-extracting installer, starts a real
// kavio-devcloud that serves it (signed with the build's development key) and runs itself as a
// "driver": a process with the real main window and page that accepts the page's update offer,
// watches the dialog download and verify, and chooses "Install now" or "at exit" (and then quits
// with the page's close button, as a user does). The installer waits for that process to end and
// installs into a temporary prefix; after "Install now" it starts the installed client, whose log
// must show its page answering, after "at exit" the client stays closed.

#include "packagebuilder.h"

#include "app/kamainwindow.h"
#include "support/devcloudprocess.h"
#include "support/webtest.h"
#include "support/webtestenvironment.h"
#include "update/kaupdatedialog.h"
#include "update/releasesignature.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// Bounds one wait of one step, not the whole run. The driver makes up to five such waits in a row,
// and the test process gives it 240 seconds for all of them together.
constexpr int kWaitMs = 90000;

// ---- the driver process ------------------------------------------------------------------------

int driverFailure(const QString& what)
{
    // The test process forwards the driver's stderr to its own, so this text shows in the test
    // output. Returning 1 lets a failing step end drive() in one statement and becomes the exit
    // code that the test compares with 0.
    std::fprintf(stderr, "update driver: %s\n", qPrintable(what));
    return 1;
}

// Accepts the page's offer in a real main window and installs now or at exit; 0 when every step
// was seen.
int drive(bool atExit)
{
    KaMainWindow w;
    w.show();
    QWebEnginePage* page = w.webContainer()->webView()->page();
    const auto jsTrue = [page](const QString& script) { return webtest::evalJs(page, script).toBool(); };
    if (!QTest::qWaitFor([&] { return jsTrue(QStringLiteral("!!document.getElementById('login-submit')")); },
                         kWaitMs)) {
        return driverFailure(QStringLiteral("the login page did not appear"));
    }
    webtest::evalJs(page, QStringLiteral("document.getElementById('login-user').value='demo';"
                                         "document.getElementById('login-password').value='demo1234';"
                                         "document.getElementById('login-submit').click();"));
    const QString offer = QStringLiteral("document.querySelector('.dialog [data-role=confirm]')");
    if (!QTest::qWaitFor([&] { return jsTrue(QStringLiteral("!!") + offer); }, kWaitMs)) {
        return driverFailure(QStringLiteral("the page offered no update"));
    }
    webtest::evalJs(page, offer + QStringLiteral(".click()"));
    if (!QTest::qWaitFor([&] { return w.updateDialog() != nullptr; }, kWaitMs)) {
        return driverFailure(QStringLiteral("the offer opened no update dialog"));
    }
    KaUpdateDialog* dialog = w.updateDialog();
    // The download may have gone on, or even ended, while the wait above processed events: the
    // bar's value so far counts as well as every later change.
    const QProgressBar* bar = dialog->findChild<QProgressBar*>();
    int highest = bar->value();
    QObject::connect(bar, &QProgressBar::valueChanged,
                     [&highest](int value) { highest = qMax(highest, value); });
    if (!QTest::qWaitFor([&] { return dialog->state() != KaUpdateDialog::State::Downloading; }, kWaitMs) ||
        dialog->state() != KaUpdateDialog::State::Ready) {
        return driverFailure(QStringLiteral("the installer was not made ready: ") + dialog->failureText());
    }
    if (highest <= 5) {
        return driverFailure(QStringLiteral("the progress bar did not move"));
    }
    if (atExit) {
        dialog->findChildren<QRadioButton*>().at(1)->click();
    }
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QLatin1String("Confirm")) {
            button->click();
        }
    }
    if (!atExit) {
        if (!QTest::qWaitFor([&] { return !w.isVisible(); }, kWaitMs)) {
            return driverFailure(QStringLiteral("\"Install now\" did not close the window"));
        }
        return 0;
    }
    if (!w.isDelayedInstall() || !w.isVisible()) {
        return driverFailure(QStringLiteral("\"at exit\" was not remembered"));
    }
    // The user quits with the page's close button while the application's loop runs, as in main().
    QTimer::singleShot(0, page, [page] {
        page->runJavaScript(QStringLiteral("document.querySelector('[data-action=close]').click()"));
    });
    qApp->exec();
    return 0; // the window's destructor starts the installer
}

// ---- helpers of the test process ---------------------------------------------------------------

struct Fetched
{
    // Stays 0 when no HTTP answer came, since a missing status attribute converts to 0. A
    // comparison with 200, 206 or 416 then fails plainly.
    int status = 0;
    QByteArray body;
    QByteArray contentRange;
};

// A blocking GET. An empty range sends no Range header and asks for the whole file. After 30
// seconds without an end, the result holds whatever has arrived so far.
Fetched fetch(const QString& url, const QByteArray& range = QByteArray())
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    if (!range.isEmpty()) {
        request.setRawHeader("Range", range);
    }
    QNetworkReply* reply = network.get(request);
    // The spy may be created after get() because the reply reports its end from the event loop,
    // which does not run before wait().
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(30000);
    Fetched result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                   reply->rawHeader("Content-Range")};
    // The reply belongs to the manager, which is local, so it is deleted here while the manager
    // still exists and after its data has been copied out.
    delete reply;
    return result;
}

// Processes whose executable is `program`.
QList<qint64> processesOf(const QString& program)
{
    // Each numeric directory in /proc is a process, and its "exe" link gives the resolved path of
    // the executable. `program` must therefore be a path without symbolic links. A link that
    // cannot be read gives an empty target and matches nothing.
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == program) {
            pids << pid;
        }
    }
    return pids;
}

// Whether an installer runs that was started from a pending folder below `home`.
bool installerRuns(const QString& home)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray commandLine = file.readAll();
        if (commandLine.contains("--wait-pid") && commandLine.contains(home.toUtf8() + '/')) {
            return true;
        }
    }
    return false;
}

// Opens and reads the files anew on each call, so it can be polled while a client is still
// writing. Subdirectories are not searched, and a directory that does not exist yet gives false.
bool logsContain(const QString& logDir, const QByteArray& text)
{
    QDirIterator it(logDir, {QStringLiteral("*.log")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) {
            return true;
        }
    }
    return false;
}

} // namespace

class TestUpdateE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void releaseHostServesTheInstaller();
    void installsTheNewClient_data();
    void installsTheNewClient();

private:
    QTemporaryDir m_work;
    QString m_installer;
    std::unique_ptr<DevCloudProcess> m_cloud;
};

void TestUpdateE2e::initTestCase()
{
    QVERIFY(m_work.isValid());
    QString error;
    // Built once for all test functions. An empty path means failure, with the reason in `error`;
    // a failure in initTestCase() makes Qt Test skip the other functions.
    m_installer =
        PackageBuilder::build(QStringLiteral("STGZ"), m_work.filePath(QStringLiteral("packages")), &error);
    QVERIFY2(!m_installer.isEmpty(), qPrintable(error));
    const QString key = qEnvironmentVariable("KAVIO_DEV_SIGNING_KEY");
    // An unset variable gives an empty name, which does not exist as a file, so it fails here too.
    // The key must be the partner of the public key built into the client, or the signature check
    // in the next test fails.
    QVERIFY2(QFile::exists(key), "KAVIO_DEV_SIGNING_KEY names no key");
    m_cloud = std::make_unique<DevCloudProcess>();
    QVERIFY2(m_cloud->start(QString(), {QStringLiteral("--signing-key"), key,
                                        QStringLiteral("--release-installer"), m_installer}),
             qPrintable(m_cloud->errorString()));
}

void TestUpdateE2e::releaseHostServesTheInstaller()
{
    const QJsonObject release =
        m_cloud->call("GET", QStringLiteral("/apiv1/app/release")).value("data").toObject();
    const QString path = release.value("update_path").toString();
    const Fetched yml = fetch(path + QStringLiteral("/latest.yml"));
    const Fetched signature = fetch(path + QStringLiteral("/latest.yml.sig"));
    QCOMPARE(yml.status, 200);
    // The signature is checked over the bytes exactly as served. Its own status is not compared,
    // because the body of an error answer would not verify.
    QVERIFY(ReleaseSignature::verify(yml.body, signature.body, ReleaseSignature::builtInPublicKey()));

    QFile file(m_installer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray installer = file.readAll();
    const Fetched whole = fetch(path + QStringLiteral("/Kavio_Setup_1.3.0.sh"));
    QCOMPARE(whole.status, 200);
    QVERIFY(whole.body == installer);
    // Asks for everything from offset 1000, as a resumed download would. Offsets count from 0 and
    // the last one is included: an installer of 5000 bytes gives "bytes 1000-4999/5000".
    const Fetched rest = fetch(path + QStringLiteral("/Kavio_Setup_1.3.0.sh"), "bytes=1000-");
    QCOMPARE(rest.status, 206);
    QVERIFY(rest.body == installer.mid(1000));
    QCOMPARE(rest.contentRange, "bytes 1000-" + QByteArray::number(installer.size() - 1) + '/' +
                                    QByteArray::number(installer.size()));
    // A range that starts at the file's size begins one byte past the end. With 5000 bytes the
    // last valid start is 4999, so 5000 must be answered with 416.
    QCOMPARE(fetch(path + QStringLiteral("/Kavio_Setup_1.3.0.sh"),
                   "bytes=" + QByteArray::number(installer.size()) + '-')
                 .status,
             416);
}

void TestUpdateE2e::installsTheNewClient_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("install now") << QStringLiteral("now");
    QTest::newRow("install at exit") << QStringLiteral("at-exit");
}

void TestUpdateE2e::installsTheNewClient()
{
    QFETCH(QString, mode);
    QTemporaryDir home;
    QTemporaryDir prefix;
    QVERIFY(home.isValid() && prefix.isValid());
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("KAVIO_API_BASE_URL"), m_cloud->apiBaseUrl());
    env.insert(QStringLiteral("KAVIO_INSTALL_PREFIX"), prefix.path());
    // Off screen: the driver and the installed client never take the activation from windows of
    // tests running beside this one.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess driver;
    driver.setProcessEnvironment(env);
    driver.setProcessChannelMode(QProcess::ForwardedChannels);
    driver.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--drive"), mode});
    QVERIFY(driver.waitForStarted(30000));
    QVERIFY2(driver.waitForFinished(240000), "the driver did not end");
    QCOMPARE(driver.exitCode(), 0);

    const QString installed = prefix.filePath(QStringLiteral("lib/kavio/kavio"));
    const QString logDir = home.filePath(QStringLiteral(".local/share/kavio/log"));
    if (mode == QLatin1String("at-exit")) {
        // The installer's last step would start the client: once it has ended, none may run.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(installed), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!installerRuns(home.path()), kWaitMs);
        QVERIFY2(processesOf(installed).isEmpty(), "the installed client was started after the user quit");
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(installed) && !processesOf(installed).isEmpty(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(logsContain(logDir, "webLog ---> page ready, app version"), kWaitMs);
    }
    QVERIFY(QFileInfo(prefix.filePath(QStringLiteral("bin/kavio"))).isSymLink());
    QVERIFY(QFile::exists(prefix.filePath(QStringLiteral("lib/kavio/res/html/kavio/index.html"))));
    QFile desktop(prefix.filePath(QStringLiteral("share/applications/org.kavio.Kavio.desktop")));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    QVERIFY(desktop.readAll().contains("Exec=\"" + installed.toUtf8() + "\""));

    for (const qint64 pid : processesOf(installed)) {
        ::kill(pid_t(pid), SIGTERM);
    }
    QTRY_VERIFY_WITH_TIMEOUT(processesOf(installed).isEmpty(), 30000);
}

// One executable with two roles. The driver branch returns before the QApplication of the test
// role is made, since a process can have just one.
int main(int argc, char* argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--drive") == 0) {
        const bool atExit = qstrcmp(argv[2], "at-exit") == 0;
        // Hides "--drive" and the mode from the application's own argument parsing. It is declared
        // before `environment` because Qt keeps a reference to the argument count for the
        // application's lifetime.
        int fakeArgc = 1;
        WebTestEnvironment environment(fakeArgc, argv);
        return drive(atExit);
    }
    QApplication app(argc, argv);
    TestUpdateE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_update_e2e.moc"
