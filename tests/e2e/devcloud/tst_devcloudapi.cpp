// The service API of kavio-devcloud over real HTTP: reply shapes, key-map schemes, sharing,
// isolation between users, tokens, bad input, persistence and concurrent clients.

#include "support/apiclient.h"
#include "support/devcloudprocess.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

#include <memory>

namespace {

const QString kDemo = QStringLiteral("demo");
const QString kDemo2 = QStringLiteral("demo2");
// Both seeded users sign in with this password when the service is started without
// --demo-password, as initTestCase does.
const QString kPassword = QStringLiteral("demo1234");

// Seeded service ids: the demo user owns 100001..100012 (100012 has expired), demo2 100013..100015.
const QString kDevice1 = QStringLiteral("100001");
const QString kDevice2 = QStringLiteral("100002");
const QString kDevice3 = QStringLiteral("100003");
// An expired device still counts among the 12 that the demo user's list returns, but applying for
// it alone gives code 1102.
const QString kExpired = QStringLiteral("100012");
// The lowest id that demo2 owns, so usersAreIsolated can also use it as the lower bound for that
// user's device list.
const QString kOtherUsersDevice = QStringLiteral("100013");

// Follows a dotted path one part at a time, taking a part as an array index or as a member name
// depending on the value reached so far. "0.service_id" on a device list takes element 0 and then
// its service_id. A missing member, an index past the end or a step into a plain value yields
// Undefined, which callers can tell from a JSON null.
QJsonValue valueAt(const QJsonValue& root, const QString& path)
{
    QJsonValue value = root;
    for (const QString& part : path.split(QLatin1Char('.'))) {
        bool isIndex = false;
        const int index = part.toInt(&isIndex);
        // Both conditions are needed because device ids are numeric member names: in
        // "100001.sessionId" the first part converts to an int, but the value is an object, so the
        // lookup must go by name in the branch below.
        if (isIndex && value.isArray()) {
            value = value.toArray().at(index);
        } else if (value.isObject() && value.toObject().contains(part)) {
            value = value.toObject().value(part);
        } else {
            return QJsonValue(QJsonValue::Undefined);
        }
    }
    return value;
}

// Turns a JSON type into the one-letter code used in the replyShapes table. Null has a letter of
// its own, while an absent value falls to '?', which no row expects, so a missing member fails the
// comparison instead of passing as null.
QChar typeLetter(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return QLatin1Char('s');
    case QJsonValue::Double:
        return QLatin1Char('n');
    case QJsonValue::Array:
        return QLatin1Char('a');
    case QJsonValue::Object:
        return QLatin1Char('o');
    case QJsonValue::Bool:
        return QLatin1Char('b');
    case QJsonValue::Null:
        return QLatin1Char('z');
    default:
        return QLatin1Char('?');
    }
}

// Text that is not a JSON object gives an empty object here, not an error, so callers see missing
// members when a reply was malformed.
QJsonObject parseObject(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// Returns the first scheme with this id, or an empty object when the list has none. Tests use
// isEmpty() on the result to check both that a scheme exists and that it is gone.
QJsonObject schemeById(const QJsonArray& list, const QString& mapId)
{
    for (const QJsonValue& item : list) {
        if (item.toObject().value(QStringLiteral("map_id")).toString() == mapId) {
            return item.toObject();
        }
    }
    return QJsonObject();
}

} // namespace

// Qt Test runs the slots in declaration order, and most of them share the one service started in
// initTestCase, so schemes, groups and renames left by one test are visible to the next. Tests
// therefore look items up by id or compare with a state read beforehand. The order matters too:
// concurrentClients leaves groups behind for demo2, while groupsCreateListDelete expects that user
// to have none, so it has to run earlier.
class TestDevCloudApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void replyShapes_data();
    void replyShapes();
    void applyPointsAtDeviceHub();
    void schemeConfigRoundTrip();
    void renameKeepsOtherMembers();
    void copyAndDelete();
    void shareAnotherUsersScheme();
    void unknownShareCode_data();
    void unknownShareCode();
    void usersAreIsolated_data();
    void usersAreIsolated();
    void tokenIsChecked_data();
    void tokenIsChecked();
    void logoutRevokesToken();
    void badCredentials();
    void badInput_data();
    void badInput();
    void groupsCreateListDelete();
    void groupNames_data();
    void groupNames();
    void macrosSaveReplaceDeletePerUser();
    void releaseFiles();
    void developerEndpoints();
    void restartKeepsData();
    void demoDeviceCountSetting();
    void concurrentClients();

private:
    // Kept out of the slots section, because Qt Test would otherwise treat a private slot without
    // arguments as a test of its own.
    QString createScheme(ApiClient& client);

    // Declared before m_cloud so that it is destroyed after it: the service has stopped using the
    // folder by the time the folder is removed.
    QTemporaryDir m_dataDir;
    DevCloudProcess m_cloud;
    std::unique_ptr<ApiClient> m_demo;
    std::unique_ptr<ApiClient> m_demo2;
};

// A failed check here makes Qt Test skip the test functions, so the rest of the class can rely on
// a running service and two signed-in clients.
void TestDevCloudApi::initTestCase()
{
    QVERIFY(m_dataDir.isValid());
    QVERIFY(m_cloud.start(m_dataDir.path()));
    m_demo = std::make_unique<ApiClient>(m_cloud.baseUrl());
    m_demo2 = std::make_unique<ApiClient>(m_cloud.baseUrl());
    QVERIFY(!m_demo->login(kDemo, kPassword).isEmpty());
    QVERIFY(!m_demo2->login(kDemo2, kPassword).isEmpty());
    // The tokenIsChecked rows use wrong tokens of this same length, so their rejection cannot be
    // put down to the length alone.
    QCOMPARE(m_demo->token().size(), 64);
    QVERIFY(m_demo->token() != m_demo2->token());
    // Neither the password nor the token may reach the log.
    QVERIFY(!m_cloud.standardError().contains(m_demo->token().toUtf8()));
    QVERIFY(!m_cloud.standardError().contains(kPassword.toUtf8()));
}

// Creates a scheme with the service's defaults for the signed-in user of the given client and
// returns its id. When the call fails the reply has no map_id and the result is an empty string,
// so a caller that depends on the scheme should check for that.
QString TestDevCloudApi::createScheme(ApiClient& client)
{
    const ApiClient::Result created = client.post(QStringLiteral("/apiv1/keyboard_map/createMapConfig"), {});
    return created.data().toObject().value(QStringLiteral("map_id")).toString();
}

// One row per endpoint and action, giving the JSON type of the reply's data and the typed members
// it must contain. Members that are not listed are not checked, so a reply may grow without
// breaking a row. The rows really change the shared service: they rename 100004, extend it by 3
// days and leave schemes and a group behind.
void TestDevCloudApi::replyShapes_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body"); // %MAP% is replaced by a fresh scheme of the caller
    QTest::addColumn<QChar>("dataType");
    QTest::addColumn<QStringList>("members"); // "dotted.path:type"

    const QString device = QStringLiteral("/apiv1/device/");
    const QString keymap = QStringLiteral("/apiv1/keyboard_map/");
    // Shared path to the first control address of a session. Prefixed with "resultInfo." it fits
    // the single apply reply, and with "100001." the batch reply, whose data is keyed by device
    // id.
    const QString control = QStringLiteral("controlList.0.controlInfoList.0.");
    QTest::newRow("deviceList") << "GET" << device + "deviceList"
                                << "" << QChar('a')
                                << QStringList{"0.service_id:s",        "0.device_id:s",    "0.pad_code:s",
                                               "0.alias_name:s",        "0.pay_mode:s",     "0.expire_time:s",
                                               "0.remaining_seconds:n", "0.network_time:s", "0.status:s"};
    QTest::newRow("device_apply") << "POST" << device + "actionDevice"
                                  << R"({"service_id":"100001","action_type":"device_apply"})" << QChar('o')
                                  << QStringList{"padCode:s", "resultInfo.sessionId:s", "resultInfo.userId:n",
                                                 "resultInfo." + control + "controlIp:s",
                                                 "resultInfo." + control + "controlPort:n"};
    QTest::newRow("device_unbind") << "POST" << device + "actionDevice"
                                   << R"({"service_id":"100001","action_type":"device_unbind"})" << QChar('z')
                                   << QStringList{};
    QTest::newRow("reboot") << "POST" << device + "actionDevice"
                            << R"({"service_id":"100003","action_type":"reboot"})" << QChar('z')
                            << QStringList{};
    QTest::newRow("batch device_apply")
        << "POST" << device + "batchActionDevice"
        << R"({"service_ids":["100002","100001"],"action_type":"device_apply"})" << QChar('o')
        << QStringList{"100001.instanceCode:s",
                       "100001.userId:n",
                       "100001.sessionId:s",
                       "100001." + control + "controlIp:s",
                       "100001." + control + "controlPort:n",
                       "100002.instanceCode:s",
                       "100002." + control + "controlPort:n"};
    // The batch form answers with an object even when there is nothing to report per device,
    // whereas the single unbind and reboot rows above expect null.
    QTest::newRow("batch device_unbind")
        << "POST" << device + "batchActionDevice"
        << R"({"service_ids":["100001","100002"],"action_type":"device_unbind"})" << QChar('o')
        << QStringList{};
    QTest::newRow("batch reboot") << "POST" << device + "batchActionDevice"
                                  << R"({"service_ids":["100003"],"action_type":"reboot"})" << QChar('o')
                                  << QStringList{};
    // Two devices are sent so that the path service_ids.1 exists in the reply. The group stays in
    // the demo user's list for the tests that follow.
    QTest::newRow("actionCcGroup create")
        << "POST" << device + "actionCcGroup"
        << R"({"action_type":"create","cc_group_name":"Farm","service_ids":["100008","100009"]})"
        << QChar('o') << QStringList{"group_id:s", "cc_group_name:s", "service_ids.1:s"};
    // No members are listed because this row can also be run by itself, when the user has no group
    // and the list is empty.
    QTest::newRow("ccGroupList") << "GET" << device + "ccGroupList"
                                 << "" << QChar('a') << QStringList{};
    QTest::newRow("renameDevice") << "POST" << device + "renameDevice"
                                  << R"({"service_id":"100004","alias_name":"Renamed"})" << QChar('o')
                                  << QStringList{"alias_name:s", "service_id:s", "status:s"};
    QTest::newRow("renewDevice") << "POST" << device + "renewDevice"
                                 << R"({"service_id":"100004","days":3})" << QChar('o')
                                 << QStringList{"expire_time:s", "remaining_seconds:n"};
    QTest::newRow("mapConfigList") << "GET" << keymap + "mapConfigList"
                                   << "" << QChar('a')
                                   << QStringList{"0.map_id:s",   "0.map_name:s",
                                                  "0.config:s",   "0.key_transparency:n",
                                                  "0.key_size:n", "0.screen_orientation:n",
                                                  "0.show_key:n", "0.show_key_desc:n"};
    QTest::newRow("createMapConfig") << "POST" << keymap + "createMapConfig"
                                     << "{}" << QChar('o')
                                     << QStringList{"map_id:s", "map_name:s", "config:s"};
    QTest::newRow("update") << "POST" << keymap + "actionMapConfig"
                            << R"({"map_id":"%MAP%","action_type":"update","key_size":25})" << QChar('o')
                            << QStringList{"map_id:s", "key_size:n"};
    QTest::newRow("copy") << "POST" << keymap + "actionMapConfig"
                          << R"({"map_id":"%MAP%","action_type":"copy"})" << QChar('o')
                          << QStringList{"map_id:s", "map_name:s"};
    QTest::newRow("delete") << "POST" << keymap + "actionMapConfig"
                            << R"({"map_id":"%MAP%","action_type":"delete"})" << QChar('z') << QStringList{};
    QTest::newRow("shareMapConfig") << "POST" << keymap + "shareMapConfig"
                                    << R"({"map_id":"%MAP%"})" << QChar('o') << QStringList{"map_id:s"};
    QTest::newRow("guide") << "GET" << keymap + "guide"
                           << "" << QChar('o') << QStringList{"guide_url:s"};
    QTest::newRow("release") << "GET"
                             << "/apiv1/app/release"
                             << "" << QChar('o')
                             << QStringList{"version:s", "update_path:s", "file_info.0.file_name:s"};
}

// Sends the row's request as the demo user, then checks the envelope, the type of data and finally
// the listed members. Since valueAt never fails by itself, a wrong path shows up here as a type
// mismatch.
void TestDevCloudApi::replyShapes()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QChar, dataType);
    QFETCH(QStringList, members);

    // The scheme is made per row and only when the body asks for one, so the delete row cannot
    // take away a scheme that another row needs.
    if (body.contains(QLatin1String("%MAP%"))) {
        body.replace(QLatin1String("%MAP%"), createScheme(*m_demo));
    }
    // Indented text, as the client writes it.
    const QByteArray text = QJsonDocument::fromJson(body.toUtf8()).toJson();
    const ApiClient::Result result =
        method == QLatin1String("GET") ? m_demo->get(path) : m_demo->postRaw(path, text);
    // HTTP status and service code are separate: badInput and tokenIsChecked expect status 200 for
    // refused requests too, so the code inside the envelope is what tells success from failure.
    QCOMPARE(result.httpStatus, 200);
    QVERIFY2(result.code() == 200, result.body.constData());
    QVERIFY(!result.msg().isEmpty());
    QCOMPARE(typeLetter(result.data()), dataType);
    for (const QString& member : members) {
        const QString memberPath = member.section(QLatin1Char(':'), 0, 0);
        // An entry such as "0.status:s" splits at the colon into the path "0.status" and the
        // letter 's'. An entry without a type would leave nothing for at(0) to read, so the suffix
        // is mandatory.
        const QChar type = member.section(QLatin1Char(':'), 1, 1).at(0);
        QVERIFY2(typeLetter(valueAt(result.data(), memberPath)) == type,
                 qPrintable(member + " in " + result.body));
    }
}

// Checks that an apply reply sends the client to the device port of this very process, with the
// pad code known from the device list and a new session id per call. It ends with the cases where
// some or all of the requested devices yield no session.
void TestDevCloudApi::applyPointsAtDeviceHub()
{
    const QJsonArray list = m_demo->get(QStringLiteral("/apiv1/device/deviceList")).data().toArray();
    // The expired device is counted as well: expiry blocks the apply but does not remove the
    // device from the list.
    QCOMPARE(list.size(), 12);
    QString padCode;
    for (const QJsonValue& item : list) {
        if (item.toObject().value(QStringLiteral("service_id")).toString() == kDevice1) {
            padCode = item.toObject().value(QStringLiteral("pad_code")).toString();
        }
    }
    QVERIFY(!padCode.isEmpty());

    const ApiClient::Result first =
        m_demo->post(QStringLiteral("/apiv1/device/actionDevice"),
                     {{QStringLiteral("service_id"), kDevice1},
                      {QStringLiteral("action_type"), QStringLiteral("device_apply")}});
    const QJsonObject data = first.data().toObject();
    QCOMPARE(data.value(QStringLiteral("padCode")).toString(), padCode);
    const QJsonObject control =
        valueAt(data, QStringLiteral("resultInfo.controlList.0.controlInfoList.0")).toObject();
    QCOMPARE(control.value(QStringLiteral("controlIp")).toString(), QStringLiteral("127.0.0.1"));
    // The service picks its ports at start, so the expected value comes from the running process
    // and not from a constant.
    QCOMPARE(control.value(QStringLiteral("controlPort")).toInt(), int(m_cloud.devicePort()));
    QCOMPARE(valueAt(data, QStringLiteral("resultInfo.userId")).toInt(), 1);
    const QString session = valueAt(data, QStringLiteral("resultInfo.sessionId")).toString();
    QCOMPARE(session.size(), 32);
    const ApiClient::Result second =
        m_demo->post(QStringLiteral("/apiv1/device/actionDevice"),
                     {{QStringLiteral("service_id"), kDevice1},
                      {QStringLiteral("action_type"), QStringLiteral("device_apply")}});
    // The same user applying twice for the same device must get a different session id, so an id
    // cannot be derived from user and device alone.
    QVERIFY(valueAt(second.data(), QStringLiteral("resultInfo.sessionId")).toString() != session);

    // An expired device gives no session; in a batch it is left out and the others are served.
    const ApiClient::Result expired =
        m_demo->post(QStringLiteral("/apiv1/device/actionDevice"),
                     {{QStringLiteral("service_id"), kExpired},
                      {QStringLiteral("action_type"), QStringLiteral("device_apply")}});
    QCOMPARE(expired.code(), 1102);
    const ApiClient::Result batch =
        m_demo->post(QStringLiteral("/apiv1/device/batchActionDevice"),
                     {{QStringLiteral("service_ids"), QJsonArray{kExpired, kDevice2}},
                      {QStringLiteral("action_type"), QStringLiteral("device_apply")}});
    QCOMPARE(batch.code(), 200);
    // Comparing the complete key list proves that the expired id has no entry at all, not even an
    // empty one. Contrast this with a device of another user, which fails the whole batch with
    // 1101 in usersAreIsolated.
    QCOMPARE(batch.data().toObject().keys(), QStringList{kDevice2});
    // No members at all is still a valid request.
    const ApiClient::Result empty =
        m_demo->post(QStringLiteral("/apiv1/device/batchActionDevice"),
                     {{QStringLiteral("service_ids"), QJsonArray{}},
                      {QStringLiteral("action_type"), QStringLiteral("device_apply")}});
    QCOMPARE(empty.code(), 200);
    QVERIFY(empty.data().toObject().isEmpty());
}

// Stores a key array together with the numeric display settings and reads both back through the
// list. The config travels as text inside a JSON string on the way in and as base64 of its UTF-8
// bytes on the way out, so the two directions need different handling.
void TestDevCloudApi::schemeConfigRoundTrip()
{
    const QString mapId = createScheme(*m_demo);
    QVERIFY(!mapId.isEmpty());
    // The key array as the editor writes it: indented, with non-ASCII notes.
    const QJsonArray keys{
        QJsonObject{
            {"key", "Q"}, {"x", 12}, {"y", 30}, {"edit", true}, {"remark", "技能 1"}, {"editShow", ""}},
        QJsonObject{
            {"key", true}, {"x", 40}, {"y", 200}, {"edit", false}, {"remark", "Move"}, {"editShow", ""}},
        QJsonObject{{"key", "Tab"},
                    {"x", 300},
                    {"y", 150},
                    {"edit", true},
                    {"remark", ""},
                    {"editShow", ""},
                    {"isLockKey", true},
                    {"mouseDpi", 2.5}}};
    // Indentation and the Chinese note are deliberate parts of the input: the comparison below is
    // on the exact text, so a service that parsed and rewrote the config would fail even if the
    // keys were equal.
    const QString config = QString::fromUtf8(QJsonDocument(keys).toJson());
    const ApiClient::Result update =
        m_demo->post(QStringLiteral("/apiv1/keyboard_map/actionMapConfig"), {{"map_id", mapId},
                                                                             {"action_type", "update"},
                                                                             {"config", config},
                                                                             {"key_size", 33},
                                                                             {"key_transparency", 55},
                                                                             {"screen_orientation", 0},
                                                                             {"show_key", 0},
                                                                             {"show_key_desc", 1}});
    QVERIFY2(update.code() == 200, update.body.constData());

    const QJsonObject listed =
        schemeById(m_demo->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray(), mapId);
    // Base64 is plain ASCII, so toLatin1 loses nothing. The UTF-8 conversion has to come after
    // decoding, or the non-ASCII note would not match.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(listed.value("config").toString().toLatin1())), config);
    QCOMPARE(listed.value("key_size").toInt(), 33);
    QCOMPARE(listed.value("key_transparency").toInt(), 55);
    // A zero here would also be the result for a missing member. The mapConfigList row of
    // replyShapes covers that side by requiring these members to be numbers.
    QCOMPARE(listed.value("screen_orientation").toInt(), 0);
    QCOMPARE(listed.value("show_key").toInt(), 0);
    QCOMPARE(listed.value("show_key_desc").toInt(), 1);

    // The seeded samples are valid key arrays too.
    for (const QJsonValue& scheme :
         m_demo->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray()) {
        const QByteArray text =
            QByteArray::fromBase64(scheme.toObject().value("config").toString().toLatin1());
        // The loop runs over the whole list, so it also covers schemes that earlier tests created
        // without setting a config: their default text has to be a JSON array too.
        QVERIFY(QJsonDocument::fromJson(text).isArray());
    }
}

// An update that names one member must leave the others as they were. The test does not list those
// members but compares whole objects, so a member added to the reply later is covered without a
// change here.
void TestDevCloudApi::renameKeepsOtherMembers()
{
    const QJsonArray before =
        m_demo->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray();
    const QJsonObject sample = before.first().toObject();
    const QString mapId = sample.value("map_id").toString();
    const ApiClient::Result rename =
        m_demo->post(QStringLiteral("/apiv1/keyboard_map/actionMapConfig"),
                     {{"map_id", mapId}, {"action_type", "update"}, {"map_name", "Renamed"}});
    QCOMPARE(rename.code(), 200);
    QJsonObject after =
        schemeById(m_demo->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray(), mapId);
    QCOMPARE(after.value("map_name").toString(), QStringLiteral("Renamed"));
    // Puts the old name back into the object that was read after the rename. If the two objects
    // still differ, the update touched something besides map_name.
    after.insert("map_name", sample.value("map_name"));
    QCOMPARE(after, sample);
}

// Follows a copy from creation to deletion and checks that the original outlives it. The original
// is the second scheme in the list, since renameKeepsOtherMembers has already changed the first.
void TestDevCloudApi::copyAndDelete()
{
    const QJsonObject original =
        m_demo->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray().at(1).toObject();
    const ApiClient::Result copy =
        m_demo->post(QStringLiteral("/apiv1/keyboard_map/actionMapConfig"),
                     {{"map_id", original.value("map_id")}, {"action_type", "copy"}});
    QCOMPARE(copy.code(), 200);
    const QString copyId = copy.data().toObject().value("map_id").toString();
    QVERIFY(!copyId.isEmpty() && copyId != original.value("map_id").toString());

    QJsonArray list = m_demo->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray();
    const QJsonObject listedCopy = schemeById(list, copyId);
    QCOMPARE(listedCopy.value("config"), original.value("config"));
    QCOMPARE(listedCopy.value("key_size"), original.value("key_size"));
    // Just the beginning of the name is compared, which leaves the service free to append
    // something that marks the copy.
    QVERIFY(listedCopy.value("map_name").toString().startsWith(original.value("map_name").toString()));

    const ApiClient::Result removed = m_demo->post(QStringLiteral("/apiv1/keyboard_map/actionMapConfig"),
                                                   {{"map_id", copyId}, {"action_type", "delete"}});
    QCOMPARE(removed.code(), 200);
    list = m_demo->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray();
    QVERIFY(schemeById(list, copyId).isEmpty());
    QVERIFY(!schemeById(list, original.value("map_id").toString()).isEmpty());
    const ApiClient::Result again = m_demo->post(QStringLiteral("/apiv1/keyboard_map/actionMapConfig"),
                                                 {{"map_id", copyId}, {"action_type", "delete"}});
    // Deleting the same id a second time is an error and not a silent success. The code is the one
    // that usersAreIsolated expects for a scheme of another user.
    QCOMPARE(again.code(), 1201);
    QVERIFY(!again.msg().isEmpty());
}

// The share code is simply the map_id of the other user's scheme. Sharing puts a copy under a new
// id into the caller's list and must leave the owner's list untouched.
void TestDevCloudApi::shareAnotherUsersScheme()
{
    const QJsonArray theirs =
        m_demo2->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray();
    QVERIFY(!theirs.isEmpty());
    // The scheme is read through demo2's own session, because demo cannot see it in its list and
    // needs the id from its owner.
    const QJsonObject shared = theirs.first().toObject();
    const int mineBefore =
        m_demo->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray().size();

    const ApiClient::Result result = m_demo->post(QStringLiteral("/apiv1/keyboard_map/shareMapConfig"),
                                                  {{"map_id", shared.value("map_id")}});
    QVERIFY2(result.code() == 200, result.body.constData());
    const QString newId = result.data().toObject().value("map_id").toString();

    const QJsonArray mine = m_demo->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray();
    QCOMPARE(mine.size(), mineBefore + 1);
    QJsonObject copy = schemeById(mine, newId);
    QVERIFY(!copy.isEmpty());
    // The id is the one member that must differ, so it is replaced before the objects are compared
    // whole. Unlike the copy action, sharing therefore has to keep map_name exactly.
    copy.insert("map_id", shared.value("map_id"));
    QCOMPARE(copy, shared);

    // The copy is the caller's own: changing it leaves the original alone.
    QCOMPARE(m_demo
                 ->post(QStringLiteral("/apiv1/keyboard_map/actionMapConfig"),
                        {{"map_id", newId}, {"action_type", "update"}, {"map_name", "Mine now"}})
                 .code(),
             200);
    // The owner's list is compared whole with the one read at the start, which catches both a
    // changed scheme and an added or removed one.
    QCOMPARE(m_demo2->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray(), theirs);
}

// Macros are stored per user and name: a save of the same name replaces the text and keeps the id,
// another user sees none of them, and a body that is no JSON object is refused.
void TestDevCloudApi::macrosSaveReplaceDeletePerUser()
{
    // Fetches the list anew for whichever client is passed, so the same check serves for the owner
    // and for the other user.
    const auto list = [](ApiClient& client) {
        return client.get(QStringLiteral("/apiv1/macro/list")).data().toArray();
    };
    const QString first = QStringLiteral("{\"format\":\"kavio-macro\",\"version\":1}");
    const QString second = QStringLiteral("{\"format\":\"kavio-macro\",\"version\":1,\"steps\":[]}");
    // The name has a space at each end on purpose. The service stores "Farm run", so the next save
    // under the trimmed name must hit the same macro and not create a second one.
    const ApiClient::Result saved =
        m_demo->post(QStringLiteral("/apiv1/macro/save"), {{"name", " Farm run "}, {"body", first}});
    QVERIFY2(saved.code() == 200, saved.body.constData());
    const QString id = saved.data().toObject().value("macro_id").toString();
    QCOMPARE(saved.data().toObject().value("name").toString(), QStringLiteral("Farm run"));
    QCOMPARE(
        m_demo->post(QStringLiteral("/apiv1/macro/save"), {{"name", "Farm run"}, {"body", second}}).code(),
        200);

    const QJsonArray mine = list(*m_demo);
    // One entry after two saves shows that the second replaced the first. The unchanged id and the
    // decoded body below show that it did so in place and with the new text.
    QCOMPARE(mine.size(), 1);
    QCOMPARE(mine.at(0).toObject().value("macro_id").toString(), id);
    QCOMPARE(QByteArray::fromBase64(mine.at(0).toObject().value("body").toString().toLatin1()),
             second.toUtf8());
    QVERIFY(list(*m_demo2).isEmpty());
    // To demo2 the macro does not exist, so its delete gets an error, and the owner's own delete
    // further down still succeeds.
    QCOMPARE(m_demo2->post(QStringLiteral("/apiv1/macro/delete"), {{"name", "Farm run"}}).code(), 1401);

    // "[1, 2]" is valid JSON but an array, and a macro body must be an object. A present but
    // unusable value gives 1005, while the missing body two checks below gives 1003.
    QCOMPARE(m_demo->post(QStringLiteral("/apiv1/macro/save"), {{"name", "bad"}, {"body", "[1, 2]"}}).code(),
             1005);
    QCOMPARE(m_demo->post(QStringLiteral("/apiv1/macro/save"), {{"name", "  "}, {"body", first}}).code(),
             1005);
    QCOMPARE(m_demo->post(QStringLiteral("/apiv1/macro/save"), {{"name", "no body"}}).code(), 1003);
    QCOMPARE(m_demo->post(QStringLiteral("/apiv1/macro/delete"), {{"name", "Farm run"}}).code(), 200);
    QVERIFY(list(*m_demo).isEmpty());
}

// An empty string has the right type and is treated like any unknown code, whereas a number is
// refused for its type before a scheme is looked up.
void TestDevCloudApi::unknownShareCode_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QJsonValue>("code");
    QTest::addColumn<int>("expected");
    QTest::newRow("unknown, en") << "en" << QJsonValue("KMNOSUCHCODE") << 1202;
    QTest::newRow("unknown, cn") << "cn" << QJsonValue("KMNOSUCHCODE") << 1202;
    QTest::newRow("empty") << "en" << QJsonValue("") << 1202;
    QTest::newRow("number") << "en" << QJsonValue(42) << 1004;
}

void TestDevCloudApi::unknownShareCode()
{
    QFETCH(QString, lang);
    QFETCH(QJsonValue, code);
    QFETCH(int, expected);
    // A separate client keeps the language change away from m_demo. It borrows the same token, so
    // both act as one user and the list sizes before and after refer to the demo user's schemes.
    ApiClient client(m_cloud.baseUrl());
    client.setToken(m_demo->token());
    client.setLang(lang);
    const int before =
        client.get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray().size();
    const ApiClient::Result result =
        client.post(QStringLiteral("/apiv1/keyboard_map/shareMapConfig"), {{"map_id", code}});
    QCOMPARE(result.httpStatus, 200);
    QCOMPARE(result.code(), expected);
    QVERIFY(!result.msg().isEmpty());
    // The Chinese reply must contain the words for "share code", which shows that the message
    // follows the client's language and not just that some text is present.
    if (lang == QLatin1String("cn")) {
        QVERIFY(result.msg().contains(QStringLiteral("分享码")));
    }
    // A refused share must not leave an empty or half-made scheme in the caller's list.
    QCOMPARE(client.get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray().size(), before);
}

// Requests that demo2 sends for devices and schemes of the demo user. The codes match those
// badInput expects for the unknown device 999999 and for an empty map_id, so a reply does not
// reveal that the item exists under another account.
void TestDevCloudApi::usersAreIsolated_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body"); // %THEIRS% = a scheme of the demo user
    QTest::addColumn<int>("expected");
    QTest::newRow("apply") << "/apiv1/device/actionDevice"
                           << R"({"service_id":"100001","action_type":"device_apply"})" << 1101;
    QTest::newRow("unbind") << "/apiv1/device/actionDevice"
                            << R"({"service_id":"100001","action_type":"device_unbind"})" << 1101;
    QTest::newRow("reboot") << "/apiv1/device/actionDevice"
                            << R"({"service_id":"100001","action_type":"reboot"})" << 1101;
    // 100013 belongs to demo2 and 100001 does not. One foreign id refuses the whole batch, and no
    // session is returned for the caller's own device.
    QTest::newRow("batch apply") << "/apiv1/device/batchActionDevice"
                                 << R"({"service_ids":["100013","100001"],"action_type":"device_apply"})"
                                 << 1101;
    QTest::newRow("rename") << "/apiv1/device/renameDevice"
                            << R"({"service_id":"100001","alias_name":"Mine"})" << 1101;
    QTest::newRow("renew") << "/apiv1/device/renewDevice"
                           << R"({"service_id":"100001","days":5})" << 1101;
    QTest::newRow("group") << "/apiv1/device/actionCcGroup"
                           << R"({"action_type":"create","cc_group_name":"X","service_ids":["100001"]})"
                           << 1101;
    QTest::newRow("scheme update") << "/apiv1/keyboard_map/actionMapConfig"
                                   << R"({"map_id":"%THEIRS%","action_type":"update","map_name":"Mine"})"
                                   << 1201;
    QTest::newRow("scheme copy") << "/apiv1/keyboard_map/actionMapConfig"
                                 << R"({"map_id":"%THEIRS%","action_type":"copy"})" << 1201;
    QTest::newRow("scheme delete") << "/apiv1/keyboard_map/actionMapConfig"
                                   << R"({"map_id":"%THEIRS%","action_type":"delete"})" << 1201;
}

// Takes the demo user's state before and after a request by demo2. An error code alone would not
// be enough, since the service could refuse the request after having already applied it.
void TestDevCloudApi::usersAreIsolated()
{
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(int, expected);
    const QByteArray devicesBefore = m_demo->get(QStringLiteral("/apiv1/device/deviceList")).body;
    const QJsonArray schemesBefore =
        m_demo->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray();
    // Rows without the placeholder pass through unchanged. The demo user's first scheme is used,
    // so a delete that got through would show up in the list comparison below.
    body.replace(QLatin1String("%THEIRS%"), schemesBefore.first().toObject().value("map_id").toString());

    const ApiClient::Result result = m_demo2->postRaw(path, QJsonDocument::fromJson(body.toUtf8()).toJson());
    QCOMPARE(result.code(), expected);
    QVERIFY(!result.msg().isEmpty());
    QVERIFY(result.data().isNull());

    const QJsonArray schemesAfter =
        m_demo->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray();
    QCOMPARE(schemesAfter, schemesBefore);
    QJsonArray devicesAfter = m_demo->get(QStringLiteral("/apiv1/device/deviceList")).data().toArray();
    QJsonArray before = parseObject(devicesBefore).value("data").toArray();
    // Of each device, just the two members that the rename and renew rows try to change are
    // compared. The state before was kept as raw reply text, which is why it is parsed first.
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(devicesAfter.at(i).toObject().value("alias_name"),
                 before.at(i).toObject().value("alias_name"));
        QCOMPARE(devicesAfter.at(i).toObject().value("expire_time"),
                 before.at(i).toObject().value("expire_time"));
    }
    // Each user's lists hold only their own devices.
    const QJsonArray theirDevices = m_demo2->get(QStringLiteral("/apiv1/device/deviceList")).data().toArray();
    QCOMPARE(theirDevices.size(), 3);
    for (const QJsonValue& item : theirDevices) {
        // The ids are strings, so this compares character by character. That agrees with numeric
        // order here because the seeded ids all have six digits.
        QVERIFY(item.toObject().value("service_id").toString() >= kOtherUsersDevice);
    }
}

// Covers a missing token, one that is too short and several of the right length but with a wrong
// value, across reading and writing endpoints. The right length matters: it gets past a check that
// looks at nothing but the size.
void TestDevCloudApi::tokenIsChecked_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("path");
    QTest::newRow("missing, list") << ""
                                   << "/apiv1/device/deviceList";
    QTest::newRow("wrong, list") << QString(64, QLatin1Char('a')) << "/apiv1/device/deviceList";
    QTest::newRow("short, schemes") << "abc"
                                    << "/apiv1/keyboard_map/mapConfigList";
    QTest::newRow("wrong, groups") << QString(64, QLatin1Char('0')) << "/apiv1/device/ccGroupList";
    QTest::newRow("wrong, guide") << QString(64, QLatin1Char('f')) << "/apiv1/keyboard_map/guide";
    QTest::newRow("missing, apply") << ""
                                    << "/apiv1/device/actionDevice";
    QTest::newRow("missing, batch") << ""
                                    << "/apiv1/device/batchActionDevice";
    QTest::newRow("missing, share") << ""
                                    << "/apiv1/keyboard_map/shareMapConfig";
    QTest::newRow("missing, create") << ""
                                     << "/apiv1/keyboard_map/createMapConfig";
    QTest::newRow("missing, logout") << ""
                                     << "/apiv1/user/logout";
}

// Uses a client of its own, so the wrong token does not disturb the signed-in clients that the
// other tests share.
void TestDevCloudApi::tokenIsChecked()
{
    QFETCH(QString, token);
    QFETCH(QString, path);
    ApiClient client(m_cloud.baseUrl());
    client.setToken(token);
    // The method is derived from the path: deviceList, mapConfigList, ccGroupList and guide are
    // read with GET, the rest with POST. A new row for a GET endpoint with another ending would be
    // sent as a POST unless this line is extended.
    const bool isGet = path.endsWith(QLatin1String("List")) || path.endsWith(QLatin1String("guide"));
    // One body serves the different POST endpoints. The batch endpoint takes service_ids, which is
    // absent here, yet 401 is still expected, so the token has to be checked ahead of the members.
    const ApiClient::Result result =
        isGet
            ? client.get(path)
            : client.post(path, {{"service_id", kDevice1}, {"action_type", "device_apply"}, {"map_id", "x"}});
    QCOMPARE(result.httpStatus, 200);
    QCOMPARE(result.code(), 401);
    QVERIFY(!result.msg().isEmpty());
    QVERIFY(result.data().isNull());
}

// Signs in separately instead of using m_demo, since revoking that client's token would break the
// tests that run afterwards.
void TestDevCloudApi::logoutRevokesToken()
{
    ApiClient client(m_cloud.baseUrl());
    QVERIFY(!client.login(kDemo, kPassword).isEmpty());
    QCOMPARE(client.get(QStringLiteral("/apiv1/device/deviceList")).code(), 200);
    QCOMPARE(client.post(QStringLiteral("/apiv1/user/logout"), {}).code(), 200);
    // The client still sends its old token here, so the 401 comes from the service having dropped
    // the session and not from a client that forgot it.
    QCOMPARE(client.get(QStringLiteral("/apiv1/device/deviceList")).code(), 401);
    // Other sessions of the same user stay signed in.
    QCOMPARE(m_demo->get(QStringLiteral("/apiv1/device/deviceList")).code(), 200);
}

// A wrong password and an unknown user get the same code, so the reply does not tell which user
// names exist.
void TestDevCloudApi::badCredentials()
{
    ApiClient client(m_cloud.baseUrl());
    // The first entry spells out the pair type, from which the element type of the list is
    // deduced, so the others can use bare braces. The last two entries show that a password with a
    // character added is refused and that user names are case-sensitive.
    for (const auto& [user, password] : {std::pair<QString, QString>{kDemo, "wrong"},
                                         {"nobody", kPassword},
                                         {kDemo, kPassword + "x"},
                                         {kDemo.toUpper(), kPassword}}) {
        const ApiClient::Result result =
            client.post(QStringLiteral("/apiv1/user/login"), {{"user_name", user}, {"password", password}});
        QCOMPARE(result.code(), 1001);
        QVERIFY(!result.msg().isEmpty());
        QVERIFY(result.data().isNull());
    }
    client.setLang(QStringLiteral("cn"));
    const ApiClient::Result chinese =
        client.post(QStringLiteral("/apiv1/user/login"), {{"user_name", kDemo}, {"password", "wrong"}});
    QCOMPARE(chinese.code(), 1001);
    // Checks for the Chinese word for "password" to prove that the message was translated.
    QVERIFY(chinese.msg().contains(QStringLiteral("密码")));
}

// The rows separate the stages of refusal: 1002 when the body itself is unacceptable, 1003 for a
// missing member, 1004 for a wrong JSON type, 1005 for a value that is not allowed and 1006 for an
// unknown action. Codes from 1101 upwards concern items that were not found. A new row has to
// expect the code of the first stage it fails.
void TestDevCloudApi::badInput_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("expected");
    const QString action = QStringLiteral("/apiv1/device/actionDevice");
    const QString schemes = QStringLiteral("/apiv1/keyboard_map/actionMapConfig");
    QTest::newRow("not JSON") << action << QByteArray("{\"service_id\": ") << 1002;
    QTest::newRow("array body") << action << QByteArray("[1, 2]") << 1002;
    // Qt's reader would keep every repeated member's value for good: such a body is refused
    // before it is read.
    QTest::newRow("member named twice")
        << action
        << QByteArray(R"({"service_id":"100001","service_id":"100001","action_type":"device_apply"})")
        << 1002;
    // The raw string keeps the backslash, so the service receives the JSON escape for a zero byte.
    // A reader that ends names at that byte would see action_type twice.
    QTest::newRow("names differing after a zero byte")
        << action
        << QByteArray(R"({"service_id":"100001","action_type\u0000":"x","action_type":"device_apply"})")
        << 1002;
    QTest::newRow("nested too deep") << action << QByteArray(R"({"a":[[[[[[[[[1]]]]]]]]]})") << 1002;
    // The outer body is well formed and the repeated name sits in the text carried by the config
    // string. That makes it a bad value, 1005, and not an unreadable body, 1002.
    QTest::newRow("config naming a member twice")
        << schemes
        << QByteArray(
               R"({"map_id":"%MAP%","action_type":"update","config":"[{\"key\":\"K\",\"key\":\"L\"}]"})")
        << 1005;
    QTest::newRow("missing service_id") << action << QByteArray(R"({"action_type":"device_apply"})") << 1003;
    QTest::newRow("missing action_type") << action << QByteArray(R"({"service_id":"100001"})") << 1003;
    QTest::newRow("service_id number")
        << action << QByteArray(R"({"service_id":100001,"action_type":"device_apply"})") << 1004;
    QTest::newRow("unknown action") << action
                                    << QByteArray(R"({"service_id":"100001","action_type":"explode"})")
                                    << 1006;
    QTest::newRow("unknown device") << action
                                    << QByteArray(R"({"service_id":"999999","action_type":"device_apply"})")
                                    << 1101;
    QTest::newRow("service_ids not array")
        << "/apiv1/device/batchActionDevice"
        << QByteArray(R"({"service_ids":"100001","action_type":"reboot"})") << 1004;
    QTest::newRow("service_ids of numbers")
        << "/apiv1/device/batchActionDevice"
        << QByteArray(R"({"service_ids":[100001],"action_type":"reboot"})") << 1004;
    QTest::newRow("login password number")
        << "/apiv1/user/login" << QByteArray(R"({"user_name":"demo","password":1})") << 1004;
    QTest::newRow("renew 0 days") << "/apiv1/device/renewDevice"
                                  << QByteArray(R"({"service_id":"100005","days":0})") << 1005;
    // 1.5 has the right JSON type, so it is refused as a value with 1005, just like 0 days, and
    // not as a type error.
    QTest::newRow("renew fraction") << "/apiv1/device/renewDevice"
                                    << QByteArray(R"({"service_id":"100005","days":1.5})") << 1005;
    // The alias is assembled from 41 characters, so the length that is refused can be read off the
    // code.
    QTest::newRow("alias too long") << "/apiv1/device/renameDevice"
                                    << QByteArray(R"({"service_id":"100005","alias_name":")" +
                                                  QByteArray(41, 'x') + "\"}")
                                    << 1005;
    QTest::newRow("alias blank") << "/apiv1/device/renameDevice"
                                 << QByteArray(R"({"service_id":"100005","alias_name":"   "})") << 1005;
    QTest::newRow("config not JSON") << schemes
                                     << QByteArray(
                                            R"({"map_id":"%MAP%","action_type":"update","config":"{oops"})")
                                     << 1005;
    QByteArray manyKeys = R"({"map_id":"%MAP%","action_type":"update","config":"[)";
    // Builds the key list by hand inside a JSON string. The raw literals keep the backslashes, so
    // the inner quotes stay escaped and do not end the config string early. The comma goes in
    // front of each key but the first, which leaves the array well formed, so the number of keys
    // is the reason for the refusal.
    for (int i = 0; i < 65; ++i) { // a key more than a scheme holds
        manyKeys += (i > 0 ? "," : "") + QByteArray(R"({\"key\":\"K\",\"x\":1,\"y\":1})");
    }
    manyKeys += R"(]"})";
    QTest::newRow("config of too many keys") << schemes << manyKeys << 1005;
    // The array would be fine as content, but config has to arrive as text, so its type is refused
    // with 1004 before the content matters.
    QTest::newRow("config as array") << schemes
                                     << QByteArray(R"({"map_id":"%MAP%","action_type":"update","config":[]})")
                                     << 1004;
    // Pairs a bad key_size with a valid map_name. badInput compares the scheme before and after,
    // so the name "lost" would show up if the service applied members one by one until it met the
    // bad one.
    QTest::newRow("key_size out of range")
        << schemes
        << QByteArray(R"({"map_id":"%MAP%","action_type":"update","key_size":99,"map_name":"lost"})") << 1005;
    // show_key is a switch, but the interface carries it as the number 0 or 1, so a JSON bool
    // counts as the wrong type.
    QTest::newRow("show_key as bool")
        << schemes << QByteArray(R"({"map_id":"%MAP%","action_type":"update","show_key":true})") << 1004;
    QTest::newRow("empty map_id") << schemes
                                  << QByteArray(R"({"map_id":"","action_type":"update","key_size":30})")
                                  << 1201;
    QTest::newRow("group without name")
        << "/apiv1/device/actionCcGroup" << QByteArray(R"({"action_type":"create","service_ids":["100001"]})")
        << 1003;
    QTest::newRow("group delete unknown")
        << "/apiv1/device/actionCcGroup" << QByteArray(R"({"action_type":"delete","group_id":"777"})")
        << 1301;
}

// Sends the row's bytes and checks both the code and that nothing was modified. A fresh scheme is
// made for each row, also for rows about devices, because the comparison before and after needs
// one.
void TestDevCloudApi::badInput()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, expected);
    const QString mapId = createScheme(*m_demo);
    body.replace("%MAP%", mapId.toUtf8());
    const QByteArray devicesBefore = m_demo->get(QStringLiteral("/apiv1/device/deviceList")).body;
    const QJsonObject schemeBefore =
        schemeById(m_demo->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray(), mapId);

    // The body goes out byte for byte. Passing it through QJsonDocument first, as replyShapes
    // does, would drop repeated members and turn malformed text into an empty body, so the rows
    // would no longer test what they say.
    const ApiClient::Result result = m_demo->postRaw(path, body);
    QCOMPARE(result.httpStatus, 200);
    QVERIFY2(result.code() == expected, result.body.constData());
    QVERIFY(!result.msg().isEmpty());

    // Nothing changed: a rejected update applies none of its members.
    const QJsonObject schemeAfter =
        schemeById(m_demo->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray(), mapId);
    QCOMPARE(schemeAfter, schemeBefore);
    const QJsonArray before = parseObject(devicesBefore).value("data").toArray();
    const QJsonArray after = m_demo->get(QStringLiteral("/apiv1/device/deviceList")).data().toArray();
    // Aliases and expiry times are what the rename and renew rows would have changed. Devices are
    // paired by position, so the order of the list has to be the same in both replies.
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(after.at(i).toObject().value("alias_name"), before.at(i).toObject().value("alias_name"));
        QCOMPARE(after.at(i).toObject().value("expire_time"), before.at(i).toObject().value("expire_time"));
    }
}

// The ids are given as 3 before 1 so that the comparison also shows that the group keeps the
// caller's order and is not sorted.
void TestDevCloudApi::groupsCreateListDelete()
{
    const ApiClient::Result created = m_demo->post(QStringLiteral("/apiv1/device/actionCcGroup"),
                                                   {{"action_type", "create"},
                                                    {"cc_group_name", "Morning"},
                                                    {"service_ids", QJsonArray{kDevice3, kDevice1}}});
    QCOMPARE(created.code(), 200);
    const QString groupId = created.data().toObject().value("group_id").toString();
    bool found = false;
    for (const QJsonValue& group :
         m_demo->get(QStringLiteral("/apiv1/device/ccGroupList")).data().toArray()) {
        // Other tests may have left groups behind, so the new one is found by its id and not by
        // its position or the number of groups.
        if (group.toObject().value("group_id").toString() == groupId) {
            found = true;
            QCOMPARE(group.toObject().value("cc_group_name").toString(), QStringLiteral("Morning"));
            QCOMPARE(group.toObject().value("service_ids").toArray(), (QJsonArray{kDevice3, kDevice1}));
        }
    }
    QVERIFY(found);
    // Holds because no earlier test successfully creates a group for demo2: the group row of
    // usersAreIsolated is refused.
    QVERIFY(m_demo2->get(QStringLiteral("/apiv1/device/ccGroupList")).data().toArray().isEmpty());
    // A foreign group gets the same code as an unknown one. The owner's delete right after must
    // still succeed, which shows that this attempt did not remove it.
    QCOMPARE(m_demo2
                 ->post(QStringLiteral("/apiv1/device/actionCcGroup"),
                        {{"action_type", "delete"}, {"group_id", groupId}})
                 .code(),
             1301);
    QCOMPARE(m_demo
                 ->post(QStringLiteral("/apiv1/device/actionCcGroup"),
                        {{"action_type", "delete"}, {"group_id", groupId}})
                 .code(),
             200);
    for (const QJsonValue& group :
         m_demo->get(QStringLiteral("/apiv1/device/ccGroupList")).data().toArray()) {
        QVERIFY(group.toObject().value("group_id").toString() != groupId);
    }
}

// The stored column holds the name as it should be kept, which differs from the sent one where
// spaces are trimmed. It is empty for refused names, where groupNames returns before using it.
void TestDevCloudApi::groupNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("stored");
    QTest::newRow("one character") << "G" << 200 << "G";
    // The length limits are tested from both sides: 50 characters are accepted here and 51 are
    // refused two rows below.
    QTest::newRow("50 characters, the dialog's longest")
        << QString(50, QLatin1Char('g')) << 200 << QString(50, QLatin1Char('g'));
    QTest::newRow("surrounding spaces are not stored") << "  Farm  " << 200 << "Farm";
    QTest::newRow("51 characters") << QString(51, QLatin1Char('g')) << 1005 << "";
    QTest::newRow("empty") << "" << 1005 << "";
    QTest::newRow("spaces only") << "     " << 1009 << "";
}

// Compares the number of groups before and after, so it works whatever groups other tests left
// behind.
void TestDevCloudApi::groupNames()
{
    QFETCH(QString, name);
    QFETCH(int, expected);
    QFETCH(QString, stored);
    const int groupsBefore = m_demo->get(QStringLiteral("/apiv1/device/ccGroupList")).data().toArray().size();
    const ApiClient::Result created = m_demo->post(
        QStringLiteral("/apiv1/device/actionCcGroup"),
        {{"action_type", "create"}, {"cc_group_name", name}, {"service_ids", QJsonArray{kDevice1}}});
    QVERIFY2(created.code() == expected, created.body.constData());
    const QJsonArray groups = m_demo->get(QStringLiteral("/apiv1/device/ccGroupList")).data().toArray();
    // A refused name must be reported with the member it concerns and must not create a group. The
    // early return skips the cleanup at the end, which has nothing to delete in this case.
    if (expected != 200) {
        QVERIFY(created.msg().contains(QLatin1String("cc_group_name")));
        QCOMPARE(groups.size(), groupsBefore);
        return;
    }
    QCOMPARE(created.data().toObject().value("cc_group_name").toString(), stored);
    QCOMPARE(groups.size(), groupsBefore + 1);
    // A new group is expected at the end of the list, so last() finds it without a search by id.
    QCOMPARE(groups.last().toObject().value("cc_group_name").toString(), stored);
    // Removes the group again, so rows do not pile up groups in the shared service.
    QCOMPARE(
        m_demo
            ->post(QStringLiteral("/apiv1/device/actionCcGroup"),
                   {{"action_type", "delete"}, {"group_id", created.data().toObject().value("group_id")}})
            .code(),
        200);
}

// Goes the way of an updating client without signing in: release reply, description file,
// installer, and then the checks that tie the three together by hash and signature.
void TestDevCloudApi::releaseFiles()
{
    ApiClient anonymous(m_cloud.baseUrl());
    const QJsonObject release = anonymous.get(QStringLiteral("/apiv1/app/release")).data().toObject();
    const QString updatePath = release.value("update_path").toString();
    const QString fileName = valueAt(release, QStringLiteral("file_info.0.file_name")).toString();
    QVERIFY(fileName.startsWith(QLatin1String("Kavio_Setup")) && fileName.endsWith(QLatin1String(".sh")));

    const ApiClient::Result yml = anonymous.fetch(updatePath + QStringLiteral("/latest.yml"));
    QCOMPARE(yml.httpStatus, 200);
    const ApiClient::Result installer = anonymous.fetch(updatePath + QLatin1Char('/') + fileName);
    QCOMPARE(installer.httpStatus, 200);
    QVERIFY(!installer.body.isEmpty());
    const QByteArray digest = QCryptographicHash::hash(installer.body, QCryptographicHash::Sha512).toBase64();
    // SHA-512 gives 64 bytes, and base64 writes 4 characters for each 3 bytes begun: 22 groups, so
    // 88 characters.
    QCOMPARE(digest.size(), 88);
    // The line breaks on both sides require the hash to stand on an unindented line of its own,
    // right after its key. A match inside a nested entry or a longer value would not count.
    QVERIFY(yml.body.contains("\nsha512: " + digest + "\n"));
    QVERIFY(yml.body.startsWith("version: "));

    // The description is signed with the key the host publishes.
    const QByteArray signature = QByteArray::fromBase64(
        anonymous.fetch(updatePath + QStringLiteral("/latest.yml.sig")).body.trimmed());
    const QByteArray publicKey =
        QByteArray::fromBase64(anonymous.fetch(updatePath + QStringLiteral("/signing.pub")).body.trimmed());
    // The lengths are checked before verification because the function takes bare pointers and
    // reads fixed sizes from them. A short reply would otherwise be read past its end.
    QCOMPARE(signature.size(), int(crypto_sign_BYTES));
    QCOMPARE(publicKey.size(), int(crypto_sign_PUBLICKEYBYTES));
    // The signature covers the exact bytes of latest.yml as received, so the body must not be
    // trimmed or converted first. The installer is covered indirectly, through its hash in that
    // file. A return value of 0 means the signature matches.
    QCOMPARE(crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                         reinterpret_cast<const unsigned char*>(yml.body.constData()),
                                         quint64(yml.body.size()),
                                         reinterpret_cast<const unsigned char*>(publicKey.constData())),
             0);

    QCOMPARE(anonymous.fetch(updatePath + QStringLiteral("/../devcloud.sqlite")).httpStatus, 404);
    // The public half of the key pair is served from this folder, while a request for the private
    // half has to look like a file that does not exist.
    QCOMPARE(anonymous.fetch(updatePath + QStringLiteral("/signing.key")).httpStatus, 404);

    // The tutorial link leads to a page the service serves without a token.
    const QString guide = m_demo->get(QStringLiteral("/apiv1/keyboard_map/guide"))
                              .data()
                              .toObject()
                              .value("guide_url")
                              .toString();
    const ApiClient::Result page = anonymous.fetch(guide);
    QCOMPARE(page.httpStatus, 200);
    QVERIFY(page.body.contains("<html"));
}

// These endpoints answer with bare JSON and without the code and data envelope, so the bodies are
// parsed directly. They work without a token and report failures through the HTTP status.
void TestDevCloudApi::developerEndpoints()
{
    ApiClient dev(m_cloud.baseUrl());
    const QJsonArray devices =
        QJsonDocument::fromJson(dev.fetch(QStringLiteral("/dev/devices")).body).array();
    // The 12 devices of the demo user plus the 3 of demo2: this list is not limited to one user.
    QCOMPARE(devices.size(), 15);
    const QString padCode = devices.first().toObject().value("pad_code").toString();
    QCOMPARE(devices.first().toObject().value("service_id").toString(), kDevice1);

    const ApiClient::Result stats = dev.fetch(QStringLiteral("/dev/devices/%1/stats").arg(padCode));
    QCOMPARE(stats.httpStatus, 200);
    QVERIFY(QJsonDocument::fromJson(stats.body).isObject());
    const ApiClient::Result events = dev.fetch(QStringLiteral("/dev/devices/%1/events").arg(padCode));
    QCOMPARE(events.httpStatus, 200);
    QVERIFY(QJsonDocument::fromJson(events.body).isArray());
    // An unknown device and an unknown topic of a known device are both 404. The second request
    // uses a valid pad code, so the topic is its sole fault.
    QCOMPARE(dev.fetch(QStringLiteral("/dev/devices/NOSUCHPAD/stats")).httpStatus, 404);
    QCOMPARE(dev.fetch(QStringLiteral("/dev/devices/%1/nothing").arg(padCode)).httpStatus, 404);
}

// Runs two processes one after the other on the same folder, separate from the shared service. The
// first run changes a device, a scheme and a group; the second must show all three and still
// accept the token from the first.
void TestDevCloudApi::restartKeepsData()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString token;
    QString mapId;
    QString config =
        QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{{"key", "E"}, {"x", 1}, {"y", 2}}}).toJson());
    {
        DevCloudProcess cloud;
        QVERIFY(cloud.start(dir.path(), {QStringLiteral("--demo-password"), QStringLiteral("first-pw")}));
        ApiClient client(cloud.baseUrl());
        token = client.login(kDemo, QStringLiteral("first-pw"));
        QVERIFY(!token.isEmpty());
        QCOMPARE(client
                     .post(QStringLiteral("/apiv1/device/renameDevice"),
                           {{"service_id", kDevice2}, {"alias_name", "Kept"}})
                     .code(),
                 200);
        mapId = createScheme(client);
        QCOMPARE(client
                     .post(QStringLiteral("/apiv1/keyboard_map/actionMapConfig"),
                           {{"map_id", mapId}, {"action_type", "update"}, {"config", config}})
                     .code(),
                 200);
        QCOMPARE(
            client
                .post(QStringLiteral("/apiv1/device/actionCcGroup"), {{"action_type", "create"},
                                                                      {"cc_group_name", "Kept group"},
                                                                      {"service_ids", QJsonArray{kDevice2}}})
                .code(),
            200);
        // Stopped explicitly inside the block so that a clean exit is verified and the folder is
        // free before the second process opens it. The destructor would stop the process as well,
        // but without reporting a failure.
        QVERIFY(cloud.stop());
        QVERIFY(cloud.standardError().contains("stopped"));
    }
    DevCloudProcess cloud;
    QVERIFY(cloud.start(dir.path(), {QStringLiteral("--demo-password"), QStringLiteral("second-pw")}));
    ApiClient client(cloud.baseUrl());
    // Uses the token from before the restart and does not sign in again. The replies below
    // therefore show that sessions are stored and that the changed password does not end them.
    client.setToken(token);
    const QJsonArray devices = client.get(QStringLiteral("/apiv1/device/deviceList")).data().toArray();
    QCOMPARE(devices.size(), 12);
    // Index 1 is kDevice2, the device renamed in the first run, since the list starts with 100001.
    QCOMPARE(devices.at(1).toObject().value("alias_name").toString(), QStringLiteral("Kept"));
    const QJsonObject scheme =
        schemeById(client.get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray(), mapId);
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(scheme.value("config").toString().toLatin1())), config);
    QCOMPARE(client.get(QStringLiteral("/apiv1/device/ccGroupList")).data().toArray().size(), 1);
    // The password follows the setting of the latest start.
    ApiClient fresh(cloud.baseUrl());
    QVERIFY(fresh.login(kDemo, QStringLiteral("first-pw")).isEmpty());
    QVERIFY(!fresh.login(kDemo, QStringLiteral("second-pw")).isEmpty());
}

// A larger demo fleet for group control: the standard dozen, then group phones that do not expire
// soon; a later start asking for more adds the missing ones and keeps the rest.
void TestDevCloudApi::demoDeviceCountSetting()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Both rounds use the same folder, so the second one starts with 50 stored devices and has to
    // add 10, not build a new set.
    for (int wanted : {50, 60}) {
        DevCloudProcess cloud;
        QVERIFY(cloud.start(dir.path(), {QStringLiteral("--demo-devices"), QString::number(wanted)}));
        ApiClient client(cloud.baseUrl());
        QVERIFY(!client.login(kDemo, kPassword).isEmpty());
        const QJsonArray devices = client.get(QStringLiteral("/apiv1/device/deviceList")).data().toArray();
        QCOMPARE(devices.size(), wanted);
        QCOMPARE(devices.at(0).toObject().value("alias_name").toString(), QStringLiteral("Game phone A"));
        QCOMPARE(devices.at(12).toObject().value("alias_name").toString(), QStringLiteral("Group phone 01"));
        QStringList groupIds;
        // The standard dozen takes indexes 0 to 11, so group phones begin at 12: 38 of them in the
        // round with 50 devices and 48 in the round with 60.
        for (int i = 12; i < wanted; ++i) {
            groupIds.append(devices.at(i).toObject().value("service_id").toString());
        }
        // Every group phone can be applied for at once.
        const ApiClient::Result apply = client.post(
            QStringLiteral("/apiv1/device/batchActionDevice"),
            {{"action_type", "device_apply"}, {"service_ids", QJsonArray::fromStringList(groupIds)}});
        QCOMPARE(apply.code(), 200);
        // A batch leaves out expired devices without an error, so code 200 is not enough. Equal
        // counts show that each group phone got a session.
        QCOMPARE(apply.data().toObject().size(), groupIds.size());
        QVERIFY(cloud.stop());
    }
    // Fewer than rented takes nothing away.
    DevCloudProcess cloud;
    QVERIFY(cloud.start(dir.path(), {QStringLiteral("--demo-devices"), QStringLiteral("5")}));
    ApiClient client(cloud.baseUrl());
    QVERIFY(!client.login(kDemo, kPassword).isEmpty());
    // The folder still holds the 60 devices of the last round. The setting is a minimum to fill up
    // to and not a target to cut down to.
    QCOMPARE(client.get(QStringLiteral("/apiv1/device/deviceList")).data().toArray().size(), 60);
}

// Twenty clients run the same chain of six requests at the same time on one event loop. Afterwards
// the test checks that no request failed and that the results of the two users were not mixed up.
void TestDevCloudApi::concurrentClients()
{
    constexpr int Clients = 20;
    struct Client
    {
        // Each client has its own manager because Qt limits the parallel connections to one host
        // per manager. Twenty clients sharing one would partly wait in its queue and not reach the
        // service together.
        QNetworkAccessManager manager;
        QString user;
        QString token;
        QString mapId;
        int step = 0;
        QList<int> codes;
        bool done = false;
    };
    std::vector<std::unique_ptr<Client>> clients;
    // The paths below are appended to this, so a login goes to "/api/apiv1/user/login" on the
    // service's port.
    const QString base = m_cloud.baseUrl() + QStringLiteral("/api");
    // Sends the request for the client's current step; its finished handler stores what later
    // steps need and calls runStep again. A std::function is used because the lambda has to call
    // itself by name. The handlers hold it by reference, so it must stay alive until the last
    // client is done, which the wait further down ensures.
    std::function<void(Client*, int)> runStep = [&](Client* c, int index) {
        // login, list devices, create a scheme, rename it, save a group, list schemes.
        QByteArray method = "POST";
        QString path;
        QJsonObject body;
        switch (c->step) {
        case 0:
            path = "/apiv1/user/login";
            body = {{"user_name", c->user}, {"password", kPassword}};
            break;
        case 1:
            method = "GET";
            path = "/apiv1/device/deviceList";
            break;
        case 2:
            path = "/apiv1/keyboard_map/createMapConfig";
            break;
        case 3:
            path = "/apiv1/keyboard_map/actionMapConfig";
            body = {{"map_id", c->mapId},
                    {"action_type", "update"},
                    {"map_name", QStringLiteral("client %1").arg(index)}};
            break;
        case 4:
            path = "/apiv1/device/actionCcGroup";
            // The device has to belong to the client's user: with a foreign id the service would
            // refuse the group with 1101.
            body = {{"action_type", "create"},
                    {"cc_group_name", QStringLiteral("group %1").arg(index)},
                    {"service_ids", QJsonArray{c->user == kDemo ? kDevice1 : kOtherUsersDevice}}};
            break;
        case 5:
            method = "GET";
            path = "/apiv1/keyboard_map/mapConfigList";
            break;
        default:
            // Reached at step 6, after the sixth reply. No request is sent, so this ends the
            // client's chain.
            c->done = true;
            return;
        }
        QNetworkRequest request{QUrl(base + path)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // The token is still empty for the login in step 0 and is filled in by that step's reply.
        request.setRawHeader("access-token", c->token.toUtf8());
        QNetworkReply* reply = method == "GET" ? c->manager.get(request)
                                               : c->manager.post(request, QJsonDocument(body).toJson());
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, c, index, reply] {
            const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
            // The code is recorded whatever it is, and the chain goes on after an error too. A
            // reply that is not JSON is recorded as 0, so the list shows which step failed first.
            c->codes.append(envelope.value("code").toInt());
            const QJsonObject data = envelope.value("data").toObject();
            // Two replies carry something that later steps need: the login gives the token for
            // steps 1 to 5, and the new scheme's id is used by the rename in step 3 and by the
            // checks at the end.
            if (c->step == 0) {
                c->token = data.value("access_token").toString();
            } else if (c->step == 2) {
                c->mapId = data.value("map_id").toString();
            }
            reply->deleteLater();
            // The step is advanced before the next call, since runStep chooses the request by it.
            // Within a client the requests are thus strictly one after another; the overlap is
            // between clients.
            ++c->step;
            runStep(c, index);
        });
    };
    for (int i = 0; i < Clients; ++i) {
        // Held by pointer because a client contains a network manager, which cannot be moved, and
        // because the handlers keep the raw address while the vector grows.
        clients.push_back(std::make_unique<Client>());
        // Even indexes become demo and odd ones demo2, which makes 10 clients for each user.
        clients.back()->user = i % 2 ? kDemo2 : kDemo;
    }
    for (int i = 0; i < Clients; ++i) {
        runStep(clients[size_t(i)].get(), i);
    }
    // The requests started above make progress while this line runs the event loop. It returns as
    // soon as the last client is done and fails after two minutes.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->done; }), 120000);

    for (const auto& c : clients) {
        QCOMPARE(c->codes, (QList<int>{200, 200, 200, 200, 200, 200}));
    }
    for (ApiClient* owner : {m_demo.get(), m_demo2.get()}) {
        const QJsonArray schemes =
            owner->get(QStringLiteral("/apiv1/keyboard_map/mapConfigList")).data().toArray();
        const QJsonArray groups = owner->get(QStringLiteral("/apiv1/device/ccGroupList")).data().toArray();
        for (int i = 0; i < Clients; ++i) {
            // True when client and list owner are the same user. Client 3 is demo2, so for the
            // demo user's list this gives false == true, which is false, and its scheme must be
            // absent there.
            const bool mine = (clients[size_t(i)]->user == kDemo) == (owner == m_demo.get());
            const QJsonObject scheme = schemeById(schemes, clients[size_t(i)]->mapId);
            QCOMPARE(!scheme.isEmpty(), mine);
            if (mine) {
                // The client's number is part of the name, so a rename that landed on another
                // client's scheme would be noticed.
                QCOMPARE(scheme.value("map_name").toString(), QStringLiteral("client %1").arg(i));
                // The group's id is not kept during the run, so it is looked up by name. The
                // client number makes that name unique among the 20.
                const bool hasGroup = std::any_of(groups.begin(), groups.end(), [i](const QJsonValue& g) {
                    return g.toObject().value("cc_group_name").toString() ==
                           QStringLiteral("group %1").arg(i);
                });
                QVERIFY(hasGroup);
            }
        }
    }
}

// Runs the tests under a QCoreApplication, which supplies the event loop that the network requests
// need without requiring a display.
QTEST_GUILESS_MAIN(TestDevCloudApi)
#include "tst_devcloudapi.moc"
