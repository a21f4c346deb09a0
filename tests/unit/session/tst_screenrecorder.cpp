#include "support/mp4probe.h"

#include "h264testencoder.h"
#include "session/mp4writer.h"
#include "session/screenrecorder.h"
#include "testpattern.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <memory>
#include <thread>

namespace {

// A device's stream as the data source's observer sees it: real x264 access units.
class Stream
{
public:
    Stream(int width, int height) : m_encoder(width, height, 30, 2000), m_picture(width, height) {}

    // Feeds n pictures (the first a key frame when key) at 33 ms steps.
    void feed(ScreenRecorder& recorder, int n, bool key)
    {
        for (int i = 0; i < n; ++i) {
            m_picture.fillUi(m_frame++);
            bool keyFrame = false;
            const std::vector<uint8_t> unit = m_encoder.encode(m_picture, key && i == 0, &keyFrame);
            QVERIFY(!unit.empty());
            recorder.onAccessUnit(unit.data(), unit.size(), keyFrame, m_timeUs);
            m_timeUs += 33333;
        }
    }
    void setTime(uint64_t us) { m_timeUs = us; }

private:
    swtesting::H264TestEncoder m_encoder;
    swtesting::TestPattern m_picture;
    int m_frame = 0;
    uint64_t m_timeUs = 5000000;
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
    void stalledTimestampsStillPlay();
    void nothingRecordedLeavesNoFile();
    void unwritableFolderIsReported();
    void parameterSetsAreTakenFromAKeyFrame();
    void stoppingDoesNotWaitForTheDisk_data();
    void stoppingDoesNotWaitForTheDisk();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void ScreenRecorderTest::picturesBeforeTheFirstKeyFrameAreSkipped()
{
    ScreenRecorder recorder;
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
    ScreenRecorder recorder;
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
    QCOMPARE(qAbs(b.rotation), turn ? 90.0 : 0.0);
}

void ScreenRecorderTest::stalledTimestampsStillPlay()
{
    ScreenRecorder recorder;
    QVERIFY(recorder.start(path("still.mp4"), 0));
    Stream stream(240, 424);
    stream.feed(recorder, 1, true);
    stream.setTime(100); // the clock went back (another connection): pictures keep their order
    stream.feed(recorder, 4, false);
    const Mp4Probe probe = Mp4Probe::read(stopAndWait(recorder).value(0));
    QVERIFY2(probe.opened, qPrintable(probe.error));
    QCOMPARE(probe.packets, 5);
    QCOMPARE(probe.decoded, 5);
}

void ScreenRecorderTest::nothingRecordedLeavesNoFile()
{
    Stream stream(240, 424);
    stream.feed(*std::make_unique<ScreenRecorder>(), 1, true);
    for (const bool pictures : {false, true}) {
        ScreenRecorder recorder;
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
    ScreenRecorder recorder;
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
    QCOMPARE(sets.at(4) & 0x1f, 7);
    const int pps = sets.indexOf(QByteArray("\0\0\0\1", 4), 5);
    QVERIFY(pps > 0);
    QCOMPARE(sets.at(pps + 4) & 0x1f, 8);
    QVERIFY(sets.size() < int(idr.size()));
    const std::vector<uint8_t> p = encoder.encode(picture, false, &key);
    QVERIFY(!key);
    QVERIFY(Mp4Writer::parameterSets(p.data(), p.size()).isEmpty());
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
    auto recorder = std::make_unique<ScreenRecorder>();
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
