// A simulated device streaming its busy game scene through the link emulator (tools/linkemu) to
// the streaming library, as the client's stream controller starts it: a link that narrows makes
// the device lower its rate and picture instead of queueing, and a link that goes silent or is
// reset is reported lost while it is down and streams again once it is back.

#include "devices/devicehub.h"
#include "swplay/swdatasource.h"
#include "swplay/swdatasourcelistener.h"
#include "swplay/swplayer.h"
#include "swplay/videodisplaywinbase.h"
#include "swplay/videolevel.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <mutex>
#include <vector>

namespace {
const VideoLevel kLevels[7] = {
    {2, 720, 1280, 25, 15, 6144, 100, 0, 0, 100, 50}, {2, 720, 1280, 25, 15, 6144, 100, 0, 0, 100, 50},
    {2, 720, 1280, 25, 15, 4096, 100, 0, 0, 100, 50}, {2, 576, 1024, 20, 10, 2048, 100, 0, 0, 100, 50},
    {2, 480, 848, 15, 15, 1024, 100, 0, 0, 100, 50},  {2, 240, 424, 15, 15, 512, 100, 0, 0, 100, 50},
    {2, 144, 218, 5, 1, 256, 100, 0, 0, 100, 50}};
constexpr int kWaitMs = 30000;

// The connection states in the order the library reported them, and its last play information
// (its network thread).
class StateListener : public SWDataSourceListener
{
public:
    void onSensorRequest(int, int, int, int) override {}
    void onSensorRequest(int, int) override {}
    void onPlayInfo(const char* json) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_playInfo = QJsonDocument::fromJson(QByteArray(json)).object();
    }
    int playInfo(const char* name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_playInfo.value(QLatin1String(name)).toInt(-1);
    }
    void onVideoLevelChanged(int, int, int) override {}
    void onConnectionStateChanged(int state, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_states.push_back(state);
    }
    std::vector<int> states()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_states;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_states;
    QJsonObject m_playInfo;
};

class CountingDisplay : public VideoDisplayWinBase
{
public:
    void onNewFrame() override { ++frames; }
    std::atomic<int> frames{0};
};
} // namespace

class TestDeviceLink : public QObject
{
    Q_OBJECT

private:
    static constexpr const char* kPad = "PAD-L";

    DeviceHub* m_hub = nullptr;
    QProcess m_link;
    int m_linkPort = 0;
    std::unique_ptr<StateListener> m_listener;
    std::unique_ptr<CountingDisplay> m_display;
    std::shared_ptr<SWPlayer> m_player;
    std::shared_ptr<SWDataSource> m_source;

    QJsonObject stream() const
    {
        const QJsonArray links = m_hub->stats(QLatin1String(kPad)).value(QStringLiteral("links")).toArray();
        return links.isEmpty() ? QJsonObject() : links.last().toObject();
    }
    int stat(const char* name) const { return int(stream().value(QLatin1String(name)).toDouble(-1)); }
    int streamWidth() const
    {
        return m_hub->stats(QLatin1String(kPad)).value(QStringLiteral("width")).toInt();
    }
    void command(const QByteArray& line)
    {
        m_link.write(line + '\n');
        m_link.waitForBytesWritten(1000);
    }
    bool startLink(const QStringList& arguments)
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/linkemu");
        m_link.start(program,
                     QStringList{QStringLiteral("--target"), QString::number(m_hub->port())} + arguments);
        if (!m_link.waitForStarted(5000))
            return false;
        while (m_link.canReadLine() || m_link.waitForReadyRead(5000)) {
            const QByteArray line = m_link.readLine().trimmed();
            if (line.startsWith("linkemu-ready ")) {
                m_linkPort = line.mid(14).toInt();
                return true;
            }
        }
        return false;
    }
    void startSession()
    {
        m_listener = std::make_unique<StateListener>();
        m_display = std::make_unique<CountingDisplay>();
        m_player = std::make_shared<SWPlayer>();
        m_source = std::make_shared<SWDataSource>(m_player->getId(), m_listener.get());
        m_source->setLoginParams("127.0.0.1", m_linkPort, 42, "session-l", kPad, 0);
        m_source->setPlayParams("", -1, 0, 0, 0, 0, 0, 0, -1, -1, 3, 1, 0);
        m_source->setBusinessType(1);
        m_source->setVideoLevels(kLevels, 7);
        m_source->screenCast(3);
        m_source->setVideoLevel(0);
        m_player->setDataSource(m_source);
        m_display->setDstFormat(-1, 720, 1280, 0);
        m_player->setDisplay(m_display.get());
        m_player->start();
    }

private slots:
    void init()
    {
        m_hub = new DeviceHub;
        QVERIFY(m_hub->listen(QHostAddress::LocalHost, 0));
        m_hub->addDevice(QLatin1String(kPad), QStringLiteral("Phone L"));
        m_hub->setSessionValidator(
            [](const QString&, const QString&, const QString&, QString*) { return true; });
        QVERIFY(m_hub->setContent(QLatin1String(kPad), QStringLiteral("game")));
        QVERIFY(startLink({QStringLiteral("--rtt"), QStringLiteral("30"), QStringLiteral("--down"),
                           QStringLiteral("20000"), QStringLiteral("--up"), QStringLiteral("10000"),
                           QStringLiteral("--queue-down"), QStringLiteral("100000")}));
        startSession();
        QTRY_VERIFY_WITH_TIMEOUT(m_display->frames > 0, kWaitMs);
    }
    void cleanup()
    {
        if (!m_source)
            return;
        m_source->screenCast(0);
        m_player->detachDataSource();
        m_player->stop();
        m_source->stop();
        m_player.reset();
        m_source.reset();
        m_display.reset();
        m_listener.reset();
        m_link.closeWriteChannel();
        if (!m_link.waitForFinished(5000))
            m_link.kill();
        delete m_hub;
        m_hub = nullptr;
    }

    void narrowLinkShrinksTheStreamWithoutAQueue()
    {
        // The busy scene takes the level's full rate while the link has room.
        QTRY_VERIFY_WITH_TIMEOUT(stat("rateKbps") >= 6000, kWaitMs);
        QCOMPARE(streamWidth(), 720);
        command("rate down 1500");
        // The rate follows the link down, and automatic quality moves to a smaller picture.
        QTRY_VERIFY_WITH_TIMEOUT(stat("rateKbps") > 0 && stat("rateKbps") <= 1500, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(streamWidth() < 720, kWaitMs);
        // The device's estimate of the link's rate reads the narrow link, and reaches the client's
        // play information with the device's queue.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_listener->playInfo("linkKbps") >= 750 && m_listener->playInfo("linkKbps") <= 2250, kWaitMs);
        QVERIFY(m_listener->playInfo("senderQueueBytes") >= 0);
        // Meanwhile the device never held more than its bound (and a picture) unsent, where before
        // it queued up to 4 MiB.
        int worst = 0;
        int bound = 0;
        for (int i = 0; i < 30; ++i) {
            QTest::qWait(100);
            worst = qMax(worst, stat("unsentBytes"));
            bound = qMax(bound, stat("unsentBound"));
        }
        QVERIFY(bound > 0);
        QVERIFY2(worst <= bound + 128 * 1024, qPrintable(QStringLiteral("%1 > %2").arg(worst).arg(bound)));
        // The link comes back: so does the rate.
        command("rate down 20000");
        QTRY_VERIFY_WITH_TIMEOUT(stat("rateKbps") >= 4500, kWaitMs);
    }

    void cutLinkIsReportedAndThePictureReturns_data()
    {
        QTest::addColumn<QByteArray>("cut");
        QTest::newRow("silent") << QByteArray("cut silent 4000");
        QTest::newRow("reset") << QByteArray("cut reset");
    }
    void cutLinkIsReportedAndThePictureReturns()
    {
        QFETCH(QByteArray, cut);
        QTRY_VERIFY_WITH_TIMEOUT(!m_listener->states().empty() &&
                                     m_listener->states().back() == SWDataSourceListener::StateConnected,
                                 kWaitMs);
        const size_t before = m_listener->states().size();
        command(cut);
        // Lost while the link is down (a silent one too: the device pings every 50 ms) ...
        QTRY_VERIFY_WITH_TIMEOUT(m_listener->states().size() > before, kWaitMs);
        QCOMPARE(m_listener->states()[before], int(SWDataSourceListener::StateReconnecting));
        const int frames = m_display->frames;
        // ... and streaming again once it is back.
        QTRY_VERIFY_WITH_TIMEOUT(m_listener->states().back() == SWDataSourceListener::StateConnected,
                                 kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_display->frames > frames, kWaitMs);
    }
};

QTEST_MAIN(TestDeviceLink)
#include "tst_devicelink.moc"
