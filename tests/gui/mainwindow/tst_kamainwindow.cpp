#include "app/kamainwindow.h"
#include "net/httphelper.h"
#include "support/releasesigner.h"
#include "update/pendinginstaller.h"
#include "update/updatehistory.h"
#include "web/kajsapi.h"
#include "web/kamainwindowjsapi.h"
#include "web/kawebcontainer.h"
#include "web/kawebview.h"
#include "web/websinglecontroller.h"
#include "widgets/katitlebarbase.h"
#include "widgets/windowplacement.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include <memory>

namespace {

QRect primaryAvailable()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// screenAt() returns null for a point outside every screen; the primary screen then stands in.
QRect availableAt(const QPoint& pos)
{
    QScreen* screen = QGuiApplication::screenAt(pos);
    return (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
}

// Adds the origin of the available area, which need not be 0,0 when a panel takes up an edge. For
// 1220x820 in a 1920x1080 area at the origin this gives (350, 130).
QPoint centredFor(const QSize& size)
{
    const QRect a = primaryAvailable();
    return QPoint(a.x() + (a.width() - size.width()) / 2, a.y() + (a.height() - size.height()) / 2);
}

// Valid only while the page exists: after the close command webContainer() becomes null and this
// chain must not be used. The cast gives null if the view carries another kind of bridge.
KaMainWindowJsApi* bridgeOf(KaMainWindow& w)
{
    return qobject_cast<KaMainWindowJsApi*>(w.webContainer()->webView()->jsApi());
}

// An installer stand-in of release `version`, signed into the pending folder as the update dialog
// leaves it: a script that leaves a marker file when it runs. `tamper` changes the file after its
// release was signed. The record of installed versions starts empty.
QString writeInstaller(const QString& marker, bool tamper = false, const QByteArray& version = "1.3.0")
{
    QFile::remove(UpdateHistory::filePath());
    const QByteArray script = "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n";
    const QString path = ReleaseSigner::developmentKey().writeRelease(
        PendingInstaller::pendingDir(), QStringLiteral("Kavio_Setup_1.3.0.sh"), script, version);
    if (tamper && !path.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::Append) || file.write("touch '" + marker.toUtf8() + ".evil'\n") <= 0) {
            return QString();
        }
    }
    return path;
}

} // namespace

class TestKaMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void startsInLoginLayout();
    void signedInPlacementIsRemembered();
    void placementStaysOnScreen_data();
    void placementStaysOnScreen();
    void setWindowSizeFreesAndCentres();
    void shortcutOnlyAfterSetWindowSize_data();
    void shortcutOnlyAfterSetWindowSize();
    void maximiseTwiceSavesOnce();
    void moveWindowIsRelative();
    void logoutReturnsToLoginLayout();
    void pageCommandsDriveTheWindow();
    void pageLearnsTheMaximisedState();
    void languageReachesTheServiceHeader();
    void installNow_data();
    void installNow();
    void installAtExit_data();
    void installAtExit();
    void closeWindowDropsThePage();
    void webDevicePageSharesTheMainPageOrigin();
    void ownSlotsInTableOrder();
};

void TestKaMainWindow::init()
{
    // Every case starts without a remembered placement.
    QSettings(WindowPlacement::settingsFile(), QSettings::IniFormat).remove(QStringLiteral("windows"));
}

void TestKaMainWindow::signedInPlacementIsRemembered()
{
    const QPoint moved = primaryAvailable().topLeft() + QPoint(40, 30);
    {
        KaMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.onSetWindowSize(1200, 800);
        w.onMoveWindow(moved.x() - w.x(), moved.y() - w.y());
        QCOMPARE(w.pos(), moved);
        // Signing out and in again puts the window back where the user left it.
        w.onLogout();
        QTRY_COMPARE(w.size(), QSize(320, 508));
        w.onSetWindowSize(1200, 800);
        QCOMPARE(w.geometry(), QRect(moved, QSize(1220, 820)));
        w.onCloseWindow();
    }
    // So does the next start.
    KaMainWindow next;
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    next.onSetWindowSize(1200, 800);
    QCOMPARE(next.geometry(), QRect(moved, QSize(1220, 820)));
}

void TestKaMainWindow::placementStaysOnScreen_data()
{
    const QRect a = primaryAvailable();
    QTest::addColumn<QRect>("stored");
    QTest::newRow("off the right edge") << QRect(a.right() + 500, a.top() + 10, 1220, 820);
    QTest::newRow("half off the left") << QRect(a.left() - 600, a.top() + 10, 1220, 820);
    QTest::newRow("above the screen") << QRect(a.left() + 10, a.top() - 5000, 1220, 820);
    QTest::newRow("larger than the screen") << QRect(a.left(), a.top(), a.width() + 900, a.height() + 700);
}

// A placement stored on a screen that is gone, or one larger than the screen, is brought wholly
// onto the screen there is.
void TestKaMainWindow::placementStaysOnScreen()
{
    QFETCH(QRect, stored);
    WindowPlacement::remember(QStringLiteral("main"), stored);
    KaMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.onSetWindowSize(1200, 800);
    const QRect a = availableAt(w.geometry().center());
    QVERIFY2(a.contains(w.geometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height())));
    QCOMPARE(w.contentSize(), w.size() - QSize(20, 20));
}

void TestKaMainWindow::startsInLoginLayout()
{
    KaMainWindow w;
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(w.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!w.windowIcon().isNull());
    // The content is what the page gets; the window adds a 10 pixel shadow margin on each side, so
    // 300x488 becomes 320x508.
    QCOMPARE(w.contentSize(), QSize(300, 488));
    QCOMPARE(w.size(), QSize(320, 508));
    QVERIFY(w.isSizeLocked());
    QVERIFY(!w.isShortcutEnabled());
    QVERIFY(w.titleBar()->isHidden());
    QCOMPARE(w.titleBar()->height(), 0);

    QVERIFY(w.webContainer());
    QCOMPARE(w.webContainer()->parentWidget(), &w);
    // indexOf() is -1 for a widget that is not in the layout, so this catches a container that is
    // a child of the window but not laid out.
    QVERIFY(w.mainLayout()->indexOf(w.webContainer()) >= 0);
    QVERIFY(w.webContainer()->webView()->hasMouseTracking());
    KaMainWindowJsApi* api = bridgeOf(w);
    QVERIFY(api);
    // As a child of the view, the bridge is deleted together with it.
    QCOMPARE(api->parent(), w.webContainer()->webView());
    QCOMPARE(w.webContainer()->webView()->url(), KaMainWindow::mainPageUrl());
    QVERIFY(KaMainWindow::mainPageUrl().toString().endsWith(QLatin1String("/res/html/kavio/index.html")));
}

void TestKaMainWindow::setWindowSizeFreesAndCentres()
{
    KaMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The checks that follow do not wait, so the signal must have been handled by the time emit
    // returns.
    emit bridgeOf(w)->sigSetWindowSize(1200, 800);

    QVERIFY(!w.isSizeLocked());
    QVERIFY(w.isShortcutEnabled());
    QCOMPARE(w.minimumSize(), QSize(1000, 720));
    QCOMPARE(w.contentSize(), QSize(1200, 800));
    QCOMPARE(w.size(), QSize(1220, 820));
    // The position is polled, unlike the size, because the window system may apply a move later.
    QTRY_COMPARE(w.pos(), centredFor(QSize(1220, 820)));

    // A content size below the minimum still gives the minimum outer size.
    emit bridgeOf(w)->sigSetWindowSize(500, 400);
    // 500x400 plus the margins would be 520x420, which the minimum of 1000x720 overrides.
    QCOMPARE(w.size(), QSize(1000, 720));
}

// The shortcut is live only between the page's size request and the logout, so the rows cover the
// time before, during and after.
void TestKaMainWindow::shortcutOnlyAfterSetWindowSize_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("afterLogout");
    QTest::newRow("before setWindowSize") << false << false;
    QTest::newRow("after setWindowSize") << true << false;
    QTest::newRow("after logout") << true << true;
}

void TestKaMainWindow::shortcutOnlyAfterSetWindowSize()
{
    QFETCH(bool, loggedIn);
    QFETCH(bool, afterLogout);

    KaMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // No window manager under Xvfb: make the window the active one for its shortcuts.
    QApplication::setActiveWindow(&w);
    // Shortcuts fire only in the active window, so the key must not be sent earlier.
    QTRY_COMPARE(QApplication::activeWindow(), &w);
    if (loggedIn) {
        w.onSetWindowSize(1200, 800);
    }
    if (afterLogout) {
        w.onLogout();
    }
    const bool enabled = loggedIn && !afterLogout;
    // Both the size request and the logout centre the window. Waiting for that keeps a late move
    // from changing the geometry recorded next.
    if (loggedIn) {
        QTRY_COMPARE(w.pos(), centredFor(w.size()));
    }
    const QRect before = w.geometry();

    QTest::keyClick(&w, Qt::Key_F11);
    QCOMPARE(w.isWindowMaximized(), enabled);
    if (!enabled) {
        QCOMPARE(w.geometry(), before);
        return;
    }
    const QRect a = availableAt(before.topLeft());
    // The maximised window reaches 3 pixels beyond the available area on each side: an area of
    // 1920x1080 at the origin gives 1926x1086 at (-3, -3).
    QTRY_COMPARE(w.geometry(), a.adjusted(-3, -3, 3, 3));

    QTest::keyClick(&w, Qt::Key_F11);
    QVERIFY(!w.isWindowMaximized());
    QTRY_COMPARE(w.geometry(), before);

    // A third press shows that restoring leaves the shortcut working.
    QTest::keyClick(&w, Qt::Key_F11);
    QVERIFY(w.isWindowMaximized());
}

void TestKaMainWindow::maximiseTwiceSavesOnce()
{
    KaMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.onSetWindowSize(1200, 800);
    // Moves the window off centre, so that a restore to the saved place can be told from centring
    // it again.
    w.onMoveWindow(-40, -30);
    QTRY_COMPARE(w.pos(), centredFor(QSize(1220, 820)) - QPoint(40, 30));
    const QPoint normalPos = w.pos();

    // Restore while not maximised changes nothing.
    w.onRestoreWindow();
    QCOMPARE(w.geometry(), QRect(normalPos, QSize(1220, 820)));

    w.onMaximizeWindow();
    const QRect maximised = availableAt(normalPos).adjusted(-3, -3, 3, 3);
    QVERIFY(w.isWindowMaximized());
    // The saved rectangle mixes two measures: the position of the outer window and the size of its
    // content, 1200x800 rather than 1220x820. Code that restores from it has to add the margins
    // back.
    QCOMPARE(w.normalGeometry(), QRect(normalPos, QSize(1200, 800)));
    QTRY_COMPARE(w.geometry(), maximised);
    // Without the shadow margin, content and window are the same size.
    QCOMPARE(w.contentSize(), maximised.size());
    // The page is laid out edge to edge while maximised.
    QCOMPARE(w.shadowWidth(), 0);
    QCOMPARE(w.mainLayout()->contentsMargins(), QMargins());
    QTRY_COMPARE(w.webContainer()->geometry(), QRect(QPoint(0, 0), maximised.size()));

    // Must not save again: the current geometry is the maximised one, and storing it would leave
    // restore with no normal geometry to return to.
    w.onMaximizeWindow();
    QCOMPARE(w.normalGeometry(), QRect(normalPos, QSize(1200, 800)));
    QCOMPARE(w.geometry(), maximised);

    w.onRestoreWindow();
    QVERIFY(!w.isWindowMaximized());
    QCOMPARE(w.shadowWidth(), 10);
    QCOMPARE(w.contentSize(), QSize(1200, 800));
    // The saved content size plus 10 pixels on each side gives 1220x820 again, at the position
    // before maximising.
    QTRY_COMPARE(w.geometry(), QRect(normalPos, QSize(1220, 820)));
    QTRY_COMPARE(w.webContainer()->geometry(), QRect(10, 10, 1200, 800));
}

void TestKaMainWindow::moveWindowIsRelative()
{
    KaMainWindow w;
    w.move(200, 100);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Lets the first placement settle, since the moves below are measured from it.
    QTRY_COMPARE(w.pos(), QPoint(200, 100));
    emit bridgeOf(w)->sigMoveWindow(15, -7);
    // The arguments are offsets: 200 + 15 and 100 - 7 give (215, 93). Taken as a position, they
    // would put the window at (15, -7).
    QTRY_COMPARE(w.pos(), QPoint(215, 93));
    emit bridgeOf(w)->sigMoveWindow(-15, 7);
    QTRY_COMPARE(w.pos(), QPoint(200, 100));
    QCOMPARE(w.size(), QSize(320, 508));
}

void TestKaMainWindow::logoutReturnsToLoginLayout()
{
    KaMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.onSetWindowSize(1200, 800);
    KaWebView* view = w.webContainer()->webView();
    // Created after the window is set up and before the logout, to record the reload.
    QSignalSpy loads(view, &QWebEngineView::loadStarted);

    emit bridgeOf(w)->sigLogout();
    // The load may start inside the emit or later. wait() sees only new signals, so the count is
    // checked first, or a load that had already started would run into the timeout.
    QVERIFY(loads.count() == 1 || loads.wait(10000));
    QCOMPARE(view->url(), KaMainWindow::mainPageUrl());
    QVERIFY(w.isSizeLocked());
    QVERIFY(!w.isShortcutEnabled());
    // The minimum must shrink as well; with 1000x720 still in force the window could not become
    // 320x508.
    QCOMPARE(w.minimumSize(), QSize(300, 488));
    QCOMPARE(w.contentSize(), QSize(300, 488));
    QCOMPARE(w.size(), QSize(320, 508));
    QTRY_COMPARE(w.pos(), centredFor(QSize(320, 508)));
}

void TestKaMainWindow::pageCommandsDriveTheWindow()
{
    KaMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    KaWebView* view = w.webContainer()->webView();
    // The title tells that the page's script has run; calls into clientApi come only after that.
    // The long limit leaves room for the web engine to start.
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("ready"), 60000);

    // The JSON is placed inside a single-quoted script string, so it must not contain an
    // apostrophe. The call returns before the page has run it, which is why each effect is waited
    // for.
    auto call = [view](const QString& json) {
        view->page()->runJavaScript(QStringLiteral("clientApi.callJsApi('%1');").arg(json));
    };
    call(QStringLiteral(R"({"jsApiName": "setWindowSize", "width": 1100, "height": 760})"));
    QTRY_COMPARE_WITH_TIMEOUT(w.contentSize(), QSize(1100, 760), 20000);
    QCOMPARE(w.size(), QSize(1120, 780));

    call(QStringLiteral(R"({"jsApiName": "maximizeWindow"})"));
    QTRY_VERIFY_WITH_TIMEOUT(w.isWindowMaximized(), 20000);
    call(QStringLiteral(R"({"jsApiName": "restoreWindow"})"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.isWindowMaximized(), 20000);
    // The restored geometry must be in place before the position is read, because the move below
    // is compared with it.
    QTRY_COMPARE(w.size(), QSize(1120, 780));

    const QPoint before = w.pos();
    call(QStringLiteral(R"({"jsApiName": "moveWindow", "x": 12, "y": 9})"));
    QTRY_COMPARE_WITH_TIMEOUT(w.pos(), before + QPoint(12, 9), 20000);
}

// The page's maximise button follows the window whichever way it changed (F11 included): the client
// calls window.windowMaximized after each change and after every page load.
void TestKaMainWindow::pageLearnsTheMaximisedState()
{
    KaMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    KaWebView* view = w.webContainer()->webView();
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("ready"), 60000);
    // Turns the asynchronous script result into a return value by running the event loop until the
    // callback sets `done`. A timeout gives a null string, which matches none of the expected
    // lists.
    const auto states = [view] {
        QVariant result;
        bool done = false;
        view->page()->runJavaScript(QStringLiteral("window.maximizedStates.join(',')"),
                                    [&](const QVariant& r) {
                                        result = r;
                                        done = true;
                                    });
        return QTest::qWaitFor([&] { return done; }, 20000) ? result.toString() : QString();
    };
    // The page has been told once, after its load, that the window is not maximised.
    QTRY_COMPARE_WITH_TIMEOUT(states(), QStringLiteral("0"), 20000);

    w.onSetWindowSize(1100, 760);
    w.onMaximumShortcutActivated();
    QTRY_COMPARE_WITH_TIMEOUT(states(), QStringLiteral("0,1"), 20000);
    w.onMaximizeWindow(); // no change, no call
    // The shortcut toggles, so this press restores. Had the redundant maximise above called the
    // page, the list would read "0,1,1,0".
    w.onMaximumShortcutActivated();
    QTRY_COMPARE_WITH_TIMEOUT(states(), QStringLiteral("0,1,0"), 20000);
    // The window is already restored, so this adds no entry; only the maximise after it adds the
    // final 1.
    w.onRestoreWindow();
    w.onMaximizeWindow();
    QTRY_COMPARE_WITH_TIMEOUT(states(), QStringLiteral("0,1,0,1"), 20000);
}

void TestKaMainWindow::languageReachesTheServiceHeader()
{
    KaMainWindow w;
    // The language is static in HttpHelper and survives the window. Checking two values in turn
    // shows that the setting takes effect and is not left over from before.
    emit bridgeOf(w)->sigSetLanguage(QStringLiteral("zh_CN"));
    QCOMPARE(HttpHelper::lang(), QStringLiteral("zh_CN"));
    emit bridgeOf(w)->sigSetLanguage(QStringLiteral("en"));
    QCOMPARE(HttpHelper::lang(), QStringLiteral("en"));
}

void TestKaMainWindow::installNow_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("verified installer") << QString();
    QTest::newRow("changed since its check") << QStringLiteral("tampered");
    QTest::newRow("validly signed older version") << QStringLiteral("older");
    QTest::newRow("older than a version installed before") << QStringLiteral("replay");
}

void TestKaMainWindow::installNow()
{
    QFETCH(QString, fault);
    QVERIFY(ReleaseSigner::developmentKey().isValid());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString marker = dir.path() + QStringLiteral("/installed");
    const QString installer = writeInstaller(marker, fault == QLatin1String("tampered"),
                                             fault == QLatin1String("older") ? "0.0.1" : "1.3.0");
    QVERIFY(!installer.isEmpty());
    if (fault == QLatin1String("replay")) {
        QVERIFY(UpdateHistory::recordInstalled(QStringLiteral("1.4.0")));
    }

    KaMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.onInstallNewVersionApp(installer, false);
    QVERIFY(!w.isDelayedInstall());
    if (!fault.isEmpty()) {
        // Refused before it starts: deleted, never run, and the window stays.
        QVERIFY(w.isVisible());
        QVERIFY(!QFile::exists(installer));
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker));
        return;
    }
    QVERIFY(!w.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
    QCOMPARE(UpdateHistory::newestInstalled(), QStringLiteral("1.3.0"));
}

// The rows differ in what happens to the file between the request and the end of the window, when
// the delayed installer is due.
void TestKaMainWindow::installAtExit_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("installer present") << QString();
    QTest::newRow("installer removed") << QStringLiteral("remove");
    QTest::newRow("installer swapped after its check") << QStringLiteral("swap");
}

void TestKaMainWindow::installAtExit()
{
    QFETCH(QString, change);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString marker = dir.path() + QStringLiteral("/installed");
    const QString installer = writeInstaller(marker);
    QVERIFY(!installer.isEmpty());

    // Held on the heap so that the test can choose the moment of destruction, which is what sets
    // off the delayed install.
    auto w = std::make_unique<KaMainWindow>();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->onInstallNewVersionApp(installer, true);
    QVERIFY(w->isVisible());
    QVERIFY(w->isDelayedInstall());
    QCOMPARE(w->installerPath(), installer);
    if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(installer));
    } else if (change == QLatin1String("swap")) {
        // The replacement has the same name and would leave the same marker, so a missing marker
        // shows that it was not run.
        QVERIFY(QFile::remove(installer));
        QFile swapped(installer);
        QVERIFY(swapped.open(QIODevice::WriteOnly));
        swapped.write("#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n# another file\n");
    }
    // Lets pending events run, to show that nothing starts while the window still lives.
    QTest::qWait(0);
    QVERIFY(!QFile::exists(marker));

    w.reset();
    if (change.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
    } else {
        // In the swapped case the file must be deleted as well as not run; in the removed case it
        // was already gone.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(installer));
        QVERIFY(!QFile::exists(marker));
    }
}

void TestKaMainWindow::closeWindowDropsThePage()
{
    KaMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    emit bridgeOf(w)->sigCloseWindow();
    QVERIFY(!w.isVisible());
    // The container goes away only once the event loop has run, so this has to be polled.
    QTRY_VERIFY(!w.webContainer());
    // The page is gone; a late logout must not touch it.
    w.onLogout();
    // No size was ever requested in this test, so the window still has its login size.
    QCOMPARE(w.size(), QSize(320, 508));
}

// The web device window opens the main page's own document, so it reads the session the main page
// stored (local storage is kept per origin).
void TestKaMainWindow::webDevicePageSharesTheMainPageOrigin()
{
    KaMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    KaWebView* view = w.webContainer()->webView();
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("ready"), 60000);

    // The two raw strings join into one script. The alias holds an "&", the character that
    // separates query items, to test that it is encoded in the address.
    view->page()->runJavaScript(QStringLiteral(
        R"(clientApi.callJsApi('{"jsApiName": "openWebSingleControlWnd", "serviceId": "700001", )"
        R"("aliasName": "Phone A&B", "deviceId": "9"}');)"));
    // The bridge files device windows by service id; the entry appears only after the page's call
    // has been handled.
    QTRY_VERIFY_WITH_TIMEOUT(bridgeOf(w)->webDeviceWindow(QStringLiteral("700001")), 20000);
    // Takes ownership, so the device window is deleted when the test ends. It is declared after
    // `w` and therefore goes first.
    std::unique_ptr<WebSingleController> window(bridgeOf(w)->webDeviceWindow(QStringLiteral("700001")));
    auto* page = window->findChild<KaWebView*>();
    QVERIFY(page);
    const QUrl url = page->url();
    // Apart from the fragment the address is the same, so both pages have the same origin and see
    // the same local storage.
    QCOMPARE(url.adjusted(QUrl::RemoveFragment), KaMainWindow::mainPageUrl());
    QVERIFY2(url.fragment().startsWith(QLatin1String("/deviceWin/?")), qPrintable(url.fragment()));
    // QUrl does not treat a "?" inside the fragment as the start of a query, so the text behind
    // the prefix is parsed separately. An unencoded "&" would cut the alias down to "Phone A".
    const QUrlQuery query(url.fragment().mid(int(qstrlen("/deviceWin/?"))));
    QCOMPARE(query.queryItemValue(QStringLiteral("serviceId")), QStringLiteral("700001"));
    QCOMPARE(query.queryItemValue(QStringLiteral("aliasName"), QUrl::FullyDecoded),
             QStringLiteral("Phone A&B"));
}

// The window's own slots (beyond the base's) are those the bridge and the update dialog connect to,
// in the order of the window's slot table.
void TestKaMainWindow::ownSlotsInTableOrder()
{
    QStringList own;
    const QMetaObject& meta = KaMainWindow::staticMetaObject;
    // methodOffset() skips everything inherited. The loop would list signals of the window's own
    // as well, so adding one changes the result just as a new slot does.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        own << QString::fromLatin1(meta.method(i).methodSignature());
    }
    // Signatures are in Qt's normalised form: no spaces, and a const reference to a QString reads
    // as plain QString. The comparison covers the order too, so moving a declaration in the class
    // fails the test.
    const QStringList expected{"onSetWindowSize(int,int)",
                               "onMoveWindow(int,int)",
                               "onCloseWindow()",
                               "onMinimizeWindow()",
                               "onMaximizeWindow()",
                               "onRestoreWindow()",
                               "onLogout()",
                               "onSetLanguage(QString)",
                               "onMaximumShortcutActivated()",
                               "onUpdateNewVersion(QString,QJsonArray)",
                               "onInstallNewVersionApp(QString,bool)",
                               "checkH5Version()"};
    QCOMPARE(own, expected);
}

int main(int argc, char* argv[])
{
    // Has to be set before the application object is created; Qt WebEngine relies on shared OpenGL
    // contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Some tests close the only window; the test run goes on.
    app.setQuitOnLastWindowClosed(false);
    TestKaMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kamainwindow.moc"
