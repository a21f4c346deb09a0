/*
 * Runs a GroupController against a local HTTP server with scripted replies, then checks the
 * requests it sent and the master, tiles, toasts and dialogs that resulted. init() starts the
 * server and puts its address in the environment before a test creates a window. The window tests
 * return from opening a group before the reply has been handled, so they poll for a visible result
 * and check the rest afterwards. Dialog answers are armed before the call that raises the
 * question. Apply, unbind and reboot requests share one path, so their counts add up over a test.
 */
#include "dialoganswer.h"
#include "support/logcapture.h"
#include "support/testhttpserver.h"

#include "group/groupcontroller.h"
#include "group/maincontroller.h"
#include "group/removedevicedialog.h"
#include "group/subcontroller.h"
#include "group/subcontrolpage.h"
#include "widgets/kamasktipsdialog.h"
#include "widgets/katitlebarbase.h"
#include "widgets/katoast.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Both paths include the "/api" prefix that init() puts into the base URL, because requestsTo()
// compares the whole path.
const QByteArray kBatchPath = "/api/apiv1/device/batchActionDevice";
const QByteArray kGroupPath = "/api/apiv1/device/actionCcGroup";

// A member as it is known before the service replies: no pad code, session or control address.
// Whatever a test later finds in those fields must have come from the reply.
StreamingData member(const QString& id)
{
    StreamingData data;
    data.serviceId = id;
    data.aliasName = QStringLiteral("Phone ") + id;
    data.payMode = QStringLiteral("day");
    return data;
}

// The map is keyed by service id, so the order of the ids passed in is lost and iteration runs in
// ascending order: b2, a1, c3 comes out as a1, b2, c3.
QMap<QString, StreamingData> members(const QStringList& ids)
{
    QMap<QString, StreamingData> map;
    for (const QString& id : ids) {
        map.insert(id, member(id));
    }
    return map;
}

// One device's part of the reply. The control address sits two arrays deep, and the session id is
// derived from the pad code ("PA" gives "s-PA") so that a test can work out the expected value.
// The port is an int, which lets a row send a number that does not fit in 16 bits.
QJsonObject entry(const QString& pad, int port)
{
    return QJsonObject{
        {QStringLiteral("instanceCode"), pad},
        {QStringLiteral("userId"), 7},
        {QStringLiteral("sessionId"), QStringLiteral("s-") + pad},
        {QStringLiteral("controlList"),
         QJsonArray{
             QJsonObject{{QStringLiteral("controlInfoList"),
                          QJsonArray{QJsonObject{{QStringLiteral("controlIp"), QStringLiteral("127.0.0.1")},
                                                 {QStringLiteral("controlPort"), port}}}}}}}};
}

// The service's own result code travels inside the body, apart from the HTTP status, so a reply
// can be HTTP 200 and still be a refusal.
QByteArray envelope(int code, const QJsonValue& data, const QString& msg = QString())
{
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), code},
                                     {QStringLiteral("msg"), msg},
                                     {QStringLiteral("data"), data}})
        .toJson();
}

// A body that is not a JSON object becomes an empty object, so a later value() lookup gives an
// undefined value and the comparison fails without a crash.
QJsonObject body(const TestHttpServer::Request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

class TestGroupController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void replyTable_data();
    void replyTable();
    void idOrderDecidesMasterAndTiles();
    void failedApplyOffersRetry_data();
    void failedApplyOffersRetry();
    void emptyGroupSendsTheRequestAndBuildsNothing();
    void saveGroup();
    void expiryNoticesForStrangersDoNothing();
    void expiredTileIsRemovedWithToast();
    void expiredMasterIsReassigned();
    void removeAndRebootAll();

private:
    // Returns as soon as the window is shown, before the reply is handled. Callers have to wait
    // for a result of the reply before they check the master or the tiles.
    GroupController* openGroup(const QStringList& ids, const QJsonObject& data);
    QList<TestHttpServer::Request> requestsTo(const QByteArray& path) const;

    std::unique_ptr<TestHttpServer> m_server;
    // Turns null by itself when the window is destroyed, so cleanup() can delete it whether or not
    // a test created one.
    QPointer<GroupController> m_window;
};

void TestGroupController::init()
{
    // A new server for each test starts with no recorded requests, so the tests can compare
    // against absolute counts.
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->listen());
    qputenv("KAVIO_API_BASE_URL", m_server->url(QStringLiteral("/api")).toUtf8());
}

void TestGroupController::cleanup()
{
    // The window goes before the server, so the server outlives the object that sends requests to
    // it.
    delete m_window;
    m_server.reset();
}

QList<TestHttpServer::Request> TestGroupController::requestsTo(const QByteArray& path) const
{
    QList<TestHttpServer::Request> found;
    for (const TestHttpServer::Request& request : m_server->requests()) {
        if (request.path == path) {
            found.append(request);
        }
    }
    return found;
}

GroupController* TestGroupController::openGroup(const QStringList& ids, const QJsonObject& data)
{
    // The route is set before the window can send anything. It stays in place afterwards, so later
    // unbind and reboot requests on this path get the same reply.
    m_server->setRoute(kBatchPath, {200, envelope(200, data)});
    m_window = new GroupController;
    m_window->applyDevices(members(ids));
    m_window->show();
    return m_window;
}

void TestGroupController::replyTable_data()
{
    QTest::addColumn<QJsonObject>("o");
    QTest::addColumn<QString>("pad");
    QTest::addColumn<int>("userId");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::newRow("complete") << entry("PAD1", 9500) << "PAD1" << 7 << "127.0.0.1" << 9500;
    // 70000 does not fit in 16 bits; the low 16 bits are 70000 - 65536 = 4464, and that is the
    // port the record must hold.
    QTest::newRow("port kept in 16 bits")
        << entry("PAD1", 70000) << "PAD1" << 7 << "127.0.0.1" << (70000 & 0xFFFF);
    // Without the control list the pad code, user and session are still taken over; the address
    // alone stays empty with port 0.
    QJsonObject noControls = entry("PAD2", 9500);
    noControls.remove(QStringLiteral("controlList"));
    QTest::newRow("no control list") << noControls << "PAD2" << 7 << "" << 0;
    // An empty object stands for a member the reply does not mention: replyTable() then leaves the
    // id out of the data altogether.
    QTest::newRow("missing member") << QJsonObject() << "" << 0 << "" << 0;
    // A number where a string belongs, or a string where a number belongs, reads as the empty
    // default and is not converted: 5 gives "" and "x" gives 0.
    QTest::newRow("wrong types") << QJsonObject{{QStringLiteral("instanceCode"), 5},
                                                {QStringLiteral("userId"), "x"}}
                                 << "" << 0 << "" << 0;
}

void TestGroupController::replyTable()
{
    QFETCH(QJsonObject, o);
    QFETCH(QString, pad);
    QFETCH(int, userId);
    QFETCH(QString, ip);
    QFETCH(int, port);
    QJsonObject data;
    if (!o.isEmpty()) {
        data.insert(QStringLiteral("100001"), o);
    }
    // Called without a window, since the conversion depends just on the ids, the known members and
    // the reply data. A record must come back for the requested id even when the reply has none.
    const QList<StreamingData> records = GroupController::recordsFromReply(
        {QStringLiteral("100001")}, members({QStringLiteral("100001")}), data);
    QCOMPARE(records.size(), 1);
    const StreamingData& r = records.first();
    // The id and alias come from the known member; entry() carries neither, so the merge must not
    // lose them.
    QCOMPARE(r.serviceId, QStringLiteral("100001"));
    QCOMPARE(r.aliasName, QStringLiteral("Phone 100001"));
    QCOMPARE(r.padCode, pad);
    QCOMPARE(r.userId, userId);
    QCOMPARE(r.controlIp, ip);
    QCOMPARE(int(r.controlPort), port);
    // Repeats the rule of entry(): a record with a pad code has "s-" plus that code as its
    // session, and the rows without a pad code have no session either.
    QCOMPARE(r.sessionId, pad.isEmpty() ? QString() : QStringLiteral("s-") + pad);
}

// b2, a1, c3: the request lists a1, b2, c3; a1 is the master, b2 and c3 the tiles in that order.
// c3 is missing from the reply: its tile says so and starts no stream.
void TestGroupController::idOrderDecidesMasterAndTiles()
{
    const QJsonObject data{{QStringLiteral("a1"), entry("PA", 9)}, {QStringLiteral("b2"), entry("PB", 9)}};
    GroupController* window =
        openGroup({QStringLiteral("b2"), QStringLiteral("a1"), QStringLiteral("c3")}, data);
    // The master gets its id once the reply has been handled, so the checks below wait for this.
    QTRY_COMPARE_WITH_TIMEOUT(window->mainController()->serviceId(), QStringLiteral("a1"), 10000);

    const QList<TestHttpServer::Request> applies = requestsTo(kBatchPath);
    QCOMPARE(applies.size(), 1);
    QCOMPARE(body(applies.first()).value(QStringLiteral("action_type")).toString(),
             QStringLiteral("device_apply"));
    QCOMPARE(body(applies.first()).value(QStringLiteral("service_ids")).toArray(),
             (QJsonArray{QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3")}));
    QCOMPARE(window->serviceIds(),
             (QStringList{QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3")}));

    QCOMPARE(window->mainController()->streamingData().padCode, QStringLiteral("PA"));
    SubControlPage* page = window->subControlPage();
    QCOMPARE(page->tileCount(), 2);
    QCOMPARE(page->controllerAt(0)->serviceId(), QStringLiteral("b2"));
    // b2 has a control address, so a connection attempt may be at any stage here. The check
    // therefore rules out Unavailable and does not expect one exact status.
    QVERIFY(page->controllerAt(0)->status() != SubController::Status::Unavailable);
    QCOMPARE(page->controllerAt(1)->serviceId(), QStringLiteral("c3"));
    QCOMPARE(page->controllerAt(1)->status(), SubController::Status::Unavailable);
    QVERIFY(page->controllerAt(1)->streamingData().controlIp.isEmpty());
    QVERIFY(!window->retryPanel()->isVisible());
}

void TestGroupController::failedApplyOffersRetry_data()
{
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<int>("code");
    // The two rows fail at different levels: the first is a good HTTP reply with an error code in
    // its body, the second an HTTP error status.
    QTest::newRow("refused by the service") << 200 << 1101;
    QTest::newRow("network failure") << 500 << 0;
}

void TestGroupController::failedApplyOffersRetry()
{
    QFETCH(int, httpStatus);
    QFETCH(int, code);
    // The route is set by hand because openGroup() always scripts a successful reply.
    m_server->setRoute(kBatchPath,
                       {httpStatus, envelope(code, QJsonValue(), QStringLiteral("Device not found"))});
    m_window = new GroupController;
    m_window->applyDevices(members({QStringLiteral("a1"), QStringLiteral("b2")}));
    m_window->show();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->retryPanel()->isVisible(), 10000);
    QCOMPARE(m_window->findChildren<KaToast*>().size(), 1);
    QVERIFY(m_window->mainController()->serviceId().isEmpty());
    QCOMPARE(m_window->subControlPage()->tileCount(), 0);

    // The good reply must be in place before the click, which sends the apply request a second
    // time.
    m_server->setRoute(kBatchPath, {200, envelope(200, QJsonObject{{QStringLiteral("a1"), entry("PA", 9)},
                                                                   {QStringLiteral("b2"), entry("PB", 9)}})});
    m_window->retryPanel()->findChild<QPushButton*>(QStringLiteral("retryButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->mainController()->serviceId(), QStringLiteral("a1"), 10000);
    QCOMPARE(m_window->subControlPage()->tileCount(), 1);
    QVERIFY(!m_window->retryPanel()->isVisible());
    // One failed request plus one from the button: the window did not repeat the request on its
    // own in between.
    QCOMPARE(requestsTo(kBatchPath).size(), 2);
}

void TestGroupController::emptyGroupSendsTheRequestAndBuildsNothing()
{
    // Starts before the window opens, so that the log line written when the reply is handled is
    // captured. Seeing the request at the server would not be enough, as the reply is still on its
    // way then.
    LogCapture log;
    GroupController* window = openGroup({}, QJsonObject());
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kBatchPath).size(), 1, 10000);
    QCOMPARE(body(requestsTo(kBatchPath).first()).value(QStringLiteral("service_ids")).toArray(),
             QJsonArray());
    // Once the reply was handled (its log line), nothing more is built.
    QTRY_VERIFY_WITH_TIMEOUT(
        log.contains(QStringLiteral("batchActionDevice devcie_apply request success! {")), 10000);
    QVERIFY(window->mainController()->serviceId().isEmpty());
    QCOMPARE(window->subControlPage()->tileCount(), 0);
}

void TestGroupController::saveGroup()
{
    // b2 is left out of the reply but stays a member, so the saved group further down must still
    // list both ids.
    GroupController* window = openGroup({QStringLiteral("a1"), QStringLiteral("b2")},
                                        QJsonObject{{QStringLiteral("a1"), entry("PA", 9)}});
    QSignalSpy updated(window, &GroupController::updateGroup);
    // HTTP 200 with code 1001 is a refusal. It must show a toast, leave the group name empty and
    // emit no updateGroup.
    m_server->setRoute(kGroupPath, {200, envelope(1001, QJsonValue(), QStringLiteral("Name too long"))});
    window->onSaveGroup(QStringLiteral("Refused"));
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kGroupPath).size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(window->findChildren<KaToast*>().size(), 1, 10000);
    QCOMPARE(window->groupName(), QString());
    QCOMPARE(updated.count(), 0);

    m_server->setRoute(kGroupPath, {200, envelope(200, QJsonObject())});
    window->onSaveGroup(QStringLiteral("Farm"));
    QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, 10000);
    QCOMPARE(window->groupName(), QStringLiteral("Farm"));
    // The refused save was recorded on the same path, so the last request is the one that carries
    // "Farm".
    const QJsonObject sent = body(requestsTo(kGroupPath).last());
    QCOMPARE(sent.value(QStringLiteral("action_type")).toString(), QStringLiteral("create"));
    QCOMPARE(sent.value(QStringLiteral("cc_group_name")).toString(), QStringLiteral("Farm"));
    QCOMPARE(sent.value(QStringLiteral("service_ids")).toArray(),
             (QJsonArray{QStringLiteral("a1"), QStringLiteral("b2")}));
}

void TestGroupController::expiryNoticesForStrangersDoNothing()
{
    GroupController* window = openGroup({QStringLiteral("a1"), QStringLiteral("b2")},
                                        QJsonObject{{QStringLiteral("a1"), entry("PA", 9)}});
    // Waits until the group is built; otherwise the checks that nothing changed would run against
    // a window that has no tiles yet.
    QTRY_COMPARE_WITH_TIMEOUT(window->subControlPage()->tileCount(), 1, 10000);
    window->showExpiryNotice(QStringLiteral("zz"), QStringLiteral("D9"), QStringLiteral("5"));
    window->onDeviceExpired(QStringLiteral("zz"), QStringLiteral("D9"));
    QVERIFY(window->findChildren<KaMaskTipsDialog*>().isEmpty());
    QCOMPARE(window->serviceIds().size(), 2);
    QCOMPARE(window->subControlPage()->tileCount(), 1);
    QCOMPARE(window->findChildren<KaToast*>().size(), 0);

    // A member's will-expire notice asks; its answer changes nothing.
    answerNextDialog<KaMaskTipsDialog>(true);
    window->showExpiryNotice(QStringLiteral("b2"), QStringLiteral("D2"), QStringLiteral("5"));
    QCOMPARE(window->serviceIds().size(), 2);
}

void TestGroupController::expiredTileIsRemovedWithToast()
{
    GroupController* window = openGroup({QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3")},
                                        QJsonObject{{QStringLiteral("a1"), entry("PA", 9)}});
    QTRY_COMPARE_WITH_TIMEOUT(window->subControlPage()->tileCount(), 2, 10000);
    // The tile and the id must be gone as soon as this call returns; the unbind request is awaited
    // separately further down.
    window->onDeviceExpired(QStringLiteral("b2"), QStringLiteral("D2"));
    QCOMPARE(window->subControlPage()->tileCount(), 1);
    QCOMPARE(window->serviceIds(), (QStringList{QStringLiteral("a1"), QStringLiteral("c3")}));
    const QList<KaToast*> toasts = window->findChildren<KaToast*>();
    QCOMPARE(toasts.size(), 1);
    // The toast names the device by the second argument, D2, and not by its service id b2.
    QCOMPARE(toasts.first()->findChild<QLabel*>()->text(), QStringLiteral("Expired device (D2) removed"));
    // The first request on this path was the device_apply that opened the group, so the unbind is
    // the second.
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kBatchPath).size(), 2, 10000);
    const QJsonObject unbind = body(requestsTo(kBatchPath).last());
    QCOMPARE(unbind.value(QStringLiteral("action_type")).toString(), QStringLiteral("device_unbind"));
    QCOMPARE(unbind.value(QStringLiteral("service_ids")).toArray(), QJsonArray{QStringLiteral("b2")});
}

void TestGroupController::expiredMasterIsReassigned()
{
    // b2 gets an entry of its own here, so that its pad code PB can be recognised once it has
    // become the master.
    GroupController* window = openGroup(
        {QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3")},
        QJsonObject{{QStringLiteral("a1"), entry("PA", 9)}, {QStringLiteral("b2"), entry("PB", 9)}});
    QTRY_COMPARE_WITH_TIMEOUT(window->subControlPage()->tileCount(), 2, 10000);
    // Declining leaves the expired master in place with all three members. The answer is armed
    // first because the result is checked as soon as onDeviceExpired() returns.
    answerNextDialog<KaMaskTipsDialog>(false);
    window->onDeviceExpired(QStringLiteral("a1"), QStringLiteral("D1"));
    QCOMPARE(window->mainController()->serviceId(), QStringLiteral("a1"));
    QCOMPARE(window->serviceIds().size(), 3);

    // Confirming moves the next member up: b2 leaves the tiles and becomes the master with its own
    // connection values, c3 is the one tile left, and a1 is no longer a member.
    answerNextDialog<KaMaskTipsDialog>(true);
    window->onDeviceExpired(QStringLiteral("a1"), QStringLiteral("D1"));
    QCOMPARE(window->mainController()->serviceId(), QStringLiteral("b2"));
    QCOMPARE(window->mainController()->streamingData().padCode, QStringLiteral("PB"));
    QCOMPARE(window->subControlPage()->tileCount(), 1);
    QCOMPARE(window->subControlPage()->controllerAt(0)->serviceId(), QStringLiteral("c3"));
    QCOMPARE(window->serviceIds(), (QStringList{QStringLiteral("b2"), QStringLiteral("c3")}));
}

void TestGroupController::removeAndRebootAll()
{
    GroupController* window = openGroup({QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3")},
                                        QJsonObject{{QStringLiteral("a1"), entry("PA", 9)}});
    QTRY_COMPARE_WITH_TIMEOUT(window->subControlPage()->tileCount(), 2, 10000);
    // The restart signal of the master stands for the whole group: the reboot request must carry
    // all three ids, not just a1.
    emit window->mainController()->restartBtnClicked();
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kBatchPath).size(), 2, 10000);
    const QJsonObject reboot = body(requestsTo(kBatchPath).last());
    QCOMPARE(reboot.value(QStringLiteral("action_type")).toString(), QStringLiteral("reboot"));
    QCOMPARE(reboot.value(QStringLiteral("service_ids")).toArray().size(), 3);

    // a1 is the master, so the tiles are b2 at 0 and c3 at 1. The argument false asks for
    // confirmation first, which is why an answer is armed.
    answerNextDialog<RemoveDeviceDialog>(true);
    emit window->subControlPage()->controllerAt(1)->removeController(false);
    QVERIFY(!window->contains(QStringLiteral("c3")));
    // Third on this path, after the apply and the reboot.
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kBatchPath).size(), 3, 10000);
    const QJsonObject unbind = body(requestsTo(kBatchPath).last());
    QCOMPARE(unbind.value(QStringLiteral("action_type")).toString(), QStringLiteral("device_unbind"));
    QCOMPARE(unbind.value(QStringLiteral("service_ids")).toArray(), QJsonArray{QStringLiteral("c3")});
}

// The Q_OBJECT class is defined in this source file and not in a header, so its moc file has to be
// included after it.
QTEST_MAIN(TestGroupController)
#include "tst_groupcontroller.moc"
