// The web application inside the web engine, against a real local cloud. A recording bridge
// object stands in for the client's "clientApi"; the page gets window.kavioConfig the way the
// client injects it.

#include "support/devcloudprocess.h"
#include "support/webtest.h"
#include "testbridge.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Upper limit in milliseconds for one script evaluation and for the polling waits, except the
// longer one in expiryNoticesForTheOpenGroup(). The QTRY macros return as soon as their condition
// holds, so a large value costs time only when a case is about to fail.
constexpr int kWaitMs = 20000;

// The text goes through a one-element array because a JSON document's root is an array or object.
// For a"b the compact form is ["a\"b"]; mid(1) drops the opening bracket and chopped(1) the
// closing one. The result keeps its own double quotes, so scripts place it without adding any.
QString quoted(const QString& text)
{
    // A JSON string literal is a valid JavaScript string literal.
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// Builds the entry that the openGroupControlWnd command must carry for one member, from the device
// as the service reports it.
QJsonObject groupChild(const QJsonObject& device)
{
    // Values are copied as JSON values, so their types stay as the service sent them and the later
    // comparison is exact. A key the device lacks is absent here too, since inserting an undefined
    // value leaves no entry.
    QJsonObject child;
    for (const char* key : {"service_id", "alias_name", "pay_mode", "expire_time", "network_time"}) {
        child.insert(QLatin1String(key), device.value(QLatin1String(key)));
    }
    return child;
}

} // namespace

// Qt Test runs the private slots in declaration order, with init() and cleanup() around each case
// and around each row of a case that has a _data slot. The usual path of a case is signIn(),
// dismissDialogs(), then clicks in the page. Results are checked in three places: the commands
// recorded by the bridge, the page's DOM and local storage, and the service itself through direct
// calls.
class WebAppTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startupHandshake();
    void expiryNoticesForTheOpenGroup();
    void signInRejected_data();
    void signInRejected();
    void unreachableServiceIsExplained();
    void signInHandsTheTokenToTheClient();
    void windowCommands();
    void openDeviceAndGroupSendContractParameters();
    void savedGroupOpensWithItsName();
    void saveAndDeleteGroup();
    void clusterOpenedAndGetList();
    void renameAndRenew();
    void summaryCardsFilterTheList();
    void rowActionsReachableAtMinimumSize();
    void failedRefreshKeepsTheList();
    void standbySetting_data();
    void standbySetting();
    void standbyNever();
    void languageSetting();
    void versionAfterSavedSignIn();
    void hostileTextRendersAsText();
    void rejectedTokenReturnsToSignIn_data();
    void rejectedTokenReturnsToSignIn();
    void signOutRevokesTheSession();
    void updateNotice();
    void updateLaterIsRemembered();
    void devicePage();
    void accessibility_data();
    void accessibility();

private:
    QVariant js(const QString& script);
    // A script that yields null or undefined counts as false, so scripts passed here turn an
    // element lookup into a boolean with !! first.
    bool jsTrue(const QString& script) { return js(script).toBool(); }
    // The fragment is appended to the page URL as it stands, so it has to bring its own "#".
    void loadPage(const QString& fragment = QString());
    void signIn();
    void dismissDialogs();
    void click(const QString& selector);
    void screenshot(const QString& name);
    void verifyAccessible();
    void openDevicePage();
    QJsonArray serviceDevices();
    QJsonObject deviceByAlias(const QString& alias);
    QString rowSelector(const QJsonObject& device) const;

    // Replaced by init() for each case and stopped by cleanup().
    QScopedPointer<DevCloudProcess> m_cloud;
    QString m_pageUrl;
    QString m_shotDir;
    // Token and login id of the test's own session, opened directly at the service by init(). The
    // page signs in separately and keeps its own pair in local storage, so cases that end the
    // page's session read that pair instead of this one.
    QString m_token;
    QString m_loginId;
    // Deleted by cleanup(). The view has no parent and is deleted there as well; the page belongs
    // to the view, and the bridge belongs to the page.
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    QWebEnginePage* m_page = nullptr;
    TestBridge* m_bridge = nullptr;
};

// Runs once before the cases. If a check here fails, Qt Test runs none of them, so a wrong
// KAVIO_BIN_DIR shows up as one clear message with the page URL instead of a timeout in every
// case.
void WebAppTest::initTestCase()
{
    const QString binDir = QProcessEnvironment::systemEnvironment().value(QStringLiteral("KAVIO_BIN_DIR"));
    m_pageUrl = QUrl::fromLocalFile(binDir + QStringLiteral("/res/html/kavio/index.html")).toString();
    QVERIFY2(QFile::exists(binDir + QStringLiteral("/res/html/kavio/index.html")), qPrintable(m_pageUrl));
    // The pictures go to a "screenshots" folder in the home directory; mkpath() also succeeds when
    // the folder is already there.
    m_shotDir = QDir::home().filePath(QStringLiteral("screenshots"));
    QDir().mkpath(m_shotDir);
}

void WebAppTest::init()
{
    // Every case gets a freshly seeded cloud of its own, so that what one case renames, renews or
    // saves is never seen by another and the cases can run alone or in any order.
    m_cloud.reset(new DevCloudProcess);
    // start() waits for the process to report that it is ready, so the login below and the base
    // URL injected into the page both need it to have succeeded first.
    QVERIFY2(m_cloud->start(), qPrintable(m_cloud->errorString()));
    const QJsonObject login = m_cloud->login();
    m_token = login.value(QStringLiteral("access_token")).toString();
    m_loginId = login.value(QStringLiteral("login_id")).toString();
    // Without a token each later serviceDevices() call would come back empty and the cases would
    // fail far from the cause.
    QVERIFY(!m_token.isEmpty());

    // A fresh in-memory profile per test: empty local storage, kept across reloads of the test.
    m_profile = new QWebEngineProfile(this);
    m_view = new QWebEngineView;
    // The small sign-in size. The handler connected below returns to it on logout and enlarges the
    // view when the page asks for more.
    m_view->resize(300, 488);
    // The page uses the profile but is a child of the view, so deleting the view removes the page
    // while the profile still exists.
    m_page = new QWebEnginePage(m_profile, m_view);
    // The page keeps its token, login id, language, standby time and dismissed update version in
    // local storage, and several cases read these entries directly.
    m_page->settings()->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    m_view->setPage(m_page);

    m_bridge = new TestBridge(m_page);
    m_bridge->setPage(m_page);
    auto* channel = new QWebChannel(m_page);
    // The object is registered before the channel is attached and before anything is loaded, so it
    // is already there when the page connects. The name is the one the page's script looks up.
    channel->registerObject(QStringLiteral("clientApi"), m_bridge);
    m_page->setWebChannel(channel);
    // Like the main window: the page asks for its window size and logout returns to the small one.
    connect(m_bridge, &TestBridge::commandReceived, m_view, [this](const QJsonObject& command) {
        // Resizing the view for real matters to the cases that use mouse positions or take
        // pictures: after sign-in the page is laid out at the size it asked for.
        const QString name = command.value(QStringLiteral("jsApiName")).toString();
        if (name == QLatin1String("setWindowSize")) {
            m_view->resize(command.value(QStringLiteral("width")).toInt(),
                           command.value(QStringLiteral("height")).toInt());
        } else if (name == QLatin1String("logout")) {
            m_view->resize(300, 488);
        }
    });

    QWebEngineScript config;
    config.setName(QStringLiteral("kavioConfig"));
    // Runs before the page's own scripts, so window.kavioConfig is already set when they first
    // read it.
    config.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // Scripts in other worlds have their own global object; a value set there would be invisible
    // to the page.
    config.setWorldId(QWebEngineScript::MainWorld);
    config.setRunsOnSubFrames(false);
    // quoted() supplies the quotes around the URL, which is why the placeholder stands bare in the
    // object literal.
    config.setSourceCode(
        QStringLiteral("window.kavioConfig = {\"apiBaseUrl\": %1};").arg(quoted(m_cloud->apiBaseUrl())));
    // The script stays in the page's collection and runs on every load, so reloads within a case
    // get the same configuration without another insert.
    m_page->scripts().insert(config);
    m_view->show();
}

// The order matters. Deleting the view also deletes the page with its bridge and channel; the
// profile follows because it must outlive the pages that use it. The service is stopped last, when
// no page is left to call it. The pointers are cleared because the objects behind them are gone.
void WebAppTest::cleanup()
{
    delete m_view;
    m_view = nullptr;
    m_page = nullptr;
    m_bridge = nullptr;
    delete m_profile;
    m_profile = nullptr;
    m_cloud.reset();
}

// Returns the value of the script's last expression. A missing local storage entry arrives as a
// null variant, which the cases test with isNull().
QVariant WebAppTest::js(const QString& script)
{
    return webtest::evalJs(m_page, script, kWaitMs);
}

// Loads the page and returns once it has written a log entry, which it does after the client's
// answer to getAppInfo has arrived.
void WebAppTest::loadPage(const QString& fragment)
{
    // Counted before the load starts and compared with "greater than", so the wait works on a
    // first load, on a reload, and after the bridge was cleared. With 1 entry before a reload it
    // ends at 2; after clear() it goes from 0 to 1.
    const int logs = m_bridge->count(QStringLiteral("writeLog"));
    m_view->load(QUrl(m_pageUrl + fragment));
    QTRY_VERIFY_WITH_TIMEOUT(m_bridge->count(QStringLiteral("writeLog")) > logs, kWaitMs);
}

// Clicks the first match through the DOM. Such a click reaches an element even when another one
// covers it, and a disabled button ignores it. Cases that need to prove an element can really be
// reached use mouse events or elementFromPoint() instead.
void WebAppTest::click(const QString& selector)
{
    QVERIFY2(jsTrue(QStringLiteral("(function(){var e=document.querySelector(%1); if(!e) return false; "
                                   "e.click(); return true;})()")
                        .arg(quoted(selector))),
             qPrintable(QStringLiteral("no element ") + selector));
}

// Signs the demo user in through the form. The page must not hold a saved session, or the form
// would not appear, and the bridge must not yet have recorded a setLoginParams. A failed check
// ends this helper, not the case that called it.
void WebAppTest::signIn()
{
    loadPage();
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("!!document.getElementById('login-submit')")), kWaitMs);
    js(QStringLiteral("document.getElementById('login-user').value='demo';"
                      "document.getElementById('login-password').value='demo1234';"
                      "document.getElementById('login-submit').click();"));
    // The exact count of 1 shows that one sign-in hands over the parameters once; a second
    // hand-over would make the comparison fail.
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->count(QStringLiteral("setLoginParams")), 1, kWaitMs);
    // The expected row count comes from the service, not from a constant, so changes to the seeded
    // devices need no change here. Callers can use the rows at once, because the helper returns
    // only after they are in the table.
    const int expected = serviceDevices().size();
    QTRY_COMPARE_WITH_TIMEOUT(
        js(QStringLiteral("document.querySelectorAll('#device-rows tr').length")).toInt(), expected, kWaitMs);
}

// Takes the overlays out of the document without pressing a button, so no answer is given. After
// this an update offer counts neither as accepted nor as put off.
void WebAppTest::dismissDialogs()
{
    js(QStringLiteral("document.querySelectorAll('.dialog-overlay').forEach(function(e){e.remove();})"));
}

// Saves a picture for people to look at; nothing is compared with it. The name becomes the file
// name, so two calls with the same name leave only the later picture.
void WebAppTest::screenshot(const QString& name)
{
    // Two animation frames after the last change the page has been painted.
    js(QStringLiteral(
        "window.__painted = false; "
        "requestAnimationFrame(function(){requestAnimationFrame(function(){window.__painted = true;});});"));
    // The flag was set to false first, otherwise the true left by an earlier picture would end
    // this wait before the new frames.
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("window.__painted === true")), kWaitMs);
    const QString path = QDir(m_shotDir).filePath(name + QStringLiteral(".png"));
    QVERIFY(m_view->grab().save(path));
}

// Reads the list straight from the service with the test's own session, which makes it independent
// of what the page shows. A call without a readable reply yields an empty array.
QJsonArray WebAppTest::serviceDevices()
{
    return m_cloud->call("GET", QStringLiteral("/apiv1/device/deviceList"), {}, m_token, m_loginId)
        .value(QStringLiteral("data"))
        .toArray();
}

// Fetches the list anew on each call, so the remaining time and the names are current. Returns the
// first match, or an empty object when no device has the name, which also happens when asking for
// the old name after a rename.
QJsonObject WebAppTest::deviceByAlias(const QString& alias)
{
    const QJsonArray devices = serviceDevices();
    for (const QJsonValue& value : devices) {
        if (value.toObject().value(QStringLiteral("alias_name")).toString() == alias) {
            return value.toObject();
        }
    }
    return {};
}

// Rows are found by service id, so a selector built before a rename still matches afterwards. It
// contains double quotes but no single ones and can therefore stand inside a single-quoted string
// in a script.
QString WebAppTest::rowSelector(const QJsonObject& device) const
{
    return QStringLiteral("tr[data-service-id=\"%1\"]")
        .arg(device.value(QStringLiteral("service_id")).toString());
}

void WebAppTest::startupHandshake()
{
    loadPage();
    const QList<QJsonObject> info = m_bridge->commands(QStringLiteral("getAppInfo"));
    QCOMPARE(info.size(), 1);
    // Whole objects are compared, so an extra or missing parameter fails as well as a wrong one.
    QCOMPARE(info.first(), (QJsonObject{{"jsApiName", "getAppInfo"}, {"callback", "onAppInfo"}}));
    // value(0) gives an empty object while the list is still empty, so the comparison can be
    // polled; first() needs at least one entry.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_bridge->commands(QStringLiteral("writeLog")).value(0),
        (QJsonObject{{"jsApiName", "writeLog"}, {"log", "page ready, app version 1.2.5"}}), kWaitMs);
    // The version label is filled from the client's answer, so the version has travelled from the
    // bridge through the page's callback into the form.
    QTRY_COMPARE_WITH_TIMEOUT(
        js(QStringLiteral("document.getElementById('login-version').textContent")).toString(),
        QStringLiteral("v1.2.5"), kWaitMs);
    screenshot(QStringLiteral("login"));
}

void WebAppTest::expiryNoticesForTheOpenGroup()
{
    // Runs early: "Backup phone" is seeded with 9 minutes left, "Farm 03" with 50.
    signIn();
    dismissDialogs();
    const QJsonObject soon = deviceByAlias(QStringLiteral("Backup phone"));
    const QJsonObject later = deviceByAlias(QStringLiteral("Farm 03"));
    QVERIFY(!soon.isEmpty() && !later.isEmpty());
    click(rowSelector(soon) + QStringLiteral(" input[type=checkbox]"));
    click(rowSelector(later) + QStringLiteral(" input[type=checkbox]"));
    click(QStringLiteral("#start-group"));
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->count(QStringLiteral("openGroupControlWnd")), 1, kWaitMs);
    // Opening the group is only a request. Until the client confirms it through clusterOpened(1),
    // no notice may be sent.
    QCOMPARE(m_bridge->count(QStringLiteral("showRenewWnd")), 0);

    js(QStringLiteral("window.clusterOpened(1)"));
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->count(QStringLiteral("showRenewWnd")), 1, kWaitMs);
    QJsonObject notice = m_bridge->commands(QStringLiteral("showRenewWnd")).first();
    // The number of minutes depends on how long the case has taken so far, so it is read from the
    // notice, checked for its range, and then used in the expected object.
    const int minutes =
        notice.value(QStringLiteral("params")).toObject().value(QStringLiteral("expire_notice")).toInt();
    // Nine minutes were seeded and some time has passed, so 9 is the highest plausible value, and
    // 0 would mean an expired device. The device with 50 minutes left must not have caused a
    // notice, which the count of 1 above shows.
    QVERIFY2(minutes >= 1 && minutes <= 9, qPrintable(QString::number(minutes)));
    const QJsonObject expectedNotice{{"jsApiName", "showRenewWnd"},
                                     {"params", QJsonObject{{"service_id", soon.value("service_id")},
                                                            {"device_id", soon.value("device_id")},
                                                            {"expire_notice", minutes}}}};
    QCOMPARE(notice, expectedNotice);

    // Ten minutes later the first device has expired; the other is still beyond the notice time.
    js(QStringLiteral(
        "(function(){var now=Date.now; Date.now=function(){return now.call(Date)+600000;};})()"));
    // The clock was moved by 600000 ms, so 9 minutes left become about -1 and 50 become about 40.
    // No page function is called here: the page has to notice the change by itself, which is why
    // this wait is longer than the others.
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->count(QStringLiteral("deviceExpiration")), 1, 40000);
    QCOMPARE(m_bridge->commands(QStringLiteral("deviceExpiration")).first(),
             (QJsonObject{{"jsApiName", "deviceExpiration"},
                          {"params", QJsonObject{{"service_id", soon.value("service_id")},
                                                 {"device_id", soon.value("device_id")}}}}));
    // The expiry adds no second renewal notice for the first device, and the other one has not
    // come close enough to get one.
    QCOMPARE(m_bridge->count(QStringLiteral("showRenewWnd")), 1);

    // Once the group is closed nothing more is reported.
    js(QStringLiteral("window.clusterOpened(0); Kavio.app.checkExpiry();"));
    // The check was run by hand just before, so there is something to observe; otherwise an
    // unchanged count could merely mean that the page had not checked yet.
    QCOMPARE(m_bridge->count(QStringLiteral("deviceExpiration")), 1);
}

// Each row gives the form's two inputs and the exact message expected below them.
void WebAppTest::signInRejected_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // The two rows with an empty field expect a message that names the field to fill in.
    QTest::newRow("no account") << QString() << QStringLiteral("x")
                                << QStringLiteral("Enter your account name.");
    QTest::newRow("no password") << QStringLiteral("demo") << QString()
                                 << QStringLiteral("Enter your password.");
    // The row name is also used by signInRejected() to choose the one row that gets a picture, so
    // the two must be changed together. This row and the next expect the same text, so the message
    // does not tell whether the account exists.
    QTest::newRow("wrong password") << QStringLiteral("demo") << QStringLiteral("wrong")
                                    << QStringLiteral("Wrong user name or password");
    QTest::newRow("unknown user") << QStringLiteral("nobody") << QStringLiteral("demo1234")
                                  << QStringLiteral("Wrong user name or password");
}

void WebAppTest::signInRejected()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    loadPage();
    // Both values are passed in one arg() call. Chained calls would look for placeholders in the
    // text inserted first, so a "%2" in a user name would be replaced.
    js(QStringLiteral("document.getElementById('login-user').value=%1;"
                      "document.getElementById('login-password').value=%2;"
                      "document.getElementById('login-submit').click();")
           .arg(quoted(user), quoted(password)));
    QTRY_COMPARE_WITH_TIMEOUT(
        js(QStringLiteral("document.getElementById('login-message').textContent")).toString(), message,
        kWaitMs);
    // The button has to be usable again so that the user can correct the input and retry without a
    // reload.
    QVERIFY(jsTrue(QStringLiteral("!document.getElementById('login-submit').disabled")));
    // A rejected attempt leaves no trace in the client: no login parameters, no request for the
    // large window, and no stored token that the next start would try to use.
    QCOMPARE(m_bridge->count(QStringLiteral("setLoginParams")), 0);
    QCOMPARE(m_bridge->count(QStringLiteral("setWindowSize")), 0);
    QVERIFY(js(QStringLiteral("localStorage.getItem('accessToken')")).isNull());
    if (QByteArray(QTest::currentDataTag()) == "wrong password") {
        screenshot(QStringLiteral("login-error"));
    }
}

void WebAppTest::unreachableServiceIsExplained()
{
    // Port 1 on loopback: nothing listens there.
    m_page->scripts().clear();
    // The script from init() was removed first because both would run at document creation and set
    // the same variable. The replacement has to be inserted before loadPage(), as scripts are
    // applied when a document is created.
    QWebEngineScript config;
    config.setInjectionPoint(QWebEngineScript::DocumentCreation);
    config.setWorldId(QWebEngineScript::MainWorld);
    config.setSourceCode(
        QStringLiteral("window.kavioConfig = {\"apiBaseUrl\": \"http://127.0.0.1:1/api\"};"));
    m_page->scripts().insert(config);
    loadPage();
    js(QStringLiteral("document.getElementById('login-user').value='demo';"
                      "document.getElementById('login-password').value='demo1234';"
                      "document.getElementById('login-submit').click();"));
    // The page's own wording is expected here, since no service is there to supply a message.
    QTRY_COMPARE_WITH_TIMEOUT(
        js(QStringLiteral("document.getElementById('login-message').textContent")).toString(),
        QStringLiteral("The service cannot be reached. Check your network connection and try again."),
        kWaitMs);
    QCOMPARE(m_bridge->count(QStringLiteral("setLoginParams")), 0);
}

void WebAppTest::signInHandsTheTokenToTheClient()
{
    signIn();
    const QJsonObject params = m_bridge->commands(QStringLiteral("setLoginParams")).first();
    const QString token = js(QStringLiteral("localStorage.getItem('accessToken')")).toString();
    const QString loginId = js(QStringLiteral("localStorage.getItem('loginId')")).toString();
    QVERIFY(!token.isEmpty() && !loginId.isEmpty());
    // The client's parameter names have hyphens, while local storage uses accessToken and loginId
    // and the service access_token and login_id. Comparing with the stored values shows that the
    // client and the page hold the same session.
    QCOMPARE(params,
             (QJsonObject{{"jsApiName", "setLoginParams"}, {"access-token", token}, {"login-id", loginId}}));
    // The token is the service's: it opens the device list.
    QCOMPARE(m_cloud->call("GET", QStringLiteral("/apiv1/device/deviceList"), {}, token, loginId)
                 .value("code")
                 .toInt(),
             200);

    const QList<QJsonObject> sizes = m_bridge->commands(QStringLiteral("setWindowSize"));
    QCOMPARE(sizes.size(), 1);
    // The page may ask for more than the main window's minimum of 1000 x 720, but not for less.
    QVERIFY(sizes.first().value("width").toInt() >= 1000);
    QVERIFY(sizes.first().value("height").toInt() >= 720);
    // The login parameters reach the client before the large window is asked for.
    const QList<QJsonObject> all = m_bridge->commands();
    // -1 stands for "not found". The loop keeps the first position of each command, so later
    // repeats do not disturb the comparison.
    int loginIndex = -1;
    int sizeIndex = -1;
    for (int i = 0; i < all.size(); ++i) {
        const QString name = all.at(i).value("jsApiName").toString();
        if (name == QLatin1String("setLoginParams") && loginIndex < 0) {
            loginIndex = i;
        } else if (name == QLatin1String("setWindowSize") && sizeIndex < 0) {
            sizeIndex = i;
        }
    }
    // This covers a missing command too: positions 3 and 4 pass, 4 and 3 fail, and 3 with -1 fails
    // because 3 is not below -1.
    QVERIFY(loginIndex >= 0 && loginIndex < sizeIndex);

    const QJsonObject device = deviceByAlias(QStringLiteral("Game phone A"));
    QCOMPARE(
        js(QStringLiteral("document.querySelector('%1 .device-alias').textContent").arg(rowSelector(device)))
            .toString(),
        QStringLiteral("Game phone A"));
    QCOMPARE(js(QStringLiteral("document.getElementById('user-name').textContent")).toString(),
             QStringLiteral("demo"));
    screenshot(QStringLiteral("update-offer"));
    dismissDialogs();
    screenshot(QStringLiteral("devices"));
}

// Covers the title bar: its buttons, dragging, use under an open dialog, and the maximise button
// following the client's window state. The bridge is not cleared in between, so the expected
// counts add up through the case.
void WebAppTest::windowCommands()
{
    loadPage();
    click(QStringLiteral("[data-action=minimize]"));
    click(QStringLiteral("[data-action=close]"));
    QCOMPARE(m_bridge->count(QStringLiteral("minimizeWindow")), 1);
    QCOMPARE(m_bridge->count(QStringLiteral("closeWindow")), 1);
    QCOMPARE(m_bridge->count(QStringLiteral("maximizeWindow")), 0);

    // Dragging the title bar with the mouse moves the window by the pointer's offsets.
    QWidget* input = m_view->focusProxy();
    // The web engine view receives its input through an inner widget that it names as focus proxy.
    // Events sent to the view itself would not reach the page.
    QVERIFY(input);
    const QPoint start(120, 18);
    QTest::mousePress(input, Qt::LeftButton, Qt::NoModifier, start);
    // Five steps of 8 and 4 pixels end at 40 and 20, the point where the button is released, so
    // the release adds no movement of its own.
    for (int step = 1; step <= 5; ++step) {
        QTest::mouseMove(input, start + QPoint(8 * step, 4 * step));
    }
    QTest::mouseRelease(input, Qt::LeftButton, Qt::NoModifier, start + QPoint(40, 20));
    int dx = 0;
    int dy = 0;
    // The offsets are summed because the page may report several mouse moves as one command. Only
    // the total of 40 and 20 matters. The sums restart on every poll, since each poll goes through
    // the whole list again.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 dx = 0;
                                 dy = 0;
                                 for (const QJsonObject& move :
                                      m_bridge->commands(QStringLiteral("moveWindow"))) {
                                     dx += move.value("x").toInt();
                                     dy += move.value("y").toInt();
                                 }
                                 return dx == 40 && dy == 20;
                             }()),
                             kWaitMs);

    signIn();
    // The title bar stays usable while a dialog (here the update offer) is open.
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("!!document.querySelector('.dialog-overlay')")), kWaitMs);
    // The middle of the button in page coordinates, used below as a position in the input widget.
    // The button is measured here because sign-in has changed the window size since the drag.
    const QVariantList box =
        js(QStringLiteral(
               "(function(){var r=document.querySelector('[data-action=minimize]').getBoundingClientRect();"
               "return [r.left + r.width / 2, r.top + r.height / 2];})()"))
            .toList();
    QCOMPARE(box.size(), 2);
    // A real mouse event goes to whatever is on top at that point. If the overlay covered the
    // title bar, the dialog would get the click; a DOM click would not show the difference.
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(box.at(0).toInt(), box.at(1).toInt()));
    // The first minimise came from the start of the case, so this click brings the count to 2.
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->count(QStringLiteral("minimizeWindow")), 2, kWaitMs);
    QVERIFY(jsTrue(QStringLiteral("!!document.querySelector('.dialog-overlay')")));
    dismissDialogs();
    click(QStringLiteral("[data-action=maximize]"));
    // The second click finds the window maximised and must send restoreWindow, which gives one
    // command of each kind.
    click(QStringLiteral("[data-action=maximize]"));
    QCOMPARE(m_bridge->count(QStringLiteral("maximizeWindow")), 1);
    QCOMPARE(m_bridge->count(QStringLiteral("restoreWindow")), 1);
    QVERIFY(m_bridge->commands(QStringLiteral("maximizeWindow")).first() ==
            (QJsonObject{{"jsApiName", "maximizeWindow"}}));

    // The client maximised the window itself (F11): the button shows Restore and its first click
    // restores; a restore by the client turns it back.
    js(QStringLiteral("window.windowMaximized(1)"));
    // Only the client's notification has changed the state here; no button was pressed, and the
    // title must still follow.
    QCOMPARE(js(QStringLiteral("document.querySelector('[data-action=maximize]').title")).toString(),
             QStringLiteral("Restore"));
    click(QStringLiteral("[data-action=maximize]"));
    // The count of restores rises while that of maximises stays at 1. A page that tracked only its
    // own clicks would have sent maximizeWindow here.
    QCOMPARE(m_bridge->count(QStringLiteral("restoreWindow")), 2);
    QCOMPARE(m_bridge->count(QStringLiteral("maximizeWindow")), 1);
    js(QStringLiteral("window.windowMaximized(1); window.windowMaximized(0)"));
    QCOMPARE(js(QStringLiteral("document.querySelector('[data-action=maximize]').title")).toString(),
             QStringLiteral("Maximise"));
    click(QStringLiteral("[data-action=maximize]"));
    // After the client's own restore the next click maximises again, so the notification works in
    // both directions.
    QCOMPARE(m_bridge->count(QStringLiteral("maximizeWindow")), 2);
}

void WebAppTest::openDeviceAndGroupSendContractParameters()
{
    signIn();
    dismissDialogs();
    const QJsonObject a = deviceByAlias(QStringLiteral("Game phone A"));
    const QJsonObject b = deviceByAlias(QStringLiteral("Game phone B"));
    QVERIFY(!a.isEmpty() && !b.isEmpty());

    click(rowSelector(a) + QStringLiteral(" [data-action=open]"));
    // Exactly one command with exactly these parameters. The selection is not involved: the row's
    // open button acts on its own device.
    QCOMPARE(m_bridge->commands(QStringLiteral("openSingleControlWnd")),
             (QList<QJsonObject>{{{"jsApiName", "openSingleControlWnd"},
                                  {"serviceId", a.value("service_id")},
                                  {"aliasName", "Game phone A"}}}));

    // One selected device is not a group.
    click(rowSelector(b) + QStringLiteral(" input[type=checkbox]"));
    QVERIFY(jsTrue(QStringLiteral("document.getElementById('start-group').disabled")));
    // B is ticked before A, while the expected children below are collected in the service's
    // order. The order of the clicks therefore has no influence on the command.
    click(rowSelector(a) + QStringLiteral(" input[type=checkbox]"));
    QVERIFY(jsTrue(QStringLiteral("!document.getElementById('start-group').disabled")));
    screenshot(QStringLiteral("devices-selected"));
    click(QStringLiteral("#start-group"));

    // Children follow the list order of the service.
    QJsonArray children;
    for (const QJsonValue& value : serviceDevices()) {
        const QString id = value.toObject().value("service_id").toString();
        if (id == a.value("service_id").toString() || id == b.value("service_id").toString()) {
            children.append(groupChild(value.toObject()));
        }
    }
    // The label is empty because the selection has not been saved under a name;
    // savedGroupOpensWithItsName() covers the other case.
    const QJsonObject expected{{"jsApiName", "openGroupControlWnd"},
                               {"winData", QJsonObject{{"label", ""}, {"children", children}}}};
    QCOMPARE(m_bridge->commands(QStringLiteral("openGroupControlWnd")), QList<QJsonObject>{expected});
    const QRegularExpression dateTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    // Checks the layout of the text, not whether the date exists. The equality above cannot reveal
    // a changed format, as both sides take the value from the service.
    QVERIFY(dateTime.match(children.first().toObject().value("expire_time").toString()).hasMatch());
}

void WebAppTest::savedGroupOpensWithItsName()
{
    const QJsonObject a = deviceByAlias(QStringLiteral("Game phone A"));
    const QJsonObject b = deviceByAlias(QStringLiteral("Live stream"));
    const QJsonObject expired = deviceByAlias(QStringLiteral("Old phone"));
    // Created through the service before the page signs in, so it is part of what the page loads.
    // The expired device stands between the two others: leaving it out must close the gap and keep
    // the order, from b, expired, a to b, a.
    const QJsonObject created = m_cloud->call(
        "POST", QStringLiteral("/apiv1/device/actionCcGroup"),
        QJsonObject{{"action_type", "create"},
                    {"cc_group_name", "Night shift"},
                    {"service_ids",
                     QJsonArray{b.value("service_id"), expired.value("service_id"), a.value("service_id")}}},
        m_token, m_loginId);
    QCOMPARE(created.value("code").toInt(), 200);

    signIn();
    dismissDialogs();
    click(QStringLiteral("[data-view=groups]"));
    QTRY_VERIFY_WITH_TIMEOUT(
        jsTrue(QStringLiteral("Array.from(document.querySelectorAll('.group-name')).some(function(e){return "
                              "e.textContent==='Night shift';})")),
        kWaitMs);
    screenshot(QStringLiteral("groups"));
    // The card is found by the group's name within the script, since several cards carry the same
    // open button and a plain selector would hit the first.
    QVERIFY(jsTrue(QStringLiteral(
        "(function(){var "
        "c=Array.from(document.querySelectorAll('.group-card[data-group-id]')).filter(function(e){"
        "return e.querySelector('.group-name').textContent==='Night shift';})[0];"
        "c.querySelector('[data-action=open-group]').click(); return true;})()")));
    // The group keeps its own member order; the expired member is left out.
    const QJsonObject expected{
        {"jsApiName", "openGroupControlWnd"},
        {"winData",
         QJsonObject{{"label", "Night shift"}, {"children", QJsonArray{groupChild(b), groupChild(a)}}}}};
    QCOMPARE(m_bridge->commands(QStringLiteral("openGroupControlWnd")), QList<QJsonObject>{expected});
}

// Follows a group from the selection in the list to its removal and asks the service after both
// steps, so a change made only in the page would not pass.
void WebAppTest::saveAndDeleteGroup()
{
    signIn();
    dismissDialogs();
    const QJsonObject a = deviceByAlias(QStringLiteral("Office phone"));
    const QJsonObject b = deviceByAlias(QStringLiteral("Game phone B"));
    click(rowSelector(a) + QStringLiteral(" input[type=checkbox]"));
    click(rowSelector(b) + QStringLiteral(" input[type=checkbox]"));
    click(QStringLiteral("#save-group"));
    js(QStringLiteral("document.getElementById('group-name-input').value='Evening';"));
    click(QStringLiteral(".dialog [data-role=confirm]"));
    // The dialog closing is the sign that saving is finished. Asking the service earlier could
    // find no group yet.
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("!document.querySelector('.dialog-overlay')")), kWaitMs);

    // Queries the service on every call and returns an empty object when the group is absent, so
    // the same helper proves both creation and deletion.
    auto findGroup = [this]() {
        const QJsonArray groups =
            m_cloud->call("GET", QStringLiteral("/apiv1/device/ccGroupList"), {}, m_token, m_loginId)
                .value("data")
                .toArray();
        for (const QJsonValue& group : groups) {
            if (group.toObject().value("cc_group_name").toString() == QLatin1String("Evening")) {
                return group.toObject();
            }
        }
        return QJsonObject();
    };
    const QJsonObject saved = findGroup();
    QVERIFY(!saved.isEmpty());
    QStringList ids;
    for (const QJsonValue& id : saved.value("service_ids").toArray()) {
        ids.append(id.toString());
    }
    // Both lists are sorted because this case is about which devices belong to the group, not
    // about their order.
    ids.sort();
    QStringList expectedIds{a.value("service_id").toString(), b.value("service_id").toString()};
    expectedIds.sort();
    QCOMPARE(ids, expectedIds);

    click(QStringLiteral("[data-view=groups]"));
    // The card is addressed by the id the service gave the group. Its selector contains double
    // quotes, so it passes through quoted() when it becomes part of a script.
    const QString card =
        QStringLiteral(".group-card[data-group-id=\"%1\"]").arg(saved.value("group_id").toString());
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("!!document.querySelector(%1)").arg(quoted(card))),
                             kWaitMs);
    click(card + QStringLiteral(" [data-action=delete-group]"));
    click(QStringLiteral(".dialog [data-role=confirm]"));
    // The card goes once the deletion is confirmed; the service is asked afterwards to show that
    // the group is gone there as well.
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("!document.querySelector(%1)").arg(quoted(card))),
                             kWaitMs);
    QVERIFY(findGroup().isEmpty());
}

void WebAppTest::clusterOpenedAndGetList()
{
    signIn();
    dismissDialogs();
    // The client calls these functions by name from outside, so they have to be globals of the
    // page and present after sign-in.
    QVERIFY(jsTrue(QStringLiteral(
        "typeof window.clusterOpened === 'function' && typeof window.getList === 'function'")));
    QVERIFY(jsTrue(QStringLiteral("document.getElementById('group-banner').hidden")));

    js(QStringLiteral("window.clusterOpened(1)"));
    QVERIFY(jsTrue(QStringLiteral("!document.getElementById('group-banner').hidden")));
    QVERIFY(jsTrue(QStringLiteral("document.getElementById('start-group').disabled")));
    // A value beyond the end is cut to the largest possible scroll position, so the picture shows
    // the bottom of the list.
    js(QStringLiteral("document.getElementById('content').scrollTop = 100000;"));
    screenshot(QStringLiteral("devices-group-open"));
    js(QStringLiteral("window.clusterOpened(0)"));
    QVERIFY(jsTrue(QStringLiteral("document.getElementById('group-banner').hidden")));

    // getList reloads the list from the service.
    const QJsonObject device = deviceByAlias(QStringLiteral("Farm 01"));
    // The rename goes past the page, directly to the service. The page can learn the new name only
    // by fetching the list again, which is what getList() has to do.
    QCOMPARE(m_cloud
                 ->call("POST", QStringLiteral("/apiv1/device/renameDevice"),
                        QJsonObject{{"service_id", device.value("service_id")},
                                    {"alias_name", "Farm 01 (renamed)"}},
                        m_token, m_loginId)
                 .value("code")
                 .toInt(),
             200);
    js(QStringLiteral("window.getList()"));
    QTRY_COMPARE_WITH_TIMEOUT(
        js(QStringLiteral("document.querySelector('%1 .device-alias').textContent").arg(rowSelector(device)))
            .toString(),
        QStringLiteral("Farm 01 (renamed)"), kWaitMs);
}

void WebAppTest::renameAndRenew()
{
    signIn();
    dismissDialogs();
    const QJsonObject renamed = deviceByAlias(QStringLiteral("Test phone 2"));
    click(rowSelector(renamed) + QStringLiteral(" [data-action=rename]"));
    // An empty name is refused in the dialog, without a request.
    js(QStringLiteral("document.getElementById('rename-input').value='   '; "
                      "document.querySelector('[data-role=confirm]').click();"));
    // The dialog is still open with its error, and the next lines type a valid name into the same
    // input.
    QVERIFY(!js(QStringLiteral("document.querySelector('.dialog-error').textContent")).toString().isEmpty());
    js(QStringLiteral("document.getElementById('rename-input').value='Tester';"));
    screenshot(QStringLiteral("rename-dialog"));
    click(QStringLiteral("[data-role=confirm]"));
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("!document.querySelector('.dialog-overlay')")), kWaitMs);
    QCOMPARE(
        js(QStringLiteral("document.querySelector('%1 .device-alias').textContent").arg(rowSelector(renamed)))
            .toString(),
        QStringLiteral("Tester"));
    // The new name belongs to the same service id at the service, so the rename reached the right
    // device and not just the page's table.
    QCOMPARE(deviceByAlias(QStringLiteral("Tester")).value("service_id"), renamed.value("service_id"));

    // This copy is taken before the renewal; its remaining_seconds is the base for the gain
    // computed below.
    const QJsonObject renewed = deviceByAlias(QStringLiteral("Test phone 1"));
    click(rowSelector(renewed) + QStringLiteral(" [data-action=renew]"));
    click(QStringLiteral(".chip[data-days=\"7\"]"));
    screenshot(QStringLiteral("renew-dialog"));
    click(QStringLiteral("[data-role=confirm]"));
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("!document.querySelector('.dialog-overlay')")), kWaitMs);
    const QJsonObject after = deviceByAlias(QStringLiteral("Test phone 1"));
    const int gained = after.value("remaining_seconds").toInt() - renewed.value("remaining_seconds").toInt();
    // Seven days are 604800 seconds, less the time that passed between the two readings. After 3
    // seconds the gain is 604797. The limits accept more than 604680 and at most 604800, so up to
    // two minutes may pass, but a renewal of 6 or 8 days fails.
    QVERIFY2(gained > 7 * 86400 - 120 && gained <= 7 * 86400, qPrintable(QString::number(gained)));
    // Polled because the table may be updated only after the dialog has closed.
    QTRY_COMPARE_WITH_TIMEOUT(
        js(QStringLiteral("document.querySelector('%1 .col-expires').textContent").arg(rowSelector(renewed)))
            .toString(),
        after.value("expire_time").toString(), kWaitMs);
}

void WebAppTest::summaryCardsFilterTheList()
{
    signIn();
    dismissDialogs();
    int expired = 0;
    int soon = 0;
    // Sorts the devices by the rule that the cards must follow: 0 seconds or less is expired, 1 to
    // 86399 is soon, and 86400 or more is neither.
    for (const QJsonValue& value : serviceDevices()) {
        const int remaining = value.toObject().value("remaining_seconds").toInt();
        expired += remaining <= 0 ? 1 : 0;
        soon += remaining > 0 && remaining < 86400 ? 1 : 0;
    }
    // With a count of zero, a filter that showed nothing at all would pass the comparisons below.
    QVERIFY(expired > 0 && soon > 0);
    const QString rows = QStringLiteral("document.querySelectorAll('#device-rows tr').length");
    click(QStringLiteral("[data-filter=expired]"));
    QCOMPARE(js(rows).toInt(), expired);
    // The number on the card and the number of filtered rows are both compared with the count made
    // from the service's data.
    QCOMPARE(
        js(QStringLiteral("document.querySelector('[data-filter=expired] .stat-value').textContent")).toInt(),
        expired);
    click(QStringLiteral("[data-filter=soon]"));
    QCOMPARE(js(rows).toInt(), soon);
    // A second click on the active card shows everything again.
    click(QStringLiteral("[data-filter=soon]"));
    QCOMPARE(js(rows).toInt(), serviceDevices().size());
}

// At the main window's minimum size (1000 x 720 with its 10-pixel margins) every action of every
// row can be scrolled to and clicked: nothing is cut off or covered.
void WebAppTest::rowActionsReachableAtMinimumSize()
{
    signIn();
    dismissDialogs();
    // The page's area is the window without its margins: 1000 - 2 * 10 = 980 and 720 - 2 * 10 =
    // 700. It is set after sign-in because the page's own setWindowSize request would otherwise
    // replace it.
    m_view->resize(980, 700);
    // The new size reaches the page with a delay, and measuring before that would use the old
    // layout.
    QTRY_COMPARE_WITH_TIMEOUT(js(QStringLiteral("window.innerWidth")).toInt(), 980, kWaitMs);
    screenshot(QStringLiteral("devices-minimum"));
    // A user reaches a button by scrolling the containers that show scroll bars (overflow auto or
    // scroll); clipped content (overflow hidden) stays out of reach, and elementFromPoint hits only
    // what is visible.
    const QString unreachable =
        js(QStringLiteral(
               "(function(){var bad=[];"
               "function scrollTo(b){for(var e=b.parentElement;e;e=e.parentElement){"
               " var cs=getComputedStyle(e), r=b.getBoundingClientRect(), er=e.getBoundingClientRect();"
               " if(/auto|scroll/.test(cs.overflowX)){"
               "  if(r.right>er.right) e.scrollLeft+=r.right-er.right+20; else if(r.left<er.left) "
               "e.scrollLeft-=er.left-r.left+20;}"
               " if(/auto|scroll/.test(cs.overflowY)){"
               "  if(r.bottom>er.bottom) e.scrollTop+=r.bottom-er.bottom+20; else if(r.top<er.top) "
               "e.scrollTop-=er.top-r.top+20;}"
               "}}"
               "document.querySelectorAll('#device-rows tr [data-action]').forEach(function(b){"
               " scrollTo(b);"
               " var r=b.getBoundingClientRect(), x=r.left+r.width/2, y=r.top+r.height/2;"
               " var hit=document.elementFromPoint(x, y);"
               " if(r.width<=0||!hit||!b.contains(hit))"
               "  bad.push(b.closest('tr').dataset.serviceId+':'+b.dataset.action);"
               "}); return bad.join(' ');})()"))
            .toString();
    // Holds "service id:action" for each button that could not be hit at its centre. The script
    // goes from the innermost container outwards and measures again at each level. A button ending
    // at 1010 in a container ending at 980 scrolls it by 30 + 20, which puts the button's edge 20
    // pixels inside.
    QCOMPARE(unreachable, QString());
    // Without any buttons the list of unreachable ones would be empty too. At least three per row
    // are required, so the check above has something to examine.
    QVERIFY(js(QStringLiteral("document.querySelectorAll('#device-rows tr [data-action]').length")).toInt() >=
            3 * serviceDevices().size());
}

void WebAppTest::failedRefreshKeepsTheList()
{
    signIn();
    dismissDialogs();
    // The count before the failure, as the old rows have to survive it.
    const int rows = js(QStringLiteral("document.querySelectorAll('#device-rows tr').length")).toInt();
    QVERIFY(jsTrue(QStringLiteral("document.getElementById('list-notice').hidden")));
    // The address is changed in the running page, which works because the page reads it from the
    // configuration for its requests instead of keeping a copy from the start.
    js(QStringLiteral("window.kavioConfig.apiBaseUrl = 'http://127.0.0.1:1/api'; window.getList();"));
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("!document.getElementById('list-notice').hidden")),
                             kWaitMs);
    QVERIFY(js(QStringLiteral("document.getElementById('list-notice').textContent"))
                .toString()
                .contains(QStringLiteral("cannot be reached")));
    QCOMPARE(js(QStringLiteral("document.querySelectorAll('#device-rows tr').length")).toInt(), rows);
    screenshot(QStringLiteral("devices-stale"));

    js(QStringLiteral("window.kavioConfig.apiBaseUrl = %1;").arg(quoted(m_cloud->apiBaseUrl())));
    // The notice has its own button for trying again; with the address restored, it must make the
    // notice disappear.
    click(QStringLiteral("#list-notice button"));
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("document.getElementById('list-notice').hidden")),
                             kWaitMs);
    // An unreachable service is not a rejected token, so the user stays signed in. Compare
    // rejectedTokenReturnsToSignIn().
    QCOMPARE(m_bridge->count(QStringLiteral("logout")), 0);
}

// The second column is the value that must reach the client, with 0 meaning that nothing may be
// sent. A day has 1440 minutes, so 1441 is the first whole number above the limit.
void WebAppTest::standbySetting_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("sent");
    QTest::newRow("12 minutes") << QStringLiteral("12") << 12;
    QTest::newRow("zero") << QStringLiteral("0") << 0;
    QTest::newRow("above a day") << QStringLiteral("1441") << 0;
    QTest::newRow("fraction") << QStringLiteral("2.5") << 0;
    QTest::newRow("empty") << QString() << 0;
}

void WebAppTest::standbySetting()
{
    QFETCH(QString, input);
    QFETCH(int, sent);
    signIn();
    dismissDialogs();
    click(QStringLiteral("[data-view=settings]"));
    QCOMPARE(js(QStringLiteral("document.getElementById('standby-input').value")).toString(),
             QStringLiteral("5"));
    // Setting a value from a script fires no event, so the change event that a user's input would
    // cause is sent by hand.
    js(QStringLiteral("var s=document.getElementById('standby-input'); s.value=%1; s.dispatchEvent(new "
                      "Event('change'));")
           .arg(quoted(input)));
    // A refused value must reach neither the client nor local storage, and the hint must turn into
    // an error. The storage entry is null because the profile is new and the default of 5 is not
    // written by itself.
    if (sent == 0) {
        QCOMPARE(m_bridge->count(QStringLiteral("setStandbyTime")), 0);
        QVERIFY(js(QStringLiteral("localStorage.getItem('standbyTime')")).isNull());
        QVERIFY(jsTrue(QStringLiteral(
            "document.getElementById('standby-note').classList.contains('field-hint-error')")));
        return;
    }
    QCOMPARE(m_bridge->commands(QStringLiteral("setStandbyTime")),
             (QList<QJsonObject>{{{"jsApiName", "setStandbyTime"}, {"standbyTime", sent}}}));
    QCOMPARE(js(QStringLiteral("localStorage.getItem('standbyTime')")).toString(), QString::number(sent));
    screenshot(QStringLiteral("settings"));

    // Kept across a reload, which signs in again with the stored token.
    m_bridge->clear();
    loadPage();
    // The bridge was cleared before the reload, so the count starts at 0 and this one comes from
    // the stored token. signIn() could not be used here, as no form appears.
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->count(QStringLiteral("setLoginParams")), 1, kWaitMs);
    dismissDialogs();
    click(QStringLiteral("[data-view=settings]"));
    QCOMPARE(js(QStringLiteral("document.getElementById('standby-input').value")).toString(),
             QString::number(sent));
}

// "Never" sends 0 minutes (no standby), is kept across a reload, and unticking it sends the minutes
// shown again.
void WebAppTest::standbyNever()
{
    signIn();
    dismissDialogs();
    click(QStringLiteral("[data-view=settings]"));
    QVERIFY(!jsTrue(QStringLiteral("document.getElementById('standby-never').checked")));
    click(QStringLiteral("#standby-never"));
    // A typed 0 is refused in standbySetting(), so this box is the way to send 0.
    QCOMPARE(m_bridge->commands(QStringLiteral("setStandbyTime")),
             (QList<QJsonObject>{{{"jsApiName", "setStandbyTime"}, {"standbyTime", 0}}}));
    QCOMPARE(js(QStringLiteral("localStorage.getItem('standbyTime')")).toString(), QStringLiteral("0"));
    QVERIFY(jsTrue(QStringLiteral("document.getElementById('standby-input').disabled")));
    screenshot(QStringLiteral("settings-standby-never"));

    m_bridge->clear();
    loadPage();
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->count(QStringLiteral("setLoginParams")), 1, kWaitMs);
    dismissDialogs();
    click(QStringLiteral("[data-view=settings]"));
    // The stored "0" must come back as a ticked box, not as a number in the input.
    QVERIFY(jsTrue(QStringLiteral("document.getElementById('standby-never').checked")));
    click(QStringLiteral("#standby-never"));
    // Unticking returns to the 5 minutes of the default, although the stored value was 0 until
    // now.
    QCOMPARE(m_bridge->commands(QStringLiteral("setStandbyTime")),
             (QList<QJsonObject>{{{"jsApiName", "setStandbyTime"}, {"standbyTime", 5}}}));
    QVERIFY(!jsTrue(QStringLiteral("document.getElementById('standby-input').disabled")));
}

// Follows the language through the places it has to reach: the client, local storage, the texts
// already on screen, the service's answers, and the next start.
void WebAppTest::languageSetting()
{
    signIn();
    dismissDialogs();
    click(QStringLiteral("[data-view=settings]"));
    js(QStringLiteral("var s=document.getElementById('language-select'); s.value='cn'; s.dispatchEvent(new "
                      "Event('change'));"));
    QCOMPARE(m_bridge->commands(QStringLiteral("setLanguage")),
             (QList<QJsonObject>{{{"jsApiName", "setLanguage"}, {"lang", "cn"}}}));
    QCOMPARE(js(QStringLiteral("localStorage.getItem('lang')")).toString(), QStringLiteral("cn"));
    // The navigation and the title of the open page change at once, without a reload.
    QCOMPARE(js(QStringLiteral("document.querySelector('[data-view=devices] span').textContent")).toString(),
             QStringLiteral("设备"));
    QCOMPARE(js(QStringLiteral("document.querySelector('.page-title').textContent")).toString(),
             QStringLiteral("设置"));
    screenshot(QStringLiteral("settings-cn"));
    click(QStringLiteral("[data-view=devices]"));
    QTRY_VERIFY_WITH_TIMEOUT(
        js(QStringLiteral("document.querySelectorAll('#device-rows tr').length")).toInt() > 0, kWaitMs);
    screenshot(QStringLiteral("devices-cn"));

    // After sign-out the page stays Chinese and the service answers in Chinese ("lang" header).
    click(QStringLiteral("#logout-button"));
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("!!document.getElementById('login-submit')")), kWaitMs);
    QCOMPARE(js(QStringLiteral("document.getElementById('login-submit').textContent")).toString(),
             QStringLiteral("登录"));
    js(QStringLiteral("document.getElementById('login-user').value='demo'; "
                      "document.getElementById('login-password').value='nope';"
                      "document.getElementById('login-submit').click();"));
    // This text comes from the service, unlike the labels above, so the page must have sent its
    // language with the request.
    QTRY_COMPARE_WITH_TIMEOUT(
        js(QStringLiteral("document.getElementById('login-message').textContent")).toString(),
        QStringLiteral("用户名或密码错误"), kWaitMs);
    screenshot(QStringLiteral("login-cn"));

    // A reload keeps the language and tells the client again.
    m_bridge->clear();
    loadPage();
    // The list was cleared, so one command is expected: the page repeats the stored language at
    // start without the user choosing it again. The sign-in title below shows that this also works
    // without a session.
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->commands(QStringLiteral("setLanguage")),
                              (QList<QJsonObject>{{{"jsApiName", "setLanguage"}, {"lang", "cn"}}}), kWaitMs);
    QCOMPARE(js(QStringLiteral("document.querySelector('.login-title').textContent")).toString(),
             QStringLiteral("欢迎回来"));
}

void WebAppTest::versionAfterSavedSignIn()
{
    signIn();
    // A start with the saved sign-in builds the main layout before the client's answer to
    // getAppInfo arrives; loadPage() returns once it has.
    loadPage();
    // The first sign-in gave 1 and the reload adds another; the bridge is not cleared in this
    // case.
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->count(QStringLiteral("setLoginParams")), 2, kWaitMs);
    dismissDialogs();
    click(QStringLiteral("[data-view=settings]"));
    // The heading is found by its first word because the settings page has several headings of the
    // same kind.
    QCOMPARE(js(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('.page-settings h3'), "
                               "function(e){return e.textContent;}).filter(function(t){"
                               "return t.indexOf('Version') === 0;})[0]"))
                 .toString(),
             QStringLiteral("Version 1.2.5"));
}

void WebAppTest::hostileTextRendersAsText()
{
    // If this name were inserted as markup, the image would fail to load and its handler would set
    // the flag to 1. The group name would set it to 2, so the value tells which text was run.
    const QString alias = QStringLiteral("<img src=x onerror=\"window.__owned=1\">");
    const QString groupName = QStringLiteral("<script>window.__owned=2</script>");
    const QJsonObject device = deviceByAlias(QStringLiteral("Farm 02"));
    QCOMPARE(m_cloud
                 ->call("POST", QStringLiteral("/apiv1/device/renameDevice"),
                        QJsonObject{{"service_id", device.value("service_id")}, {"alias_name", alias}},
                        m_token, m_loginId)
                 .value("code")
                 .toInt(),
             200);
    QCOMPARE(m_cloud
                 ->call("POST", QStringLiteral("/apiv1/device/actionCcGroup"),
                        QJsonObject{{"action_type", "create"},
                                    {"cc_group_name", groupName},
                                    {"service_ids", QJsonArray{device.value("service_id")}}},
                        m_token, m_loginId)
                 .value("code")
                 .toInt(),
             200);

    // Both names are stored before the page signs in, so they arrive through the normal loading of
    // the lists.
    signIn();
    dismissDialogs();
    QCOMPARE(
        js(QStringLiteral("document.querySelector('%1 .device-alias').textContent").arg(rowSelector(device)))
            .toString(),
        alias);
    click(rowSelector(device) + QStringLiteral(" [data-action=rename]"));
    // Editing has to start from the exact text, and the client below must get it unescaped as
    // well; escaping belongs to the display alone.
    QCOMPARE(js(QStringLiteral("document.getElementById('rename-input').value")).toString(), alias);
    dismissDialogs();
    click(rowSelector(device) + QStringLiteral(" [data-action=open]"));
    QCOMPARE(
        m_bridge->commands(QStringLiteral("openSingleControlWnd")).value(0).value("aliasName").toString(),
        alias);
    click(QStringLiteral("[data-view=groups]"));
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("Array.from(document.querySelectorAll('.group-name'))."
                                                   "some(function(e){return e.textContent===%1;})")
                                        .arg(quoted(groupName))),
                             kWaitMs);
    QVERIFY(jsTrue(QStringLiteral("Array.from(document.querySelectorAll('.member-chip')).some(function(e){"
                                  "return e.textContent===%1;})")
                       .arg(quoted(alias))));
    // A script element inserted as markup does not run, so the flag alone would miss it. Counting
    // the elements shows that neither name became part of the document's structure.
    QCOMPARE(js(QStringLiteral("document.querySelectorAll('#app img, #app script').length")).toInt(), 0);
    QVERIFY(jsTrue(QStringLiteral("window.__owned === undefined")));
    screenshot(QStringLiteral("groups-hostile"));
}

// The same ending is tested for a page that is in use and for one that starts with a token already
// revoked.
void WebAppTest::rejectedTokenReturnsToSignIn_data()
{
    QTest::addColumn<bool>("atStartUp");
    QTest::newRow("revoked while signed in") << false;
    QTest::newRow("stale token at start-up") << true;
}

void WebAppTest::rejectedTokenReturnsToSignIn()
{
    QFETCH(bool, atStartUp);
    signIn();
    dismissDialogs();
    // The page's own session is the one to end, so its token is read from local storage; m_token
    // belongs to a different sign-in.
    const QString token = js(QStringLiteral("localStorage.getItem('accessToken')")).toString();
    const QString loginId = js(QStringLiteral("localStorage.getItem('loginId')")).toString();
    QCOMPARE(
        m_cloud->call("POST", QStringLiteral("/apiv1/user/logout"), {}, token, loginId).value("code").toInt(),
        200);
    // Commands from the sign-in are dropped, so the comparison below sees just the logout that
    // follows the rejection.
    m_bridge->clear();
    if (atStartUp) {
        loadPage();
    } else {
        // Any request with the revoked token would do; reloading the list is the one the client
        // can trigger itself.
        js(QStringLiteral("window.getList()"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->commands(QStringLiteral("logout")),
                              (QList<QJsonObject>{{{"jsApiName", "logout"}}}), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("!!document.getElementById('login-submit')")), kWaitMs);
    QCOMPARE(js(QStringLiteral("document.getElementById('login-message').textContent")).toString(),
             QStringLiteral("Not signed in or the session has ended, please sign in again"));
    // The rejected token must be forgotten, or the next start would try it again and fail in the
    // same way.
    QVERIFY(js(QStringLiteral("localStorage.getItem('accessToken')")).isNull());
    // The client reloads the page on logout; the reason is still shown afterwards.
    loadPage();
    // Read directly after the load: the reason has to be kept across it, since the document that
    // first showed it is gone.
    QCOMPARE(js(QStringLiteral("document.getElementById('login-message').textContent")).toString(),
             QStringLiteral("Not signed in or the session has ended, please sign in again"));
    if (!atStartUp) {
        screenshot(QStringLiteral("login-session-ended"));
    }
}

void WebAppTest::signOutRevokesTheSession()
{
    signIn();
    dismissDialogs();
    // Both values are read before the click because signing out removes them from local storage,
    // and the old token is needed for the last check.
    const QString token = js(QStringLiteral("localStorage.getItem('accessToken')")).toString();
    const QString loginId = js(QStringLiteral("localStorage.getItem('loginId')")).toString();
    click(QStringLiteral("#logout-button"));
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->count(QStringLiteral("logout")), 1, kWaitMs);
    QVERIFY(js(QStringLiteral("localStorage.getItem('accessToken')")).isNull());
    QVERIFY(js(QStringLiteral("localStorage.getItem('loginId')")).isNull());
    // Answered with 401, so the session was ended at the service and not merely forgotten by the
    // page.
    QCOMPARE(m_cloud->call("GET", QStringLiteral("/apiv1/device/deviceList"), {}, token, loginId)
                 .value("code")
                 .toInt(),
             401);
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("!!document.getElementById('login-submit')")), kWaitMs);
    // The name stays filled in for the next sign-in.
    QCOMPARE(js(QStringLiteral("document.getElementById('login-user').value")).toString(),
             QStringLiteral("demo"));
}

void WebAppTest::updateNotice()
{
    // Asked without a token: the release information is available before sign-in. It supplies the
    // expected values, so a new seeded version needs no change here.
    const QJsonObject release =
        m_cloud->call("GET", QStringLiteral("/apiv1/app/release")).value("data").toObject();
    QVERIFY(!release.value("update_path").toString().isEmpty());
    signIn();
    // The offer appears some time after sign-in, so the button has to be waited for before the
    // dialog is read.
    QTRY_VERIFY_WITH_TIMEOUT(
        jsTrue(QStringLiteral("!!document.querySelector('.dialog [data-role=confirm]')")), kWaitMs);
    QVERIFY(js(QStringLiteral("document.querySelector('.dialog-text').textContent"))
                .toString()
                .contains(release.value("version").toString()));
    click(QStringLiteral(".dialog [data-role=confirm]"));
    // The client must get the path and the file information unchanged from the service's answer.
    const QJsonObject expected{{"jsApiName", "updateNewVersion"},
                               {"pc_update_info", QJsonObject{{"update_path", release.value("update_path")},
                                                              {"file_info", release.value("file_info")}}}};
    QCOMPARE(m_bridge->commands(QStringLiteral("updateNewVersion")), QList<QJsonObject>{expected});
    QVERIFY(jsTrue(QStringLiteral("!document.getElementById('update-badge').hidden")));
}

void WebAppTest::updateLaterIsRemembered()
{
    const QString version = m_cloud->call("GET", QStringLiteral("/apiv1/app/release"))
                                .value("data")
                                .toObject()
                                .value("version")
                                .toString();
    signIn();
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("!!document.querySelector('.dialog [data-role=later]')")),
                             kWaitMs);
    click(QStringLiteral(".dialog [data-role=later]"));
    // The version is stored, not a mere yes or no, so the page can tell this release from another
    // one.
    QCOMPARE(js(QStringLiteral("window.localStorage.getItem('dismissedUpdateVersion')")).toString(), version);

    // The next start finds the same release: the badge shows it, no offer pops up by itself.
    loadPage();
    QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("!!document.getElementById('login-submit') || "
                                                   "!!document.getElementById('update-badge')")),
                             kWaitMs);
    // Handles both starts: one that uses the saved session and one that shows the form. The form
    // is filled in directly because signIn() would load the page again and expects a first
    // setLoginParams.
    if (jsTrue(QStringLiteral("!!document.getElementById('login-submit')"))) {
        js(QStringLiteral("document.getElementById('login-user').value='demo';"
                          "document.getElementById('login-password').value='demo1234';"
                          "document.getElementById('login-submit').click();"));
    }
    // The badge shows that the release answer has arrived. Checking for a missing dialog before
    // that would succeed simply because the page had nothing to offer yet.
    QTRY_VERIFY_WITH_TIMEOUT(
        jsTrue(QStringLiteral("(function(){var b=document.getElementById('update-badge');"
                              "return !!b && !b.hidden;})()")),
        kWaitMs);
    QVERIFY(!jsTrue(QStringLiteral("!!document.querySelector('.dialog')")));

    // Settings keeps the offer.
    click(QStringLiteral(".nav-item[data-view=settings]"));
    QTRY_VERIFY_WITH_TIMEOUT(
        jsTrue(QStringLiteral("(function(){var b=document.getElementById('settings-update-now');"
                              "return !!b && !b.hidden;})()")),
        kWaitMs);
    QVERIFY(js(QStringLiteral("document.getElementById('update-status').textContent"))
                .toString()
                .contains(version));
    click(QStringLiteral("#settings-update-now"));
    // Putting the offer off does not withdraw it; the update can still be started from the
    // settings.
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->commands(QStringLiteral("updateNewVersion")).size(), 1, kWaitMs);
}

// Opens the page in its form for a single device, with the parameters in the address. It has its
// own load and wait because loadPage() starts from the file URL.
void WebAppTest::openDevicePage()
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("deviceId"), QStringLiteral("D-0042"));
    query.addQueryItem(QStringLiteral("serviceId"), QStringLiteral("17"));
    query.addQueryItem(QStringLiteral("nodeType"), QStringLiteral("0"));
    query.addQueryItem(QStringLiteral("payMode"), QStringLiteral("month"));
    query.addQueryItem(QStringLiteral("uuid"), QStringLiteral("u-1"));
    query.addQueryItem(QStringLiteral("apiHost"), QStringLiteral("127.0.0.1"));
    // Markup in the name, so the title check below also proves that it is shown as text.
    query.addQueryItem(QStringLiteral("aliasName"), QStringLiteral("<b>Phone</b>"));
    query.addQueryItem(QStringLiteral("ttl"), QStringLiteral("0"));
    // The client opens the device page from the compiled-in copy.
    const int logs = m_bridge->count(QStringLiteral("writeLog"));
    // The parameters follow the "#", so they are part of the fragment and are read by the page's
    // script. Full encoding keeps the characters of the name from being taken as part of the
    // address.
    m_view->load(
        QUrl(QStringLiteral("qrc:/html/kavio/index.html#/deviceWin/?") + query.toString(QUrl::FullyEncoded)));
    QTRY_VERIFY_WITH_TIMEOUT(m_bridge->count(QStringLiteral("writeLog")) > logs, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        js(QStringLiteral("document.getElementById('device-title').textContent")).toString(),
        QStringLiteral("<b>Phone</b>"), kWaitMs);
}

void WebAppTest::devicePage()
{
    openDevicePage();
    // The page shows the device's screen, with its own screenshot and window buttons.
    QVERIFY(jsTrue(QStringLiteral("!!document.getElementById('device-screen') && "
                                  "!!document.querySelector('[data-action=screenshot]') && "
                                  "!!document.querySelector('[data-action=close]')")));
    // No sign-in form appears although nothing is stored in this profile, and the name has created
    // no bold element.
    QVERIFY(jsTrue(
        QStringLiteral("!document.getElementById('login-submit') && !document.querySelector('#app b')")));
    QCOMPARE(m_bridge->count(QStringLiteral("setLoginParams")), 0);
    screenshot(QStringLiteral("device-page"));
}

// Runs the rules engine on whatever the page shows at the moment, so callers bring the page into
// the wanted state first.
void WebAppTest::verifyAccessible()
{
    const QString scriptPath =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("KAVIO_AXE_SCRIPT"));
    QFile script(scriptPath);
    // With the variable unset the path is empty and opening fails, so a missing engine is an error
    // and not a passed check.
    QVERIFY2(script.open(QIODevice::ReadOnly),
             qPrintable(QStringLiteral("the accessibility rules engine is missing: ") + scriptPath));
    // The added "true" gives the evaluation a simple result instead of whatever the engine's
    // script ends with.
    js(QString::fromUtf8(script.readAll()) + QStringLiteral(";true"));
    // The WCAG 2.1 A and AA rules and axe's best practices, on the whole document as it stands.
    js(QStringLiteral(
        "window.__axeResult = null;"
        "axe.run(document, {runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa',"
        " 'best-practice']}, resultTypes: ['violations']}).then(function (r) {"
        "  window.__axeResult = JSON.stringify(r.violations.map(function (v) {"
        "    return v.id + ' (' + v.impact + '): ' + v.nodes.map(function (n) {"
        "      return n.target.join(' ') + ' - ' + n.failureSummary.replace(/\\s+/g, ' ');"
        "    }).join(' | ');"
        "  }));"
        "}, function (e) { window.__axeResult = JSON.stringify(['axe failed: ' + e]); });"
        "true"));
    QString result;
    // The engine answers later through a promise, so its result is kept in a page variable and
    // polled. Null reads as an empty text and continues the wait, while a run without violations
    // gives "[]" and ends it. An engine error is delivered as an entry and therefore fails the
    // case.
    QTRY_VERIFY_WITH_TIMEOUT(!(result = js(QStringLiteral("window.__axeResult")).toString()).isEmpty(),
                             kWaitMs);
    const QJsonArray violations = QJsonDocument::fromJson(result.toUtf8()).array();
    // Each violation is printed with its elements before the check, since the failure message
    // itself contains just their number.
    for (const QJsonValue& value : violations) {
        qWarning().noquote() << "accessibility:" << value.toString();
    }
    QVERIFY2(violations.isEmpty(), qPrintable(QStringLiteral("%1 rules violated").arg(violations.size())));
}

// "groups" and "settings" are also the page's view names and are inserted into selectors by
// accessibility(), so they cannot be renamed freely.
void WebAppTest::accessibility_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("sign-in") << QStringLiteral("sign-in");
    QTest::newRow("device list with a dialog") << QStringLiteral("devices");
    QTest::newRow("groups") << QStringLiteral("groups");
    QTest::newRow("settings") << QStringLiteral("settings");
    QTest::newRow("device page") << QStringLiteral("device");
}

void WebAppTest::accessibility()
{
    QFETCH(QString, page);
    // Gives the sign-in page and the device page a large area; neither asks for the size that
    // sign-in would request.
    m_view->resize(1220, 760);
    if (page == QLatin1String("sign-in")) {
        loadPage();
        QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("!!document.getElementById('login-submit')")),
                                 kWaitMs);
    } else if (page == QLatin1String("device")) {
        openDevicePage();
    } else {
        signIn();
        dismissDialogs();
        if (page == QLatin1String("devices")) {
            // A selection enables the save button, whose dialog is then checked together with the
            // list behind it.
            for (const char* alias : {"Farm 03", "Backup phone"}) {
                click(rowSelector(deviceByAlias(QLatin1String(alias))) +
                      QStringLiteral(" input[type=checkbox]"));
            }
            click(QStringLiteral("#save-group"));
            QTRY_VERIFY_WITH_TIMEOUT(jsTrue(QStringLiteral("!!document.querySelector('.dialog-overlay')")),
                                     kWaitMs);
        } else {
            click(QStringLiteral("[data-view=%1]").arg(page));
            // The active mark shows that the view has changed; checking earlier could examine the
            // device list instead.
            QTRY_VERIFY_WITH_TIMEOUT(
                jsTrue(QStringLiteral("!!document.querySelector('[data-view=%1].active')").arg(page)),
                kWaitMs);
        }
    }
    verifyAccessible();
}

// The constructor creates no widgets, as init() does that for each case, so the test object can
// exist before runWebTest() takes the program's arguments. Its result becomes the exit code.
int main(int argc, char* argv[])
{
    WebAppTest test;
    return webtest::runWebTest(argc, argv, &test);
}

#include "tst_webapp.moc"
