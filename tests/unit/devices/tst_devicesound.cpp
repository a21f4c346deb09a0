// The simulated phone's sound: the synthesiser's notes, and the device's Opus packets decoded by the
// streaming library's sound decoder.

#include "devices/soundstream.h"
#include "devices/soundworker.h"
#include "devices/tonesynth.h"
#include "sounddecoder.h"
#include "support/tonemeter.h"

#include <QtTest>

#include <chrono>

// Checks the sound path from cue to samples: first the synthesiser's raw output, then a whole cue
// that a worker encodes into Opus packets and a separate decoder turns back into PCM. Pitch is
// measured from the samples, so the codec need not reproduce them exactly. The last test covers
// the decoder's refusals and its recovery after a bad packet. The metatype declaration lets a cue
// serve as a test data column.
Q_DECLARE_METATYPE(ToneSynth::Cue)

namespace {
// Microseconds from the steady clock, which does not jump when the system time is changed.
qint64 monotonicUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

class TestDeviceSound : public QObject
{
    Q_OBJECT
private slots:
    void tapToneFadesInAndOut()
    {
        ToneSynth synth;
        QVERIFY(synth.idle());
        synth.play(ToneSynth::notes(ToneSynth::Cue::Tap));
        const int total = ToneSynth::kSampleRate / 10; // 100 ms
        std::vector<int16_t> pcm(static_cast<size_t>(total));
        synth.render(pcm.data(), total);
        QVERIFY(synth.idle());
        // Multiplying before dividing by 1000 keeps the integer result from losing samples to
        // rounding.
        const int toneSamples = ToneSynth::kSampleRate * ToneSynth::kTapMs / 1000;
        // No click: the first and last samples of the note are near silence, the middle is loud.
        QVERIFY(std::abs(pcm.front()) < 300);
        QVERIFY(std::abs(pcm[size_t(toneSamples - 1)]) < 300);
        // The middle half, from one quarter to three quarters of the note, keeps the quiet edges
        // out of the level and pitch measurements.
        const std::vector<int16_t> middle(pcm.begin() + toneSamples / 4, pcm.begin() + 3 * toneSamples / 4);
        QVERIFY(ToneMeter::rms(middle) > 0.2);
        for (int i = toneSamples; i < total; ++i)
            QCOMPARE(pcm[size_t(i)], int16_t(0));
        QCOMPARE(ToneMeter::dominantFrequency(middle, ToneSynth::kSampleRate), ToneSynth::kTapHz);
    }

    void encodedCueDecodesToItsNotes_data()
    {
        QTest::addColumn<ToneSynth::Cue>("cue");
        QTest::newRow("tap") << ToneSynth::Cue::Tap;
        QTest::newRow("game start") << ToneSynth::Cue::GameStart;
        QTest::newRow("fire") << ToneSynth::Cue::Fire;
        QTest::newRow("jump") << ToneSynth::Cue::Jump;
    }

    void encodedCueDecodesToItsNotes()
    {
        QFETCH(ToneSynth::Cue, cue);
        const std::vector<ToneSynth::Note> notes = ToneSynth::notes(cue);
        // Takes the end of the last note as the end of the cue, so the list has to finish with the
        // note that ends last.
        const int lengthMs = notes.back().startMs + notes.back().lengthMs;
        // Rounds up, since a partly filled last frame still needs a packet: with 20 ms frames, 90
        // ms would give (90 + 19) / 20 = 5.
        const int frames = (lengthMs + SoundWorker::kFrameMs - 1) / SoundWorker::kFrameMs;

        SoundWorker worker; // on this thread: its timer runs in the waits below
        std::vector<swwire::SoundPacket> packets;
        connect(
            &worker, &SoundWorker::packetReady, this,
            [&packets](const QByteArray& data, quint32 sequence, quint64 timestampUs) {
                packets.push_back({sequence, timestampUs, std::vector<uint8_t>(data.begin(), data.end())});
            });
        const qint64 cueUs = monotonicUs();
        worker.play(int(cue), cueUs);
        // The worker lives on this thread, so the connection is direct and the packet is already
        // in the vector when play() returns.
        QVERIFY(!packets.empty()); // the first packet leaves at once
        QTRY_COMPARE_WITH_TIMEOUT(int(packets.size()), frames, 10000);
        // Keeps the event loop running for three more frame times, so that a surplus packet would
        // show up in the count below.
        QTest::qWait(3 * SoundWorker::kFrameMs);
        QCOMPARE(int(packets.size()), frames); // silence sends nothing

        swplay::SoundDecoder decoder;
        const swwire::SoundFormat format = SoundStream::format();
        QVERIFY(decoder.setFormat(format.codec, int(format.sampleRate), format.channels));
        std::vector<int16_t> pcm;
        std::vector<int16_t> frame;
        for (size_t i = 0; i < packets.size(); ++i) {
            QCOMPARE(packets[i].sequence, quint32(i));
            // Timestamps step by exactly one frame from the cue time, whatever delay the timer
            // had: packet 2 carries cueUs plus two frame lengths in microseconds.
            QCOMPARE(qint64(packets[i].timestampUs), cueUs + qint64(i) * SoundWorker::kFrameMs * 1000);
            const int n = decoder.decode(packets[i].data.data(), packets[i].data.size(), frame);
            QCOMPARE(n, SoundWorker::kFrameSamples);
            pcm.insert(pcm.end(), frame.begin(), frame.begin() + n);
        }
        // Each note, without its fades, is at its own frequency after the round trip.
        const int perMs = ToneSynth::kSampleRate / 1000;
        // The margin is skipped only at the start of a note, where the codec's delay shifts the
        // sound later; at the end the fade alone is cut off.
        const int margin = ToneSynth::kFadeMs + 3; // beside the fade, the codec's look-ahead
        for (const ToneSynth::Note& note : notes) {
            const auto from = pcm.begin() + (note.startMs + margin) * perMs;
            const auto to = pcm.begin() + (note.startMs + note.lengthMs - ToneSynth::kFadeMs) * perMs;
            const double hz =
                ToneMeter::dominantFrequency(std::vector<int16_t>(from, to), ToneSynth::kSampleRate);
            QVERIFY2(std::abs(hz - note.frequencyHz) <= 3,
                     qPrintable(QStringLiteral("%1 Hz for a note of %2 Hz").arg(hz).arg(note.frequencyHz)));
        }
    }

    void decoderTakesOnlyWhatItCanPlay()
    {
        swplay::SoundDecoder decoder;
        std::vector<int16_t> pcm;
        const uint8_t silence[] = {0xf8, 0xff, 0xfe};
        QCOMPARE(decoder.decode(silence, sizeof silence, pcm), 0);      // before a format
        QVERIFY(!decoder.setFormat(9, 48000, 1));                       // another codec
        QVERIFY(!decoder.setFormat(swwire::kSoundCodecOpus, 44100, 1)); // a rate Opus does not have
        // Neither refused format may leave the decoder half configured.
        QVERIFY(!decoder.ready());
        QVERIFY(decoder.setFormat(swwire::kSoundCodecOpus, 48000, 1));
        const uint8_t broken[] = {0xff, 0xff, 0xff, 0xff};
        QCOMPARE(decoder.decode(broken, sizeof broken, pcm), 0); // not an Opus packet
        // A bad packet yields no samples but must not cost the decoder its format; the next good
        // packet has to decode without another setFormat().
        QVERIFY(decoder.ready());
        QVERIFY(decoder.decode(silence, sizeof silence, pcm) > 0);
    }
};

// Needs no display, yet still provides the application object and event loop that the worker's
// timer and the waits depend on.
QTEST_GUILESS_MAIN(TestDeviceSound)
#include "tst_devicesound.moc"
