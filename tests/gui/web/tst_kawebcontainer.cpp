// The web container in the real web engine: the bridge channel, the shared profile, the start-up
// configuration, the navigation rules and the developer tools.

#include "support/logcapture.h"
#include "support/testhttpserver.h"
#include "support/webtest.h"
#include "webtestsupport.h"

#include "web/kajsapi.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"
#include "web/weburlpolicy.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

using webtest::evalJs;
using webtest::fixtureUrl;

// Takes the place of the default browser. QDesktopServices calls a handler by slot name through
// the meta-object, so openUrl must stay a slot of a Q_OBJECT class with this signature. It only
// notes the URLs, in the order they come.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void openUrl(const QUrl& url) { urls.append(url); }
};

// The server, the browser recorder and the log capture are set up once in initTestCase and shared
// by the test functions, while each test builds its own container. A test that judges the log or
// the recorded URLs has to clear them first, because earlier rows may have left entries.
class TestKaWebContainer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void appUrlPolicy_data();
    void appUrlPolicy();
    void bridgeObject_data();
    void bridgeObject();
    void configBeforePageScripts();
    void profileSharedByContainers();
    void ownPagesLoad();
    void localPageReachesTheService();
    void foreignNavigationRefused_data();
    void foreignNavigationRefused();
    void devTools_data();
    void devTools();

private:
    static QList<QWidget*> visibleDevToolsViews(const KaWebContainer& container);

    // Child of the test object, which deletes it. foreignNavigationRefused expects its request
    // list to be empty without resetting it, so a test that really needs an answer over HTTP
    // starts a server of its own.
    TestHttpServer* m_server = nullptr;
    UrlRecorder m_browser;
    QTemporaryDir m_dir;
    std::unique_ptr<LogCapture> m_log;
};

void TestKaWebContainer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_server = new TestHttpServer(this);
    QVERIFY(m_server->listen());
    m_server->serve("/foreign.html", "text/html", "<html><body>foreign</body></html>");
    // From here on http URLs opened through QDesktopServices reach m_browser instead of starting a
    // browser. The scheme must match the server's URLs; another scheme would not be caught.
    QDesktopServices::setUrlHandler("http", &m_browser, "openUrl");
    m_log = std::make_unique<LogCapture>();
}

void TestKaWebContainer::cleanupTestCase()
{
    m_log.reset();
    // The handler refers to m_browser, which dies with the test object, so it is taken out before
    // that.
    QDesktopServices::unsetUrlHandler("http");
    // The link made by appUrlPolicy_data lies in the web folder and not in m_dir, so the temporary
    // directory does not take it away. Removing it leaves its target alone.
    QFile::remove(WebUrlPolicy::localWebRoot() + "/webtest/link-to-outside.html");
}

void TestKaWebContainer::appUrlPolicy_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("own");

    const QString root = QUrl::fromLocalFile(WebUrlPolicy::localWebRoot()).toString();
    const QString outside = m_dir.filePath("outside-target.html");
    QFile target(outside);
    // Opening for writing creates the file, so the link row below points at something that exists
    // and cannot be refused merely as a broken link.
    QVERIFY(target.open(QIODevice::WriteOnly));
    const QString link = WebUrlPolicy::localWebRoot() + "/webtest/link-to-outside.html";
    // QFile::link fails when the name is already taken, for example by a run that was aborted
    // before cleanupTestCase.
    QFile::remove(link);
    QVERIFY(QFile::link(outside, link));

    QTest::newRow("own file") << fixtureUrl("bridge.html").toString() << true;
    QTest::newRow("own file, doubled slash")
        << "file:///" + WebUrlPolicy::localWebRoot() + "/webtest/bridge.html" << true;
    // Everything after "#" is fragment, including the "?serviceId=1", so the file to judge is
    // plain index.html.
    QTest::newRow("own file with fragment") << root + "/index.html#/deviceWin/?serviceId=1" << true;
    QTest::newRow("the folder itself") << root << false;
    // A bare prefix comparison would let this through, since the text does begin with the root;
    // the match has to end at a folder boundary.
    QTest::newRow("sibling folder with the same prefix") << root + "-other/index.html" << false;
    // The text starts with the root here too, but the first ".." cancels "webtest" and the others
    // climb above the web folder.
    QTest::newRow("climbing out with ..") << root + "/webtest/../../../../../../../../etc/passwd" << false;
    QTest::newRow("symbolic link to outside") << QUrl::fromLocalFile(link).toString() << false;
    QTest::newRow("file URL with a host")
        << "file://otherhost" + WebUrlPolicy::localWebRoot() + "/index.html" << false;
    QTest::newRow("resource page") << "qrc:/html/kavio/index.html#/deviceWin/?deviceId=1" << true;
    QTest::newRow("resource page, three slashes") << "qrc:///html/kavio/index.html" << true;
    QTest::newRow("resource with the same prefix") << "qrc:/html/kavioevil/index.html" << false;
    // Resolves to /html/evil.html, which lies beside the kavio folder.
    QTest::newRow("resource climbing out") << "qrc:/html/kavio/../evil.html" << false;
    QTest::newRow("resource with a host") << "qrc://host/html/kavio/index.html" << false;
    QTest::newRow("http with the same path") << "http://127.0.0.1/html/kavio/index.html" << false;
    QTest::newRow("blank") << "about:blank" << false;
    QTest::newRow("empty") << "" << false;
}

void TestKaWebContainer::appUrlPolicy()
{
    QFETCH(QString, url);
    QFETCH(bool, own);
    QCOMPARE(WebUrlPolicy::isAppUrl(QUrl(url)), own);
}

void TestKaWebContainer::bridgeObject_data()
{
    QTest::addColumn<bool>("urlFirst");
    QTest::newRow("bridge object first") << false;
    QTest::newRow("URL first") << true;
}

// Binds the bridge object before or after the URL is set; both orders must end in a page that sees
// the bridge.
void TestKaWebContainer::bridgeObject()
{
    QFETCH(bool, urlFirst);
    KaWebContainer container;
    KaWebView* view = container.webView();
    QCOMPARE(view->container(), &container);
    auto* api = new KaJsApi(view);

    if (urlFirst) {
        container.setUrl(fixtureUrl("bridge.html").toString());
    }
    // Giving the same object twice must not build a second channel, and a null pointer must not
    // drop the bridge already set. The two checks after these calls hold both rules.
    container.setJsApi(api);
    container.setJsApi(api);
    container.setJsApi(nullptr);
    QCOMPARE(view->jsApi(), api);
    QCOMPARE(view->findChildren<QWebChannel*>().size(), 1);
    if (!urlFirst) {
        container.setUrl(fixtureUrl("bridge.html").toString());
    }

    // The page gets its bridge objects asynchronously, some time after its scripts start, so the
    // flag is polled rather than read once.
    QTRY_VERIFY_WITH_TIMEOUT(evalJs(view->page(), "window.bridgeReady === true").toBool(), 20000);
    QCOMPARE(evalJs(view->page(), "window.channelObjects").toStringList(), QStringList{"clientApi"});
    QCOMPARE(evalJs(view->page(), "typeof clientApi.callJsApi").toString(), QString("function"));
    QCOMPARE(evalJs(view->page(), "typeof clientApi.getAppInfo").toString(), QString("function"));
    // Only slots and signals are published: the answer function is not callable from the page.
    QCOMPARE(evalJs(view->page(), "typeof clientApi.publishResult").toString(), QString("undefined"));
}

void TestKaWebContainer::configBeforePageScripts()
{
    // Set before the container is constructed, so that the value is in place however early the
    // container reads it.
    qputenv("KAVIO_API_BASE_URL", "http://127.0.0.1:9/api-under-test");
    KaWebContainer container;
    QVERIFY(webtest::loadAndWait(container.webView()->page(), fixtureUrl("bridge.html")));
    // The whole text is compared, so an additional key or a space in the JSON would fail the test
    // as well.
    const QString expected = QStringLiteral("{\"apiBaseUrl\":\"http://127.0.0.1:9/api-under-test\"}");
    QCOMPARE(evalJs(container.webView()->page(), "window.configAtStart").toString(), expected);
}

void TestKaWebContainer::profileSharedByContainers()
{
    KaWebContainer main;
    KaWebContainer device;
    QWebEngineProfile* profile = main.webView()->page()->profile();
    QCOMPARE(device.webView()->page()->profile(), profile);
    QCOMPARE(profile, KaWebContainer::sharedProfile());
    QCOMPARE(profile->storageName(), QString("kavio"));
    // An off-the-record profile keeps its data in memory only, so local storage would be lost when
    // the program ends.
    QVERIFY(!profile->isOffTheRecord());

    QVERIFY(webtest::loadAndWait(main.webView()->page(), fixtureUrl("bridge.html")));
    QVERIFY(webtest::loadAndWait(device.webView()->page(), fixtureUrl("bridge.html")));
    // This profile keeps its storage on disk, where a fixed value from an earlier run could
    // satisfy the check by itself. The current time makes the value new for each run.
    const QString value = QString::number(QDateTime::currentMSecsSinceEpoch());
    evalJs(main.webView()->page(), QString("localStorage.setItem('standbyTime', '%1'); true").arg(value));
    // Pages of one origin in one profile share local storage, but a write in one page may reach
    // the other with a delay, hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(
        evalJs(device.webView()->page(), "localStorage.getItem('standbyTime')").toString(), value, 20000);
}

void TestKaWebContainer::ownPagesLoad()
{
    KaWebContainer container;
    QWebEnginePage* page = container.webView()->page();
    QVERIFY(webtest::loadAndWait(page, fixtureUrl("bridge.html")));
    // Attached only after the first load has finished, so the first recorded signal belongs to the
    // navigation that the script starts.
    QSignalSpy loads(page, &QWebEnginePage::loadFinished);
    evalJs(page, "location.href = 'second.html'; true");
    QVERIFY(loads.wait(20000));
    QCOMPARE(loads.constFirst().value(0).toBool(), true);
    QCOMPARE(page->url(), fixtureUrl("second.html"));
}

// The local pages call the service API across origins, which the engine allows only with the
// start-up flag "--disable-web-security"; the test process sets QTWEBENGINE_CHROMIUM_FLAGS, as a
// user may, and the flag must reach the engine all the same.
void TestKaWebContainer::localPageReachesTheService()
{
    QVERIFY(qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"));
    // A separate server keeps this request out of m_server's list, which foreignNavigationRefused
    // needs to be empty.
    TestHttpServer service;
    QVERIFY(service.listen());
    service.serve("/api/ping", "application/json", R"({"code": 200})");
    KaWebContainer container;
    QWebEnginePage* page = container.webView()->page();
    QVERIFY(webtest::loadAndWait(page, fixtureUrl("bridge.html")));

    // The fetch ends after the script has returned, so its result is parked in window.answer,
    // which stays null until then. A failed fetch stores 'failed', which ends the wait at once and
    // lets the comparison below report it.
    evalJs(page,
           QString("window.answer = null; fetch('%1').then(function (r) { return r.text(); })"
                   ".then(function (t) { window.answer = t; }, function (e) { window.answer = 'failed'; });"
                   "true")
               .arg(service.url("/api/ping")));
    QTRY_VERIFY_WITH_TIMEOUT(!evalJs(page, "window.answer").isNull(), 20000);
    QCOMPARE(evalJs(page, "window.answer").toString(), QString(R"({"code": 200})"));
}

namespace {
// Where a foreign navigation ends: refused, or handed to the default browser as a link. A script's
// location change is "other" navigation to the Qt 5 engine and a link click to the Qt 6 engine (it
// tells no script from a user), so either holds for it; a script can click a link on both anyway.
enum Outcome
{
    Refused,
    ToBrowser,
    RefusedOrToBrowser
};
} // namespace

void TestKaWebContainer::foreignNavigationRefused_data()
{
    QTest::addColumn<QString>("script");
    // The outcome travels as an int because the enum is not declared to the meta-type system that
    // test columns rely on.
    QTest::addColumn<int>("outcome");

    QFile outside(m_dir.filePath("outside.html"));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write("<html><body>outside</body></html>");
    // Closing writes the content out. The file has to be readable and contain the word "outside",
    // which the test later looks for in the page.
    outside.close();
    const QString foreign = m_server->url("/foreign.html");
    // Starts inside the web folder and climbs with more ".." than the path has folders; the
    // surplus ones stop at the file system root, where the absolute path of m_dir takes over.
    const QString dotDot =
        fixtureUrl("../../../../../../../../../../../../../..").toString() + m_dir.path() + "/outside.html";

    QTest::newRow("script sets an http location")
        << QString("location.href = '%1'").arg(foreign) << int(RefusedOrToBrowser);
    QTest::newRow("file outside the web folder")
        << QString("location.href = '%1'").arg(QUrl::fromLocalFile(outside.fileName()).toString())
        << int(Refused);
    QTest::newRow("file reached with ..") << QString("location.href = '%1'").arg(dotDot) << int(Refused);
    QTest::newRow("resource outside the web folder")
        << QString("location.href = 'qrc:/qtwebchannel/qwebchannel.js'") << int(Refused);
    // The address of the main page would not change even if the frame were loaded, so this row
    // depends on the log line and on the server having seen no request.
    QTest::newRow("foreign frame")
        << QString("var f = document.createElement('iframe'); f.src = '%1'; document.body.appendChild(f)")
               .arg(foreign)
        << int(Refused);
    QTest::newRow("http link")
        << QString("var a = document.getElementById('httpLink'); a.href = '%1'; a.click()").arg(foreign)
        << int(ToBrowser);
    QTest::newRow("new-window link")
        << QString("var a = document.getElementById('blankLink'); a.href = '%1'; a.click()").arg(foreign)
        << int(ToBrowser);
    QTest::newRow("window.open") << QString("window.open('%1')").arg(foreign) << int(ToBrowser);
}

void TestKaWebContainer::foreignNavigationRefused()
{
    QFETCH(QString, script);
    QFETCH(int, outcome);

    KaWebContainer container;
    container.setJsApi(new KaJsApi(container.webView()));
    QWebEnginePage* page = container.webView()->page();
    QVERIFY(webtest::loadAndWait(page, fixtureUrl("bridge.html")));
    // Cleared after the fixture has loaded, so that only what the script sets off is judged.
    m_log->clear();
    m_browser.urls.clear();

    evalJs(page, script + "; true");
    const QList<QUrl> foreign{QUrl(m_server->url("/foreign.html"))};
    const auto refused = [this] { return !m_log->linesContaining("navigation refused:").isEmpty(); };
    // The recorded list must equal one single URL, so a hand-over of some other address does not
    // pass.
    if (outcome == ToBrowser) {
        QTRY_COMPARE_WITH_TIMEOUT(m_browser.urls, foreign, 20000);
    } else if (outcome == Refused) {
        QTRY_VERIFY_WITH_TIMEOUT(refused(), 20000);
        QCOMPARE(m_browser.urls, QList<QUrl>());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(refused() || m_browser.urls == foreign, 20000);
    }
    // Holds for each outcome: the engine itself must not fetch the foreign page, even when the
    // link goes to the browser.
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(page->url(), fixtureUrl("bridge.html"));
    // The script yields window.bridgeReady if the word "outside" is absent, so it proves that the
    // old page is still there with its bridge working.
    QCOMPARE(evalJs(page, "document.body.innerText.indexOf('outside') < 0 && window.bridgeReady").toBool(),
             true);
}

// Finds developer tools windows from outside, as visible top-level web engine views. The
// container's own page view is a child widget, so it does not turn up among the top-level ones.
QList<QWidget*> TestKaWebContainer::visibleDevToolsViews(const KaWebContainer& container)
{
    QList<QWidget*> views;
    const QList<QWidget*> topLevel = QApplication::topLevelWidgets();
    for (QWidget* widget : topLevel) {
        if (widget != &container && widget->isVisible() && qobject_cast<QWebEngineView*>(widget)) {
            views.append(widget);
        }
    }
    return views;
}

void TestKaWebContainer::devTools_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<int>("windows");
    QTest::newRow("no configuration file") << QString() << 0;
    QTest::newRow("WebDebug false") << QString("[config]\nWebDebug=false\n") << 0;
    QTest::newRow("WebDebug true") << QString("[config]\nWebDebug=true\n") << 1;
}

void TestKaWebContainer::devTools()
{
    QFETCH(QString, config);
    QFETCH(int, windows);

    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/config";
    // A file left by the previous row would otherwise decide the row that needs no configuration
    // at all.
    QFile::remove(dir + "/config.ini");
    if (!config.isEmpty()) {
        QVERIFY(QDir().mkpath(dir));
        // The file object closes at the end of this block, so the text is on disk before the
        // container is constructed.
        QFile file(dir + "/config.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config.toUtf8());
    }

    KaWebContainer container;
    container.resize(300, 200);
    container.show();
    // Asked before the window is mapped, an activation is lost on Qt 6 when there is no window manager.
    QVERIFY(QTest::qWaitForWindowExposed(&container, 30000));
    container.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&container, 30000));
    QVERIFY(webtest::loadAndWait(container.webView()->page(), fixtureUrl("bridge.html")));

    QTest::keyClick(&container, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(visibleDevToolsViews(container).size(), windows);
    if (windows == 0) {
        // Without the setting the shortcut must open nothing, and there is no window to reopen.
        return;
    }
    QWidget* first = visibleDevToolsViews(container).first();
    first->hide();
    // The developer tools window may have taken the activation, and Qt shortcuts fire only in the
    // active window.
    container.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&container, 30000));
    QTest::keyClick(&container, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    // Compares the pointer and not just the count: the hidden view has to come back instead of a
    // new one being built.
    QCOMPARE(visibleDevToolsViews(container), QList<QWidget*>{first});
}

int main(int argc, char** argv)
{
    TestKaWebContainer test;
    return webtest::runWebTest(argc, argv, &test);
}

#include "tst_kawebcontainer.moc"
