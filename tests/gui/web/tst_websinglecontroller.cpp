// The web device window in the real web engine: its window slots, releasing and reloading its page,
// the save dialog's answer and the container's download to the chosen path only.

#include "support/webtest.h"
#include "webtestsupport.h"

#include "web/kawebcontainer.h"
#include "web/kawebview.h"
#include "web/webdownload.h"
#include "web/websinglecontroller.h"
#include "web/websinglecontrollerjsapi.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>

using webtest::evalJs;
using webtest::fixtureUrl;

namespace {

// Limit in milliseconds for the polling checks. They return as soon as their condition holds, so
// the generous value costs time only when a test fails.
constexpr int kWaitMs = 30000;

} // namespace

// Each test function, and each data row, gets a new window from init() with the fixture loaded and
// the bridge ready, and cleanup() destroys it again. Geometry and download permission therefore
// don't carry over, whereas the web profile is shared by the containers.
class TestWebSingleController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void windowSlots_data();
    void windowSlots();
    void closeReleasesThePageAndReopenLoadsIt();
    void savePathAnswer_data();
    void savePathAnswer();
    void downloadGoesOnlyToTheChosenPath();

private:
    // Looked up on each call because closing or loading replaces the container and the page with
    // it. Don't keep the pointer across such a step, and don't call this while the page is
    // released.
    QWebEnginePage* page() const { return m_window->webContainer()->webView()->page(); }
    WebSingleControllerJsApi* bridge() const
    {
        // The cast gives null if the view holds a different kind of bridge object.
        return qobject_cast<WebSingleControllerJsApi*>(m_window->webContainer()->webView()->jsApi());
    }
    bool loadFixture();

    std::unique_ptr<WebSingleController> m_window;
};

bool TestWebSingleController::loadFixture()
{
    QSignalSpy loaded(m_window->webContainer()->webView(), &QWebEngineView::loadFinished);
    // When the wait times out the list may be empty, so first() is reached only after wait() has
    // succeeded. The signal's argument then tells whether the load itself worked.
    return loaded.wait(kWaitMs) && loaded.first().first().toBool();
}

void TestWebSingleController::init()
{
    m_window = std::make_unique<WebSingleController>();
    m_window->loadPage(fixtureUrl(QStringLiteral("bridge.html")).toString());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(loadFixture());
    // A finished load does not mean that the bridge has connected, and the tests call it straight
    // away.
    QTRY_VERIFY_WITH_TIMEOUT(evalJs(page(), QStringLiteral("window.bridgeReady === true")).toBool(), kWaitMs);
}

void TestWebSingleController::cleanup()
{
    m_window.reset();
}

void TestWebSingleController::windowSlots_data()
{
    // Operations: "size w h", "move dx dy", "max", "restore". Expected position relative to the
    // start ("start+dx,dy") or to the available area's corner ("area+dx,dy").
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QString>("expectedPos");
    QTest::addColumn<bool>("maximized");
    // The offsets add up: 15 + 5 = 20 and -10 + 5 = -5.
    QTest::newRow("move by offsets") << QStringList{"move 15 -10", "move 5 5"} << "start+20,-5" << false;
    QTest::newRow("maximise enlarges keeping the aspect, centred")
        << QStringList{"max"} << "maximised" << true;
    QTest::newRow("a move while maximised keeps the size")
        << QStringList{"size 800 500", "max", "move 0 0"} << "maximised" << true;
    QTest::newRow("restore without maximise does nothing") << QStringList{"restore"} << "start+0,0" << false;
    // Were the second maximise to save the geometry again, it would store the enlarged one and the
    // restore would have nothing smaller to return to.
    QTest::newRow("second maximise keeps the saved geometry")
        << QStringList{"move 30 40", "max", "max", "restore"} << "start+30,40" << false;
    // The 800 x 500 is not applied: the window is expected to keep kWidth x kHeight and only move
    // to the centre.
    QTest::newRow("requested size keeps the fixed size and centres")
        << QStringList{"size 800 500"} << "centre" << false;
}

void TestWebSingleController::windowSlots()
{
    QFETCH(QStringList, operations);
    QFETCH(QString, expectedPos);
    QFETCH(bool, maximized);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Starts a little inside the corner of the available area, so the small negative offsets stay
    // within it. The position is read back because the expected values build on where the window
    // says it is.
    m_window->move(area.topLeft() + QPoint(100, 60));
    const QPoint start = m_window->pos();
    for (const QString& operation : operations) {
        const QStringList parts = operation.split(' ');
        if (parts[0] == "size") {
            m_window->onSetWindowSize(parts[1].toInt(), parts[2].toInt());
        } else if (parts[0] == "move") {
            m_window->onMoveWindow(parts[1].toInt(), parts[2].toInt());
        } else if (parts[0] == "max") {
            m_window->onMaximizeWindow();
        } else {
            m_window->onRestoreWindow();
        }
    }
    const QSize normal(WebSingleController::kWidth, WebSingleController::kHeight);
    // Largest size of the same shape that fits the area. A normal size of 1000 x 500 in an area of
    // 1920 x 1080 would become 1920 x 960, touching the area in width only, which is why the next
    // check accepts either side.
    const QSize large = normal.scaled(area.size(), Qt::KeepAspectRatio);
    QVERIFY(large.height() == area.height() || large.width() == area.width());
    QCOMPARE(m_window->size(), maximized ? large : normal);
    QCOMPARE(m_window->isWindowMaximized(), maximized);
    QPoint expected;
    if (expectedPos == "centre" || expectedPos == "maximised") {
        // Uses the window's present size, so one formula serves both words. With an area at 0,0 of
        // 1920 x 1080 and a window of 1920 x 960 it gives 0,60.
        expected = QPoint(area.x() + (area.width() - m_window->width()) / 2,
                          area.y() + (area.height() - m_window->height()) / 2);
    } else {
        // "start+20,-5" is cut after the plus sign into 20 and -5; with a start at 100,60 the
        // window is expected at 120,55.
        const QStringList xy = expectedPos.mid(expectedPos.indexOf('+') + 1).split(',');
        const QPoint base = expectedPos.startsWith("area") ? area.topLeft() : start;
        expected = base + QPoint(xy[0].toInt(), xy[1].toInt());
    }
    // Polled because a window system may apply a move only after the call has returned.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->pos(), expected, kWaitMs);
}

void TestWebSingleController::closeReleasesThePageAndReopenLoadsIt()
{
    // QPointer turns null when the container is deleted, which makes the release visible without
    // touching a dead object.
    QPointer<KaWebContainer> first = m_window->webContainer();
    // The page closes the window through the bridge.
    evalJs(page(), QStringLiteral("callBridge({jsApiName: 'closeWindow'})"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), kWaitMs);
    QVERIFY(m_window->isPageReleased());
    // The request to close came from a page inside this very container, so the deletion is awaited
    // and not expected at once.
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), kWaitMs);

    // No URL is passed: the window has to remember the last one, which the URL check below
    // confirms.
    m_window->showPage();
    m_window->show();
    QVERIFY(m_window->webContainer());
    QVERIFY(!m_window->isPageReleased());
    QTRY_VERIFY_WITH_TIMEOUT(evalJs(page(), QStringLiteral("window.bridgeReady === true")).toBool(), kWaitMs);
    QCOMPARE(page()->url(), fixtureUrl(QStringLiteral("bridge.html")));
    // Showing a window whose page is still there loads nothing again.
    QPointer<KaWebContainer> second = m_window->webContainer();
    m_window->showPage();
    // The same pointer as before means that the page, with whatever state it holds, was kept.
    QCOMPARE(m_window->webContainer(), second.data());
    // Loading another page replaces the container instead of adding a second one.
    m_window->loadPage(fixtureUrl(QStringLiteral("bridge.html")).toString());
    QTRY_VERIFY_WITH_TIMEOUT(second.isNull(), kWaitMs);
    // Counts the window's children, so an old container that was hidden instead of deleted would
    // show up here.
    QCOMPARE(m_window->findChildren<KaWebContainer*>().size(), 1);
}

void TestWebSingleController::savePathAnswer_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("cancelled") << false;
    QTest::newRow("chosen") << true;
}

void TestWebSingleController::savePathAnswer()
{
    QFETCH(bool, choose);
    QTemporaryDir dir;
    const QString path = choose ? dir.filePath(QStringLiteral("shot.png")) : QString();
    // Arranged before the call that opens the dialog, so an answer is ready even if the dialog
    // runs its own event loop inside that call. An empty path stands for cancelling.
    webtest::answerFileDialog(path);
    bridge()->getSavePath(Context(QJsonObject{{QStringLiteral("callback"), QStringLiteral("record")}}));
    // The answer comes back through the page's callback, so it arrives some time after the call.
    QTRY_COMPARE_WITH_TIMEOUT(evalJs(page(), QStringLiteral("window.results.length")).toInt(), 1, kWaitMs);
    const QVariantMap answer = evalJs(page(), QStringLiteral("window.results[0]")).toMap();
    QCOMPARE(answer.value(QStringLiteral("savePath")).toString(), path);
    QCOMPARE(answer.size(), 1);
    // Answering the page also sets what the container may download: the chosen path, or nothing
    // after a cancel.
    QCOMPARE(m_window->webContainer()->allowedDownloadPath(), path);
}

void TestWebSingleController::downloadGoesOnlyToTheChosenPath()
{
    QTemporaryDir dir;
    // Builds a file from the text in %1 inside the page, so no server is needed. The link suggests
    // "page-name.txt", a name that must not decide where the download goes.
    const QString script = QStringLiteral(
        "(function(){var a=document.createElement('a');a.href=URL.createObjectURL(new Blob(['%1']));"
        "a.download='page-name.txt';document.body.appendChild(a);a.click();return true;})()");
    // The state each download is left in by the container (whose handler runs first).
    QList<WebDownload::DownloadState> states;
    connect(KaWebContainer::sharedProfile(), &QWebEngineProfile::downloadRequested, this,
            [&states](WebDownload* item) { states.append(item->state()); });

    // Nothing chosen: the download is refused.
    QVERIFY(evalJs(page(), script.arg(QStringLiteral("refused"))).toBool());
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 1, kWaitMs);
    QCOMPARE(states.at(0), WebDownload::DownloadCancelled);

    // Chosen: saved at that path under its name, and only once.
    const QString path = dir.filePath(QStringLiteral("chosen.png"));
    m_window->webContainer()->allowDownloadTo(path);
    QVERIFY(evalJs(page(), script.arg(QStringLiteral("saved"))).toBool());
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 2, kWaitMs);
    // The state is noted while the request is being handled, so an accepted download shows as in
    // progress here, not as completed.
    QCOMPARE(states.at(1), WebDownload::DownloadInProgress);
    const auto contents = [&path] {
        // Opened anew on each poll, since the file appears and fills while the test waits; a
        // missing file counts as empty content.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(contents(), QByteArray("saved"), kWaitMs);
    // The permission is used up by one download, so a further one would need a new choice.
    QVERIFY(m_window->webContainer()->allowedDownloadPath().isEmpty());
    // The full listing shows that nothing was written beside the chosen file, neither under the
    // page's own name nor by the refused attempt.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"chosen.png"});
}

int main(int argc, char** argv)
{
    TestWebSingleController test;
    return webtest::runWebTest(argc, argv, &test);
}

#include "tst_websinglecontroller.moc"
