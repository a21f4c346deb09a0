#include "support/mp4probe.h"
#include "support/tonemeter.h"

#include "h264testencoder.h"
#include "session/mp4writer.h"
#include "session/screenrecorder.h"
#include "testpattern.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <opus.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace {

// The recorder's clock in these tests: the time a picture or a packet is received.
std::atomic<int64_t> g_nowUs{0};

// A recorder on the test clock.
class TestRecorder : public ScreenRecorder
{
public:
    TestRecorder()
    {
        setClock([] { return g_nowUs.load(); });
    }
};

// A device's stream as the data source's observer sees it: real x264 access units, received
// 33 ms apart.
class Stream
{
public:
    Stream(int width, int height) : m_encoder(width, height, 30, 2000), m_picture(width, height) {}

    // Feeds n pictures (the first a key frame when key) at 33 ms steps of the device's clock and of
    // the receiving one.
    void feed(ScreenRecorder& recorder, int n, bool key)
    {
        for (int i = 0; i < n; ++i) {
            m_picture.fillUi(m_frame++);
            feedPicture(recorder, key && i == 0, m_timeUs);
            m_timeUs += m_still ? 0 : 33333;
            g_nowUs += 33333;
        }
    }
    // Feeds the picture held (the first UI moment unless changed), stamped deviceUs by the device.
    void feedPicture(ScreenRecorder& recorder, bool key, uint64_t deviceUs)
    {
        bool keyFrame = false;
        const std::vector<uint8_t> unit = m_encoder.encode(m_picture, key, &keyFrame);
        QVERIFY(!unit.empty());
        recorder.onAccessUnit(unit.data(), unit.size(), keyFrame, deviceUs);
    }
    swtesting::TestPattern& picture() { return m_picture; }
    void setTime(uint64_t us) { m_timeUs = us; }
    // Every picture is stamped with the time set, as a still screen's picture sent again is.
    void setStill(bool still) { m_still = still; }

private:
    swtesting::H264TestEncoder m_encoder;
    swtesting::TestPattern m_picture;
    int m_frame = 0;
    uint64_t m_timeUs = 5000000;
    bool m_still = false;
};

// The device's sound: Opus packets of 10 ms of a tone at 48 kHz, mono, as the simulated phone codes
// them.
class Tone
{
public:
    static constexpr int kRate = 48000;
    static constexpr int kPacketSamples = 480;
    static constexpr int kPacketUs = 10000;
    static constexpr double kHz = 880;

    Tone() : m_opus(opus_encoder_create(kRate, 1, OPUS_APPLICATION_RESTRICTED_LOWDELAY, &m_error)) {}
    ~Tone() { opus_encoder_destroy(m_opus); }

    // n packets of the tone, the first stamped deviceUs by the device, all received now.
    void feed(ScreenRecorder& recorder, int n, uint64_t deviceUs)
    {
        QVERIFY(m_error == OPUS_OK);
        for (int i = 0; i < n; ++i) {
            int16_t pcm[kPacketSamples];
            for (int16_t& sample : pcm) {
                sample = int16_t(12000 * std::sin(2 * M_PI * kHz * double(m_sample++) / kRate));
            }
            unsigned char packet[1500];
            const opus_int32 size = opus_encode(m_opus, pcm, kPacketSamples, packet, sizeof packet);
            QVERIFY(size > 0);
            recorder.onSoundPacket(packet, size_t(size), m_sequence++, deviceUs + uint64_t(i) * kPacketUs);
        }
    }

private:
    int m_error = OPUS_OK;
    OpusEncoder* m_opus;
    uint32_t m_sequence = 0;
    int64_t m_sample = 0;
};

// Stops the recording and waits for the writer's report; the files written.
QStringList stopAndWait(ScreenRecorder& recorder)
{
    QSignalSpy finished(&recorder, &ScreenRecorder::finished);
    recorder.stop();
    if (!finished.wait(10000)) {
        qWarning("the recorder did not report its files");
        return {};
    }
    return finished.at(0).at(0).toStringList();
}

} // namespace

// The recorder remuxes what it observes into MP4 files that libavformat reads back whole.
class ScreenRecorderTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void picturesBeforeTheFirstKeyFrameAreSkipped();
    void turnAndSizeChangeStartPlayableParts_data();
    void turnAndSizeChangeStartPlayableParts();
    void picturesLastUntilTheNextOrTheStop_data();
    void picturesLastUntilTheNextOrTheStop();
    void landscapeShowsUpright();
    void soundGoesIntoItsOwnTrack_data();
    void soundGoesIntoItsOwnTrack();
    void nothingRecordedLeavesNoFile();
    void unwritableFolderIsReported();
    void parameterSetsAreTakenFromAKeyFrame();
    void stoppingDoesNotWaitForTheDisk_data();
    void stoppingDoesNotWaitForTheDisk();

private:
    // All recordings go into the temporary folder, which is removed together with the test object.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void ScreenRecorderTest::picturesBeforeTheFirstKeyFrameAreSkipped()
{
    TestRecorder recorder;
    QSignalSpy wanted(&recorder, &ScreenRecorder::keyFrameWanted);
    Stream stream(360, 640);
    stream.feed(recorder, 1, true);
    QVERIFY(recorder.start(path("a.mp4"), 0));
    QCOMPARE(wanted.count(), 1);
    QVERIFY(!recorder.start(path("b.mp4"), 0));
    stream.feed(recorder, 3, false); // mid-stream pictures: no key frame to start from
    stream.feed(recorder, 20, true);
    const QStringList files = stopAndWait(recorder);
    QCOMPARE(files, QStringList{path("a.mp4")});
    QCOMPARE(recorder.framesWritten(), 20);
    stream.feed(recorder, 5, true); // after the stop nothing is taken
    const Mp4Probe probe = Mp4Probe::read(files.at(0));
    QVERIFY2(probe.opened, qPrintable(probe.error));
    QCOMPARE(probe.packets, 20);
    QCOMPARE(probe.decoded, 20);
    QCOMPARE(probe.size, QSize(360, 640));
    QCOMPARE(probe.rotation, 0.0);
    QVERIFY(probe.seconds > 0.5 && probe.seconds < 0.8);
}

void ScreenRecorderTest::turnAndSizeChangeStartPlayableParts_data()
{
    QTest::addColumn<bool>("turn");
    QTest::addColumn<QSize>("secondSize");
    QTest::newRow("device turns") << true << QSize(360, 640);
    QTest::newRow("new quality") << false << QSize(240, 424);
    QTest::newRow("new connection, same stream") << false << QSize(360, 640);
}

void ScreenRecorderTest::turnAndSizeChangeStartPlayableParts()
{
    QFETCH(bool, turn);
    QFETCH(QSize, secondSize);
    TestRecorder recorder;
    Stream first(360, 640);
    QVERIFY(recorder.start(path("rec.mp4"), 0));
    first.feed(recorder, 10, true);
    Stream second(secondSize.width(), secondSize.height());
    second.setTime(9000000);
    if (turn) {
        recorder.onRotation(1);
    } else {
        recorder.onStreamRestart(0);
    }
    second.feed(recorder, 7, true);
    const QStringList files = stopAndWait(recorder);
    QCOMPARE(recorder.framesWritten(), 17);
    const bool split = turn || secondSize != QSize(360, 640);
    if (!split) {
        // The same parameters go on in the same file.
        QCOMPARE(files, QStringList{path("rec.mp4")});
        QCOMPARE(Mp4Probe::read(files.at(0)).decoded, 17);
        return;
    }
    QCOMPARE(files, (QStringList{path("rec.mp4"), path("rec-2.mp4")}));
    const Mp4Probe a = Mp4Probe::read(files.at(0));
    const Mp4Probe b = Mp4Probe::read(files.at(1));
    QVERIFY2(a.opened && b.opened, qPrintable(a.error + b.error));
    QCOMPARE(a.decoded, 10);
    QCOMPARE(b.decoded, 7);
    QCOMPARE(b.size, secondSize);
    QCOMPARE(a.rotation, 0.0);
    QCOMPARE(b.rotation, turn ? 90.0 : 0.0);
}

void ScreenRecorderTest::picturesLastUntilTheNextOrTheStop_data()
{
    QTest::addColumn<QVector<qint64>>("deviceUs");
    QTest::addColumn<QVector<qint64>>("receivedUs");
    QTest::addColumn<qint64>("stopUs");
    QTest::addColumn<QVector<double>>("times");
    QTest::addColumn<double>("seconds");
    // A still screen: the device sends its picture again (asked for key frames) with the time it
    // was drawn.
    QTest::newRow("still screen") << QVector<qint64>{5000000, 5000000, 5000000}
                                  << QVector<qint64>{0, 1000000, 2000000} << qint64(3100000)
                                  << QVector<double>{0, 1, 2} << 3.1;
    QTest::newRow("device clock went back (another connection)")
        << QVector<qint64>{5000000, 100, 33433} << QVector<qint64>{0, 40000, 80000} << qint64(500000)
        << QVector<double>{0, 0.04, 0.08} << 0.5;
    QTest::newRow("received at one instant")
        << QVector<qint64>{5000000, 5033333, 5066666} << QVector<qint64>{0, 0, 0} << qint64(0)
        << QVector<double>{0, 0.000001, 0.000002} << 0.000003;
}

// Pictures carry the time they were received, and the last one is shown until the stop.
void ScreenRecorderTest::picturesLastUntilTheNextOrTheStop()
{
    QFETCH(QVector<qint64>, deviceUs);
    QFETCH(QVector<qint64>, receivedUs);
    QFETCH(qint64, stopUs);
    QFETCH(QVector<double>, times);
    QFETCH(double, seconds);
    const int64_t origin = g_nowUs += 10000000;
    TestRecorder recorder;
    QVERIFY(recorder.start(path("still.mp4"), 0));
    Stream stream(240, 424);
    for (int i = 0; i < deviceUs.size(); ++i) {
        g_nowUs = origin + receivedUs.at(i);
        stream.feedPicture(recorder, i == 0, uint64_t(deviceUs.at(i)));
    }
    g_nowUs = origin + stopUs;
    const Mp4Probe probe = Mp4Probe::read(stopAndWait(recorder).value(0));
    QVERIFY2(probe.opened, qPrintable(probe.error));
    QCOMPARE(probe.decoded, times.size());
    QCOMPARE(probe.pictureTimes.size(), times.size());
    for (int i = 0; i < times.size(); ++i) {
        QVERIFY2(qAbs(probe.pictureTimes.at(i) - times.at(i)) < 0.0000005,
                 qPrintable(QStringLiteral("picture %1 at %2 s").arg(i).arg(probe.pictureTimes.at(i))));
    }
    QVERIFY2(qAbs(probe.videoSeconds - seconds) < 0.0000015, qPrintable(QString::number(probe.videoSeconds)));
}

// The device draws a landscape screen a quarter turn clockwise into its portrait picture; the file
// shows it upright to a player that turns the picture as the display matrix says.
void ScreenRecorderTest::landscapeShowsUpright()
{
    TestRecorder recorder;
    QVERIFY(recorder.start(path("landscape.mp4"), 1));
    Stream stream(240, 424);
    // The upright screen, 424 x 240, is white with a red corner at its top left (where its status
    // bar begins); turned clockwise, that corner is the picture's top right.
    stream.picture().fillSolid(255, 255, 255);
    stream.picture().fillRect(240 - 64, 0, 64, 64, 255, 0, 0);
    stream.feedPicture(recorder, true, 1000);
    g_nowUs += 100000;
    QImage shown;
    const Mp4Probe probe = Mp4Probe::read(stopAndWait(recorder).value(0),
                                          [&shown](const QImage& image, double) { shown = image; });
    QVERIFY2(probe.opened, qPrintable(probe.error));
    QCOMPARE(probe.rotation, 90.0); // libavutil's angle: anticlockwise
    QCOMPARE(shown.size(), QSize(424, 240));
    const auto isRed = [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    QVERIFY(isRed(shown.pixelColor(16, 16)));
    for (const QPoint corner : {QPoint(424 - 16, 16), QPoint(16, 240 - 16), QPoint(424 - 16, 240 - 16)}) {
        QVERIFY(!isRed(shown.pixelColor(corner)));
    }
}

void ScreenRecorderTest::soundGoesIntoItsOwnTrack_data()
{
    QTest::addColumn<bool>("withSound");
    QTest::addColumn<int>("formatChannels"); // 0: no format told
    QTest::addColumn<bool>("still");         // the pictures are sent again with an old time
    QTest::newRow("with sound") << true << 1 << false;
    QTest::newRow("with sound, still screen") << true << 1 << true;
    QTest::newRow("without sound") << false << 1 << false;
    QTest::newRow("with sound, format unknown") << true << 0 << false;
    QTest::newRow("with sound the file cannot carry") << true << 6 << false;
}

// A recording with sound stores the device's packets in an Opus track as long as the pictures,
// each sound at the time of the picture the device showed with it; the silence between is silent.
void ScreenRecorderTest::soundGoesIntoItsOwnTrack()
{
    QFETCH(bool, withSound);
    QFETCH(int, formatChannels);
    QFETCH(bool, still);
    TestRecorder recorder;
    QVERIFY(recorder.start(path("sound.mp4"), 0, withSound));
    if (formatChannels > 0) {
        recorder.onSoundFormat(1, Tone::kRate, formatChannels, Tone::kPacketUs);
    }
    Stream stream(240, 424);
    stream.setTime(still ? 1000 : 7000000);
    stream.setStill(still);
    Tone tone;
    stream.feed(recorder, 15, true);
    // The tone starts with the 16th picture (0.5 s into the file); its ten packets come at once.
    tone.feed(recorder, 10, 7000000 + 15 * 33333);
    stream.feed(recorder, 15, false);
    const Mp4Probe probe = Mp4Probe::read(stopAndWait(recorder).value(0));
    QVERIFY2(probe.opened, qPrintable(probe.error));
    QCOMPARE(probe.decoded, 30);
    QVERIFY(qAbs(probe.videoSeconds - 1.0) < 0.001);
    QCOMPARE(probe.hasSound, withSound && formatChannels == 1);
    if (!probe.hasSound) {
        return;
    }
    QVERIFY2(qAbs(probe.soundSeconds - probe.videoSeconds) < 0.1,
             qPrintable(QString::number(probe.soundSeconds)));
    QCOMPARE(probe.soundRate, Tone::kRate);
    const double start = probe.soundStart + ToneMeter::onset(probe.sound, probe.soundRate, 0.05);
    QVERIFY2(qAbs(start - 0.5) < 0.04, qPrintable(QString::number(start)));
    const std::vector<int16_t> before(probe.sound.begin(), probe.sound.begin() + Tone::kRate * 4 / 10);
    QVERIFY(ToneMeter::rms(before) < 0.01);
    const auto middle = probe.sound.begin() + long((start + 0.03) * Tone::kRate);
    const std::vector<int16_t> sounding(middle, middle + 2400);
    QVERIFY(qAbs(ToneMeter::dominantFrequency(sounding, Tone::kRate) - Tone::kHz) <= 3);
}

void ScreenRecorderTest::nothingRecordedLeavesNoFile()
{
    Stream stream(240, 424);
    stream.feed(*std::make_unique<TestRecorder>(), 1, true);
    for (const bool pictures : {false, true}) {
        TestRecorder recorder;
        const QString file = path(pictures ? "nokey.mp4" : "idle.mp4");
        QVERIFY(recorder.start(file, 0));
        if (pictures) {
            stream.feed(recorder, 4, false); // no key frame came
        }
        QVERIFY(stopAndWait(recorder).isEmpty());
        QVERIFY(recorder.error().isEmpty());
        QVERIFY(!QFile::exists(file));
    }
}

void ScreenRecorderTest::unwritableFolderIsReported()
{
    TestRecorder recorder;
    QVERIFY(recorder.start(path("missing/folder/rec.mp4"), 0));
    Stream stream(240, 424);
    stream.feed(recorder, 3, true);
    QVERIFY(stopAndWait(recorder).isEmpty());
    QVERIFY(!recorder.error().isEmpty());
    QVERIFY(!recorder.isRecording());
    // The recorder is usable again.
    QVERIFY(recorder.start(path("again.mp4"), 0));
    stream.feed(recorder, 2, true);
    QCOMPARE(stopAndWait(recorder).size(), 1);
    QVERIFY(recorder.error().isEmpty());
}

void ScreenRecorderTest::parameterSetsAreTakenFromAKeyFrame()
{
    swtesting::H264TestEncoder encoder(240, 424, 30, 1000);
    swtesting::TestPattern picture(240, 424);
    picture.fillUi(0);
    bool key = false;
    const std::vector<uint8_t> idr = encoder.encode(picture, true, &key);
    QVERIFY(key);
    const QByteArray sets = Mp4Writer::parameterSets(idr.data(), idr.size());
    // Four-byte start codes, an SPS (type 7) then a PPS (type 8), no slice.
    QVERIFY(sets.startsWith(QByteArray("\0\0\0\1", 4)));
    // The low five bits of the byte after the start code hold the NAL unit type.
    QCOMPARE(sets.at(4) & 0x1f, 7);
    // The search starts at 5, past the first start code and its header byte, so it finds the
    // second unit.
    const int pps = sets.indexOf(QByteArray("\0\0\0\1", 4), 5);
    QVERIFY(pps > 0);
    QCOMPARE(sets.at(pps + 4) & 0x1f, 8);
    QVERIFY(sets.size() < int(idr.size()));
    const std::vector<uint8_t> p = encoder.encode(picture, false, &key);
    QVERIFY(!key);
    QVERIFY(Mp4Writer::parameterSets(p.data(), p.size()).isEmpty());
    // A three-byte start code, the lone header 0x67 (0x67 & 0x1f = 7, an SPS), then a start code
    // with nothing after it. The result is one four-byte start code plus that header, 5 bytes, and
    // the empty unit adds nothing.
    const uint8_t garbage[] = {0, 0, 1, 0x67, 0, 0, 1};
    QCOMPARE(Mp4Writer::parameterSets(garbage, sizeof garbage).size(), 5);
}

void ScreenRecorderTest::stoppingDoesNotWaitForTheDisk_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("stop") << false;
    QTest::newRow("recorder destroyed") << true;
}

// The recording goes into a pipe nobody reads yet, so the writer cannot even open its file: the
// stop (or the recorder's destruction) returns all the same, and the files are reported once the
// writer gets through.
void ScreenRecorderTest::stoppingDoesNotWaitForTheDisk()
{
    QFETCH(bool, destroy);
    const QString pipe = path(destroy ? "destroyed.mp4" : "stopped.mp4");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    auto recorder = std::make_unique<TestRecorder>();
    QSignalSpy finished(recorder.get(), &ScreenRecorder::finished);
    QVERIFY(recorder->start(pipe, 0));
    Stream stream(240, 424);
    stream.feed(*recorder, 5, true);
    recorder->stop();
    QVERIFY(!recorder->isRecording());
    QVERIFY(recorder->isFinishing());
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
    if (destroy) {
        recorder.reset();
    }

    // Opening the pipe's other end lets the writer through; whatever it then makes of a file that
    // cannot seek, it reports.
    std::thread reader([&pipe] {
        QFile file(pipe);
        if (file.open(QIODevice::ReadOnly)) {
            file.readAll();
        }
    });
    if (destroy) {
        ScreenRecorder::finishPending();
    } else {
        QVERIFY(finished.wait(10000));
        QVERIFY(!recorder->isFinishing());
    }
    reader.join();
}

QTEST_GUILESS_MAIN(ScreenRecorderTest)

#include "tst_screenrecorder.moc"
