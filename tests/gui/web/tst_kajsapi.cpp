// The script bridge in the real web engine: exact answer scripts, process answers, logging rules,
// window signals, openUrl filtering and refusal of callers that are not the application's pages.

#include "support/logcapture.h"
#include "support/testhttpserver.h"
#include "support/webtest.h"
#include "webtestsupport.h"

#include "kavioconfig.h"
#include "web/kajsapi.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"

#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>

using webtest::evalJs;

// Stands in for the default browser: records every URL handed to QDesktopServices.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void openUrl(const QUrl& url) { urls.append(url); }
};

class TestKaJsApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void getAppInfoScript_data();
    void getAppInfoScript();
    void getAppInfoFromPage();
    void answerStaysOutOfTheLog();
    void execProcess_data();
    void execProcess();
    void callLoggingAndSignals_data();
    void callLoggingAndSignals();
    void openUrl_data();
    void openUrl();
    void foreignPageIsRefused();
    void publishedInterface();

private:
    QJsonArray pageResults();
    QString writeScript(const QString& name, const QByteArray& body);

    KaWebContainer* m_container = nullptr;
    KaJsApi* m_api = nullptr;
    QTemporaryDir m_dir;
    UrlRecorder m_browser;
    std::unique_ptr<LogCapture> m_log;
};

void TestKaJsApi::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_container = new KaWebContainer;
    m_api = new KaJsApi(m_container->webView());
    m_container->setJsApi(m_api);
    m_container->resize(400, 300);
    m_container->show();
    QVERIFY(webtest::loadAndWait(m_container->webView()->page(), webtest::fixtureUrl("bridge.html")));
    QTRY_VERIFY_WITH_TIMEOUT(evalJs(m_container->webView()->page(), "window.bridgeReady").toBool(), 20000);
    for (const char* scheme : {"http", "https", "file", "ftp"}) {
        QDesktopServices::setUrlHandler(scheme, &m_browser, "openUrl");
    }
    m_log = std::make_unique<LogCapture>();
}

void TestKaJsApi::cleanupTestCase()
{
    m_log.reset();
    for (const char* scheme : {"http", "https", "file", "ftp"}) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
    delete m_container;
}

void TestKaJsApi::init()
{
    evalJs(m_container->webView()->page(), "window.results = []; true");
    m_log->clear();
    m_browser.urls.clear();
}

QJsonArray TestKaJsApi::pageResults()
{
    const QString text = evalJs(m_container->webView()->page(), "JSON.stringify(window.results)").toString();
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

QString TestKaJsApi::writeScript(const QString& name, const QByteArray& body)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size()) {
        return QString();
    }
    return file.fileName();
}

void TestKaJsApi::getAppInfoScript_data()
{
    QTest::addColumn<QString>("callParams");
    QTest::addColumn<QString>("logLine");
    const QString json = QStringLiteral("{\n    \"appVersion\": \"" KAVIO_VERSION "\"\n}\n");
    const QString size = QString::number(json.size());
    QTest::newRow("callback") << R"({"jsApiName": "getAppInfo", "callback": "onInfo"})"
                              << "publishResult: onInfo, " + size + " characters";
    QTest::newRow("dotted callback") << R"({"jsApiName": "getAppInfo", "callback": "window.app.onInfo"})"
                                     << "publishResult: window.app.onInfo, " + size + " characters";
    QTest::newRow("no callback") << R"({"jsApiName": "getAppInfo"})"
                                 << "publishResult: (no callback), " + size + " characters";
    QTest::newRow("callback not a string") << R"({"jsApiName": "getAppInfo", "callback": 7})"
                                           << "publishResult: (no callback), " + size + " characters";
    QTest::newRow("callback that is a script")
        << R"({"jsApiName": "getAppInfo", "callback": "steal('tok-5ecret-77');f"})"
        << "publishResult: (not a name), " + size + " characters";
}

void TestKaJsApi::getAppInfoScript()
{
    QFETCH(QString, callParams);
    QFETCH(QString, logLine);
    m_api->callJsApi(callParams);
    QCOMPARE(m_log->linesContaining("publishResult:"), QStringList{logLine});
}

// An answer reaches the page whole, and its text never reaches the log.
void TestKaJsApi::answerStaysOutOfTheLog()
{
    const QString token = QStringLiteral("tok-5ecret-4711");
    const QString script = writeScript("token.sh", "printf 'tok-5ecret-4711'\n");
    QVERIFY(!script.isEmpty());
    const QJsonObject call{
        {"jsApiName", "execProcess"}, {"command", "sh"}, {"params", script}, {"callback", "record"}};
    m_api->callJsApi(QString::fromUtf8(QJsonDocument(call).toJson()));
    const QJsonArray expected{QJsonObject{{"code", 0}, {"msg", token}}};
    QTRY_COMPARE_WITH_TIMEOUT(pageResults(), expected, 20000);
    const QStringList published = m_log->linesContaining("publishResult:");
    QCOMPARE(published.size(), 1);
    QVERIFY2(published.first().startsWith("publishResult: record, "), qPrintable(published.first()));
    QVERIFY2(m_log->linesContaining(token).isEmpty(), qPrintable(m_log->lines().join('\n')));
}

void TestKaJsApi::getAppInfoFromPage()
{
    evalJs(m_container->webView()->page(),
           R"(callBridge({jsApiName: "getAppInfo", callback: "onAppInfo"}); true)");
    const QString line = QStringLiteral("webLog ---> fixture ready, app version " KAVIO_VERSION);
    QTRY_COMPARE_WITH_TIMEOUT(m_log->linesContaining(line).size(), 1, 20000);
    QCOMPARE(m_log->linesContaining("webLog").first(), line);
    const QJsonArray expected{QJsonObject{{"appVersion", KAVIO_VERSION}}};
    QCOMPARE(pageResults(), expected);
}

void TestKaJsApi::execProcess_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("params");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QString>("answers");

    const QString exit3 = writeScript("exit3.sh", "printf 'out put'\nexit 3\n");
    const QString crash = writeScript("crash.sh", "printf partial\nkill -SEGV $$\n");
    QVERIFY(!exit3.isEmpty() && !crash.isEmpty());

    QTest::newRow("two blanks between words") << "printf"
                                              << "%s|  a  b" << false << R"([{"code": 0, "msg": "a|b|"}])";
    QTest::newRow("exit code 3") << "sh" << exit3 << false << R"([{"code": 3, "msg": "out put"}])";
    QTest::newRow("crash answers twice")
        << "sh" << crash << false << R"([{"code": 1, "msg": "Crashed"}, {"code": 11, "msg": "partial"}])";
    QTest::newRow("killed by stopExecProcess")
        << "sleep"
        << "60" << true << R"([{"code": 1, "msg": "Crashed"}, {"code": 9, "msg": ""}])";
    QTest::newRow("failed start answers once") << "/nonexistent/kavio-no-such-program"
                                               << "" << false << R"([{"code": 1, "msg": "FailedToStart"}])";
}

void TestKaJsApi::execProcess()
{
    QFETCH(QString, command);
    QFETCH(QString, params);
    QFETCH(bool, stop);
    QFETCH(QString, answers);

    const QJsonObject call{
        {"jsApiName", "execProcess"}, {"command", command}, {"params", params}, {"callback", "record"}};
    m_api->callJsApi(QString::fromUtf8(QJsonDocument(call).toJson()));
    if (stop) {
        QTRY_VERIFY(m_api->findChild<QProcess*>() &&
                    m_api->findChild<QProcess*>()->state() == QProcess::Running);
        m_api->callJsApi(R"({"jsApiName": "stopExecProcess"})");
    }
    // Every process is disposed of once it can answer no more; its answers were sent before that.
    QTRY_VERIFY_WITH_TIMEOUT(m_api->findChildren<QProcess*>().isEmpty(), 20000);
    QCOMPARE(pageResults(), QJsonDocument::fromJson(answers.toUtf8()).array());
}

void TestKaJsApi::callLoggingAndSignals_data()
{
    QTest::addColumn<QString>("callParams");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QStringList>("notLogged");

    const QString size = R"({"jsApiName":"setWindowSize","width":1200,"height":800})";
    QTest::newRow("setWindowSize logged with its parameters")
        << size << QByteArray(SIGNAL(sigSetWindowSize(int, int))) << QVariantList{1200, 800}
        << "setWindowSize called, params ---> " + size << QStringList();
    QTest::newRow("missing and mistyped values read as 0")
        << R"({"jsApiName":"setWindowSize","height":"tall"})"
        << QByteArray(SIGNAL(sigSetWindowSize(int, int))) << QVariantList{0, 0} << QString() << QStringList();
    QTest::newRow("moveWindow not logged")
        << R"({"jsApiName":"moveWindow","x":5,"y":-7})" << QByteArray(SIGNAL(sigMoveWindow(int, int)))
        << QVariantList{5, -7} << QString() << QStringList{"moveWindow"};
    QTest::newRow("setLoginParams without its parameters")
        << R"({"jsApiName":"setLoginParams","access-token":"tok-5ecret-77","login-id":"login-4242"})"
        << QByteArray() << QVariantList() << "setLoginParams called"
        << QStringList{"tok-5ecret-77", "login-4242"};
    QTest::newRow("setLanguage") << R"({"jsApiName":"setLanguage","lang":"cn"})"
                                 << QByteArray(SIGNAL(sigSetLanguage(QString))) << QVariantList{"cn"}
                                 << QString() << QStringList();
    QTest::newRow("closeWindow") << R"({"jsApiName":"closeWindow"})" << QByteArray(SIGNAL(sigCloseWindow()))
                                 << QVariantList() << QString() << QStringList();
    QTest::newRow("minimizeWindow") << R"({"jsApiName":"minimizeWindow"})"
                                    << QByteArray(SIGNAL(sigMinimizeWindow())) << QVariantList() << QString()
                                    << QStringList();
    QTest::newRow("maximizeWindow") << R"({"jsApiName":"maximizeWindow"})"
                                    << QByteArray(SIGNAL(sigMaximizeWindow())) << QVariantList() << QString()
                                    << QStringList();
    QTest::newRow("restoreWindow") << R"({"jsApiName":"restoreWindow"})"
                                   << QByteArray(SIGNAL(sigRestoreWindow())) << QVariantList() << QString()
                                   << QStringList();
    QTest::newRow("openInnerBrowser does nothing")
        << R"({"jsApiName":"openInnerBrowser","callback":"record"})" << QByteArray() << QVariantList()
        << R"(openInnerBrowser called, params ---> {"jsApiName":"openInnerBrowser","callback":"record"})"
        << QStringList();
    QTest::newRow("unknown command answers nothing")
        << R"({"jsApiName":"noSuchCommand","callback":"record"})" << QByteArray() << QVariantList()
        << R"(noSuchCommand called, params ---> {"jsApiName":"noSuchCommand","callback":"record"})"
        << QStringList();
    QTest::newRow("base class slot of another signature")
        << R"({"jsApiName":"callJsApi","callback":"record"})" << QByteArray() << QVariantList() << QString()
        << QStringList();
    QTest::newRow("not JSON") << "getAppInfo(" << QByteArray() << QVariantList() << QString()
                              << QStringList();
}

void TestKaJsApi::callLoggingAndSignals()
{
    QFETCH(QString, callParams);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, logLine);
    QFETCH(QStringList, notLogged);

    const QList<QByteArray> allSignals{SIGNAL(sigSetWindowSize(int, int)), SIGNAL(sigMoveWindow(int, int)),
                                       SIGNAL(sigCloseWindow()),           SIGNAL(sigMinimizeWindow()),
                                       SIGNAL(sigMaximizeWindow()),        SIGNAL(sigRestoreWindow()),
                                       SIGNAL(sigSetLanguage(QString))};
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const QByteArray& each : allSignals) {
        spies.push_back(std::make_unique<QSignalSpy>(m_api, each.constData()));
    }

    m_api->callJsApi(callParams);

    for (size_t i = 0; i < spies.size(); ++i) {
        const bool expected = allSignals.at(int(i)) == signal;
        QCOMPARE(spies[i]->size(), expected ? 1 : 0);
        if (expected) {
            QCOMPARE(spies[i]->first(), arguments);
        }
    }
    if (!logLine.isEmpty()) {
        QVERIFY2(m_log->lines().contains(logLine), qPrintable(m_log->lines().join('\n')));
    }
    for (const QString& text : qAsConst(notLogged)) {
        QVERIFY2(m_log->linesContaining(text).isEmpty(), qPrintable(m_log->lines().join('\n')));
    }
    QVERIFY(m_log->linesContaining("publishResult").isEmpty());
    QCOMPARE(pageResults(), QJsonArray());
}

void TestKaJsApi::openUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://example.com/help?q=1" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8480/api" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://EXAMPLE.COM/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("https without host") << "https:///etc/passwd" << false;
    QTest::newRow("ftp") << "ftp://example.com/file" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("relative path") << "/usr/bin/xterm" << false;
    QTest::newRow("empty") << "" << false;
}

void TestKaJsApi::openUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, opened);
    m_api->callJsApi(
        QString::fromUtf8(QJsonDocument(QJsonObject{{"jsApiName", "openUrl"}, {"url", url}}).toJson()));
    QCOMPARE(m_browser.urls, opened ? QList<QUrl>{QUrl(url)} : QList<QUrl>());
    QCOMPARE(m_log->linesContaining("openUrl refused").size(), opened ? 0 : 1);
}

// A page from elsewhere that somehow got the channel (here: a plain page without the container's
// navigation rules) reaches the object but gets no command executed.
void TestKaJsApi::foreignPageIsRefused()
{
    QFile channelScript(":/qtwebchannel/qwebchannel.js");
    QVERIFY(channelScript.open(QIODevice::ReadOnly));
    TestHttpServer server;
    QVERIFY(server.listen());
    server.serve("/qwebchannel.js", "application/javascript", channelScript.readAll());
    server.serve("/foreign.html", "text/html", R"(<!DOCTYPE html><html><head>
<script src="/qwebchannel.js"></script>
<script>
  window.results = [];
  function record(value) { window.results.push(value); }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    var api = channel.objects.clientApi;
    api.callJsApi(JSON.stringify({jsApiName: "getAppInfo", callback: "record"}));
    api.callJsApi(JSON.stringify({jsApiName: "writeLog", log: "from a foreign page"}));
    api.callJsApi(JSON.stringify({jsApiName: "closeWindow"}));
    api.closeWindow({});
    window.bridgeReady = true;
  });
</script></head><body>foreign</body></html>)");

    QWebEngineView view;
    auto* api = new KaJsApi(&view);
    auto* channel = new QWebChannel(&view);
    channel->registerObject("clientApi", api);
    view.page()->setWebChannel(channel);
    QSignalSpy closeSpy(api, &KaJsApi::sigCloseWindow);

    QVERIFY(webtest::loadAndWait(view.page(), QUrl(server.url("/foreign.html"))));
    QTRY_VERIFY_WITH_TIMEOUT(evalJs(view.page(), "window.bridgeReady === true").toBool(), 20000);
    const QString refusal = "bridge call refused from " + server.url("/foreign.html");
    // The three calls through callJsApi are refused. A command slot called directly gets no Context
    // from the page's values: Qt 5's channel then does not invoke it, Qt 6's invokes it with an empty
    // one, which the slot's own check refuses as well.
    QTRY_COMPARE_WITH_TIMEOUT(m_log->linesContaining("to target type Context").size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->linesContaining(refusal).size() >= 3, 20000);
    QVERIFY(m_log->linesContaining(refusal).size() <= 4);
    QCOMPARE(closeSpy.size(), 0);
    QVERIFY(m_log->linesContaining("from a foreign page").isEmpty());
    QVERIFY(m_log->linesContaining("publishResult").isEmpty());
    QCOMPARE(evalJs(view.page(), "window.results.length").toInt(), 0);
    view.page()->setWebChannel(nullptr);
}

// Every public slot and signal is visible to the page, so the class's own methods are exactly the
// contract: the window signals, the entry point, then the base commands, each taking one Context.
void TestKaJsApi::publishedInterface()
{
    QStringList signalList;
    QStringList slotList;
    const QMetaObject& meta = KaJsApi::staticMetaObject;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        QVERIFY2(method.access() == QMetaMethod::Public, method.methodSignature().constData());
        (method.methodType() == QMetaMethod::Signal ? signalList : slotList)
            << QString::fromLatin1(method.methodSignature());
    }
    const QStringList expectedSignals{"sigSetWindowSize(int,int)", "sigMoveWindow(int,int)",
                                      "sigCloseWindow()",          "sigMinimizeWindow()",
                                      "sigMaximizeWindow()",       "sigRestoreWindow()",
                                      "sigSetLanguage(QString)"};
    QStringList expectedSlots{"callJsApi(QString)"};
    for (const char* command : {"getAppInfo", "setWindowSize", "moveWindow", "closeWindow", "maximizeWindow",
                                "restoreWindow", "minimizeWindow", "setLanguage", "openUrl",
                                "openInnerBrowser", "execProcess", "stopExecProcess", "writeLog"}) {
        expectedSlots << QString::fromLatin1(command) + "(Context)";
    }
    QCOMPARE(signalList, expectedSignals);
    QCOMPARE(slotList, expectedSlots);
}

int main(int argc, char** argv)
{
    TestKaJsApi test;
    return webtest::runWebTest(argc, argv, &test);
}

#include "tst_kajsapi.moc"
