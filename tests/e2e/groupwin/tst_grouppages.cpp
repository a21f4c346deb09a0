#include "support/apiclient.h"
#include "support/cloudsignin.h"
#include "support/devcloudprocess.h"
#include "support/devdevice.h"
#include "support/logcapture.h"

#include "group/groupcontroller.h"
#include "group/maincontroller.h"
#include "group/subcontroller.h"
#include "group/subcontrolpage.h"
#include "net/httphelper.h"
#include "session/streamcontroller.h"
#include "session/videoview.h"

#include <QApplication>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr int kWaitMs = 60000;
constexpr int kMembers = 60; // the master and 59 tiles: a page of 49 and one of 10
// The demo devices beyond the first dozen are long-running group phones, none expiring in a run.
constexpr int kDemoDevices = 12 + kMembers;

} // namespace

// A group of 60 on the real cloud, shown by the real group window: tiles on the page not shown or
// scrolled out of view ask their devices for no pictures and come back with their page; a member
// whose phone restarts shows it while the others keep mirroring the master.
class GroupPagesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hiddenTilesReceiveNoFramesUntilTheirPageIsShown();
    void restartedMemberShowsItsStateWhileOthersMirror();

private:
    DevDevice* device(const SubController* tile) { return m_devices.value(tile->serviceId()).get(); }
    qint64 framesSent(const SubController* tile)
    {
        return qint64(device(tile)->stats().value(QStringLiteral("framesSent")).toDouble());
    }
    // The tiles that are not paused, by index.
    QList<int> streamingTiles();
    // Every one of tiles is connected and has shown a picture newer than seen[i].
    bool showNewPictures(const QList<int>& tiles, const QVector<quint64>& seen);
    // None of the tiles' phones is sending pictures.
    bool devicesStopped(const QList<int>& tiles);
    QVector<quint64> publishedFrames();
    // A drag across the master's view: every member's phone screen changes.
    void dragOnMaster();

    DevCloudProcess m_cloud;
    std::unique_ptr<LogCapture> m_log;
    QMap<QString, std::shared_ptr<DevDevice>> m_devices;
    QPointer<GroupController> m_window;
};

void GroupPagesTest::initTestCase()
{
    m_log = std::make_unique<LogCapture>();
    const cloudsignin::Session login =
        cloudsignin::start(m_cloud, cloudsignin::Client::SignedIn, QString(),
                           {QStringLiteral("--demo-devices"), QString::number(kDemoDevices)});
    QVERIFY2(login.ok(), qPrintable(login.error));
    const QMap<QString, QString> padCodes = DevDevice::padCodes(m_cloud.baseUrl());
    ApiClient api(m_cloud.baseUrl());
    QVERIFY(!api.login(QStringLiteral("demo"), QStringLiteral("demo1234")).isEmpty());
    QStringList rented;
    for (const QJsonValue& value : api.get(QStringLiteral("/apiv1/device/deviceList")).data().toArray()) {
        rented.push_back(value.toObject().value(QStringLiteral("service_id")).toString());
    }
    QCOMPARE(rented.size(), kDemoDevices);
    std::sort(rented.begin(), rented.end());
    QMap<QString, StreamingData> records;
    const QStringList ids = rented.mid(kDemoDevices - kMembers);
    for (const QString& id : ids) {
        m_devices.insert(id, std::make_shared<DevDevice>(m_cloud.baseUrl(), padCodes.value(id)));
        StreamingData record;
        record.serviceId = id;
        record.aliasName = QStringLiteral("Phone %1").arg(id);
        record.expireTime = QDateTime::currentDateTime().addDays(30);
        records.insert(id, record);
    }
    m_window = new GroupController;
    m_window->resize(1400, 900);
    m_window->applyDevices(records);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->subControlPage()->tileCount(), kMembers - 1, kWaitMs);
}

void GroupPagesTest::cleanupTestCase()
{
    delete m_window;
    m_log.reset();
}

QVector<quint64> GroupPagesTest::publishedFrames()
{
    SubControlPage* page = m_window->subControlPage();
    QVector<quint64> frames;
    for (int i = 0; i < page->tileCount(); ++i) {
        frames.push_back(page->controllerAt(i)->videoView()->framesPublished());
    }
    return frames;
}

QList<int> GroupPagesTest::streamingTiles()
{
    SubControlPage* page = m_window->subControlPage();
    QList<int> tiles;
    for (int i = 0; i < page->tileCount(); ++i) {
        if (!page->controllerAt(i)->paused()) {
            tiles.push_back(i);
        }
    }
    return tiles;
}

bool GroupPagesTest::showNewPictures(const QList<int>& tiles, const QVector<quint64>& seen)
{
    SubControlPage* page = m_window->subControlPage();
    for (int i : tiles) {
        SubController* tile = page->controllerAt(i);
        if (tile->status() != SubController::Status::Connected ||
            tile->videoView()->framesPublished() <= seen.value(i)) {
            return false;
        }
    }
    return true;
}

bool GroupPagesTest::devicesStopped(const QList<int>& tiles)
{
    SubControlPage* page = m_window->subControlPage();
    for (int i : tiles) {
        if (device(page->controllerAt(i))->stats().value(QStringLiteral("streaming")).toBool()) {
            return false;
        }
    }
    return true;
}

void GroupPagesTest::dragOnMaster()
{
    VideoView* view = m_window->mainController()->videoView();
    const QPoint from(view->width() / 4, view->height() / 2);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step) {
        const QPoint p(from.x() + step * view->width() / 20, from.y());
        QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::qWait(30);
    }
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from);
}

void GroupPagesTest::hiddenTilesReceiveNoFramesUntilTheirPageIsShown()
{
    SubControlPage* page = m_window->subControlPage();
    auto* scroll = page->findChild<QScrollArea*>();
    QVERIFY(scroll);
    const int firstPage = SubControlPage::kTilesPerPage;
    const int tiles = page->tileCount();
    // The tiles in the first page's view stream; those scrolled out of it and those of the second
    // page are paused.
    QTRY_VERIFY_WITH_TIMEOUT(streamingTiles().size() >= SubControlPage::kColumns &&
                                 showNewPictures(streamingTiles(), QVector<quint64>(tiles, 0)),
                             kWaitMs);
    const QList<int> inView = streamingTiles();
    QVERIFY(inView.size() < firstPage);
    for (int i = 0; i < inView.size(); ++i) {
        QCOMPARE(inView.at(i), i);
    }
    QList<int> paused;
    for (int i = inView.size(); i < tiles; ++i) {
        paused.push_back(i);
    }
    QTRY_VERIFY_WITH_TIMEOUT(devicesStopped(paused), kWaitMs);

    // A drag changes every phone's screen: the tiles in view show it, the paused ones' phones send
    // nothing.
    QVector<qint64> pausedSent;
    for (int i : paused) {
        pausedSent.push_back(framesSent(page->controllerAt(i)));
    }
    const QVector<quint64> before = publishedFrames();
    dragOnMaster();
    QTRY_VERIFY_WITH_TIMEOUT(showNewPictures(inView, before), kWaitMs);
    for (int k = 0; k < paused.size(); ++k) {
        QCOMPARE(framesSent(page->controllerAt(paused.at(k))), pausedSent.at(k));
    }

    // Scrolled to the end of the page, its last tiles come back and the first ones pause.
    const QVector<quint64> scrolled = publishedFrames();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QTRY_VERIFY_WITH_TIMEOUT(!page->controllerAt(firstPage - 1)->paused(), kWaitMs);
    QVERIFY(page->controllerAt(0)->paused());
    QTRY_VERIFY_WITH_TIMEOUT(showNewPictures(streamingTiles(), scrolled), kWaitMs);

    // The second page: the tiles in its view resume with a picture at their tile size.
    const QVector<quint64> shown = publishedFrames();
    page->onNextPageBtnClicked();
    QTRY_VERIFY_WITH_TIMEOUT(!streamingTiles().isEmpty() && streamingTiles().first() >= firstPage, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(showNewPictures(streamingTiles(), shown), kWaitMs);
    QCOMPARE(page->controllerAt(firstPage)->streamController()->videoSize(), QSize(144, 218));
    QTRY_VERIFY_WITH_TIMEOUT(devicesStopped({0, firstPage - 1}), kWaitMs);

    // And back: the first page's pictures return.
    const QVector<quint64> second = publishedFrames();
    page->onPrePageBtnClicked();
    QTRY_VERIFY_WITH_TIMEOUT(!streamingTiles().isEmpty() && streamingTiles().first() < firstPage, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(showNewPictures(streamingTiles(), second), kWaitMs);
}

void GroupPagesTest::restartedMemberShowsItsStateWhileOthersMirror()
{
    SubControlPage* page = m_window->subControlPage();
    QVERIFY(streamingTiles().size() >= 2);
    SubController* restarted = page->controllerAt(streamingTiles().first());
    QTRY_COMPARE_WITH_TIMEOUT(restarted->status(), SubController::Status::Connected, kWaitMs);
    const QJsonObject reply =
        m_cloud.call("POST", QStringLiteral("/apiv1/device/actionDevice"),
                     QJsonObject{{QStringLiteral("action_type"), QStringLiteral("reboot")},
                                 {QStringLiteral("service_id"), restarted->serviceId()}},
                     HttpHelper::accessToken(), HttpHelper::loginId());
    QCOMPARE(reply.value(QStringLiteral("code")).toInt(), 200);
    // The tile says its phone went away (reconnecting, then connecting while the phone starts).
    QTRY_VERIFY_WITH_TIMEOUT(restarted->status() != SubController::Status::Connected, kWaitMs);

    // Meanwhile the rest of the page mirrors the master and shows the new screens.
    for (const auto& d : qAsConst(m_devices)) {
        d->clearEvents();
    }
    const QVector<quint64> before = publishedFrames();
    dragOnMaster();
    for (int i : streamingTiles()) {
        SubController* tile = page->controllerAt(i);
        if (tile == restarted) {
            continue;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!device(tile)->events().isEmpty(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(tile->videoView()->framesPublished() > before.value(i), kWaitMs);
        QCOMPARE(tile->status(), SubController::Status::Connected);
    }
    // The phone is back after its restart, and so is its tile.
    QTRY_COMPARE_WITH_TIMEOUT(restarted->status(), SubController::Status::Connected, kWaitMs);
}

QTEST_MAIN(GroupPagesTest)
#include "tst_grouppages.moc"
