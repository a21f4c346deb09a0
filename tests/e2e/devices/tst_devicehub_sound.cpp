// The device hub's sound driven through the streaming library: a tap's tone decoded at its frequency,
// beside the frame that answers the tap, only for a client that asked for sound.

#include "devices/devicehub.h"
#include "devices/phonerenderer.h"
#include "devices/tonesynth.h"
#include "support/tonemeter.h"
#include "swplay/accessunitobserver.h"
#include "swplay/soundsink.h"
#include "swplay/swdatasource.h"
#include "swplay/swdatasourcelistener.h"
#include "swplay/swplayer.h"
#include "swplay/videodisplaywinbase.h"
#include "wireclient.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace {
qint64 monotonicUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Keeps every decoded sample and the timestamps of the packets (network thread).
class RecordingSoundSink : public swplay::SoundSink
{
public:
    struct Chunk
    {
        uint64_t timestampUs;
        std::vector<int16_t> samples;
    };
    void onSoundFormat(int sampleRate, int channels) override
    {
        m_rate = sampleRate;
        m_channels = channels;
    }
    void onSoundSamples(const int16_t* samples, int frames, uint64_t timestampUs) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_chunks.push_back({timestampUs, std::vector<int16_t>(samples, samples + frames * m_channels)});
    }
    std::vector<Chunk> chunks()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_chunks;
    }
    // The samples of the chunks that sound from us on, one after the other, and the first one's
    // timestamp (0 when none does yet).
    std::vector<int16_t> samplesFrom(qint64 us, qint64* firstUs = nullptr)
    {
        std::vector<int16_t> all;
        for (const Chunk& chunk : chunks()) {
            if (qint64(chunk.timestampUs) < us)
                continue;
            if (all.empty() && firstUs)
                *firstUs = qint64(chunk.timestampUs);
            all.insert(all.end(), chunk.samples.begin(), chunk.samples.end());
        }
        return all;
    }
    std::atomic<int> m_rate{0};
    std::atomic<int> m_channels{0};

private:
    std::mutex m_mutex;
    std::vector<Chunk> m_chunks;
};

// The timestamps of the access units received (network thread).
class TimestampObserver : public swplay::AccessUnitObserver
{
public:
    void onAccessUnit(const uint8_t*, size_t, bool, uint64_t timestampUs) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_timestamps.push_back(timestampUs);
    }
    void onStreamRestart(int) override {}
    void onRotation(int) override {}
    // The first access unit captured at or after us; 0 when none arrived yet.
    uint64_t firstAtOrAfter(qint64 us)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (uint64_t t : m_timestamps) {
            if (qint64(t) >= us)
                return t;
        }
        return 0;
    }

private:
    std::mutex m_mutex;
    std::vector<uint64_t> m_timestamps;
};

class MarkerDisplay : public VideoDisplayWinBase
{
public:
    void onScreenRotation(int) override {}
    void onNewFrame() override { ++m_frames; }
    bool showsMarker(const QPoint& p)
    {
        lockFrameBuffer();
        bool marker = false;
        if (m_frameBuffer && m_frameWidth > p.x() && m_frameHeight > p.y()) {
            const uint8_t* px = m_frameBuffer + (size_t(p.y()) * size_t(m_frameWidth) + size_t(p.x())) * 4;
            const QColor c = PhoneRenderer::touchMarkerColor();
            marker =
                qAbs(px[2] - c.red()) < 48 && qAbs(px[1] - c.green()) < 48 && qAbs(px[0] - c.blue()) < 48;
        }
        unlockFrameBuffer();
        return marker;
    }
    std::atomic<int> m_frames{0};
};
} // namespace

class TestDeviceHubSound : public QObject
{
    Q_OBJECT

private:
    static constexpr const char* kPad = "PAD-A";
    static constexpr const char* kSession = "session-a";
    const QPoint m_tapPoint{360, 300}; // the home screen's clock area: a tap there opens nothing

    DeviceHub* m_hub = nullptr;
    SWDataSourceListener m_listener;
    RecordingSoundSink m_sink;
    TimestampObserver m_observer;
    std::unique_ptr<MarkerDisplay> m_display;
    std::shared_ptr<SWPlayer> m_player;
    std::shared_ptr<SWDataSource> m_source;

    qint64 deviceFigure(const char* name) const
    {
        return qint64(m_hub->stats(QLatin1String(kPad)).value(QLatin1String(name)).toDouble());
    }

    // Presses at the tap point until the frame that shows the press is painted, then lets go until
    // the marker is gone. Returns the time of the press on the test's (and the device's) clock.
    qint64 tap()
    {
        const int x = m_tapPoint.x();
        const int y = m_tapPoint.y();
        const qint64 pressedUs = monotonicUs();
        m_source->sendTouchEvent(0, 1, &x, &y, nullptr);
        if (!QTest::qWaitFor([this] { return m_display->showsMarker(m_tapPoint); }, 30000))
            return 0;
        const int none = -1;
        m_source->sendTouchEvent(1, 1, &none, &none, nullptr);
        if (!QTest::qWaitFor([this] { return !m_display->showsMarker(m_tapPoint); }, 30000))
            return 0;
        return pressedUs;
    }

private slots:
    void init()
    {
        m_hub = new DeviceHub;
        QVERIFY(m_hub->listen(QHostAddress::LocalHost, 0));
        m_hub->addDevice(QLatin1String(kPad), QStringLiteral("Phone A"));
        m_hub->setSessionValidator([](const QString& pad, const QString& session, const QString&, QString*) {
            return pad == QLatin1String(kPad) && session == QLatin1String(kSession);
        });
        m_display = std::make_unique<MarkerDisplay>();
        m_player = std::make_shared<SWPlayer>();
        m_source = std::make_shared<SWDataSource>(m_player->getId(), &m_listener);
        m_source->setLoginParams("127.0.0.1", m_hub->port(), 42, kSession, kPad, 0);
        m_source->screenCast(3);
        m_player->setSoundSink(&m_sink);
        m_source->setAccessUnitObserver(&m_observer);
        m_player->setDataSource(m_source);
        m_display->setDstFormat(-1, 720, 1280, 0);
        m_player->setDisplay(m_display.get());
        m_player->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_display->m_frames > 0, 30000);
    }
    void cleanup()
    {
        m_player->detachDataSource();
        m_player->stop();
        m_source->stop();
        m_player.reset();
        m_source.reset();
        m_display.reset();
        delete m_hub;
        m_hub = nullptr;
    }

    void soundIsOffUntilAsked()
    {
        QVERIFY(tap() != 0);
        QCOMPARE(deviceFigure("soundClients"), 0);
        QCOMPARE(deviceFigure("soundPackets"), 0);
        QVERIFY(m_sink.chunks().empty());
        m_source->setSound(true);
        QTRY_COMPARE_WITH_TIMEOUT(deviceFigure("soundClients"), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_sink.m_rate.load(), ToneSynth::kSampleRate, 30000);
        QCOMPARE(m_sink.m_channels.load(), 1);
    }

    void tapToneArrivesWithItsFrame()
    {
        m_source->setSound(true);
        QTRY_COMPARE_WITH_TIMEOUT(deviceFigure("soundClients"), 1, 30000);
        const size_t toneSamples = size_t(ToneSynth::kSampleRate * ToneSynth::kTapMs / 1000);
        for (int round = 0; round < 3; ++round) {
            const qint64 pressedUs = tap();
            QVERIFY(pressedUs != 0);
            QTRY_VERIFY_WITH_TIMEOUT(m_sink.samplesFrom(pressedUs).size() >= toneSamples, 30000);
            qint64 soundUs = 0;
            const std::vector<int16_t> tone = m_sink.samplesFrom(pressedUs, &soundUs);
            // Past the fade in and the codec's look-ahead: the tap's tone.
            const std::vector<int16_t> steady(tone.begin() + 480, tone.begin() + long(toneSamples) - 240);
            const double hz = ToneMeter::dominantFrequency(steady, ToneSynth::kSampleRate);
            QVERIFY2(qAbs(hz - ToneSynth::kTapHz) <= 3, qPrintable(QString::number(hz)));
            QVERIFY(ToneMeter::rms(steady) > 0.1);
            // The sound starts when the device takes the press, and the frame that shows the
            // press is rendered right after that, so both carry timestamps of one clock, close
            // together. The bound tells that from stamps of another clock or of another press; how
            // close they are on a quiet machine is the benchmark's figure.
            const qint64 frameUs = qint64(m_observer.firstAtOrAfter(soundUs));
            QVERIFY(soundUs >= pressedUs && frameUs != 0);
            QVERIFY2(frameUs - soundUs <= 100000, qPrintable(QStringLiteral("press %1, sound %2, frame %3 us")
                                                                 .arg(pressedUs)
                                                                 .arg(soundUs)
                                                                 .arg(frameUs)));
        }
    }

    void mutedClientGetsNoPackets()
    {
        m_source->setSound(true);
        QTRY_COMPARE_WITH_TIMEOUT(deviceFigure("soundClients"), 1, 30000);
        QVERIFY(tap() != 0);
        QTRY_VERIFY_WITH_TIMEOUT(deviceFigure("soundPackets") >= ToneSynth::kTapMs / 10, 30000);
        m_source->setSound(false);
        QTRY_COMPARE_WITH_TIMEOUT(deviceFigure("soundClients"), 0, 30000);
        const qint64 packets = deviceFigure("soundPackets");
        const size_t chunks = m_sink.chunks().size();
        QVERIFY(tap() != 0); // its frame arrived: a tone would have been sent by now
        QVERIFY(tap() != 0);
        QCOMPARE(deviceFigure("soundPackets"), packets);
        QCOMPARE(m_sink.chunks().size(), chunks);
    }

    // Over the bare wire: the device sends sound only to a client whose hello announced it, and
    // only once that client turned it on.
    void soundOnlyForClientsThatAnnounceIt_data()
    {
        QTest::addColumn<int>("features");
        QTest::addColumn<bool>("turnedOn");
        QTest::addColumn<bool>("heard");
        QTest::newRow("announced and on") << int(swwire::kFeatureDeviceSound) << true << true;
        QTest::newRow("announced, never on") << int(swwire::kFeatureDeviceSound) << false << false;
        QTest::newRow("on without announcing") << 0 << true << false;
    }
    void soundOnlyForClientsThatAnnounceIt()
    {
        QFETCH(int, features);
        QFETCH(bool, turnedOn);
        QFETCH(bool, heard);
        swwire::Hello hello;
        hello.sessionId = kSession;
        hello.padCode = kPad;
        hello.features = uint8_t(features);
        WireClient client;
        QVERIFY(client.connectAndLogin(m_hub->port(), hello));
        const std::optional<swwire::Accept> accept = client.waitFor<swwire::Accept>();
        QVERIFY(accept);
        QVERIFY(accept->features & swwire::kFeatureDeviceSound); // every simulated device has sound
        if (turnedOn)
            client.send(swwire::SoundControl{true});
        QVERIFY(client.roundTrip()); // the sound control was taken
        size_t from = client.messages().size();
        client.send(swwire::Touch{0, {{m_tapPoint.x(), m_tapPoint.y(), 0}}});
        client.send(swwire::Touch{1, {{-1, -1, 0}}});
        if (heard) {
            const std::optional<swwire::SoundFormat> format = client.waitFor<swwire::SoundFormat>();
            QVERIFY(format);
            QCOMPARE(format->codec, swwire::kSoundCodecOpus);
            QVERIFY(client.waitFor<swwire::SoundPacket>(from));
            return;
        }
        // The press's own frame came, and a tone would have been sent beside it by now.
        QVERIFY(client.waitFor<swwire::Video>(from));
        const std::optional<size_t> pong = client.roundTrip();
        QVERIFY(pong);
        QTest::qWait(2 * ToneSynth::kTapMs);
        QVERIFY(client.roundTrip());
        for (const swwire::Message& message : client.messages()) {
            QVERIFY(!std::holds_alternative<swwire::SoundFormat>(message));
            QVERIFY(!std::holds_alternative<swwire::SoundPacket>(message));
        }
    }
};

QTEST_MAIN(TestDeviceHubSound)
#include "tst_devicehub_sound.moc"
