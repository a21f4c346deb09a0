/*
 * Starts playback in two steps, opening a sink for the format and then setting it pulling, and
 * turns a later stop with an error into failed().
 */
#include "session/soundoutput.h"

bool SoundOutput::start(int sampleRate, int channels, int bufferBytes, QIODevice* source, QString* why)
{
    if (!openSink(sampleRate, channels)) {
        const QString device = deviceName();
        *why = QStringLiteral("%1 does not play %2 Hz, %3 channels")
                   .arg(device.isEmpty() ? QStringLiteral("the system") : device)
                   .arg(sampleRate)
                   .arg(channels);
        return false;
    }
    startSink(bufferBytes, source);
    // Starting returns no result of its own, so the sink's error state tells whether it worked.
    if (sinkError() != QAudio::NoError) {
        *why = QStringLiteral("the audio output does not open (error %1)").arg(int(sinkError()));
        return false;
    }
    return true;
}

void SoundOutput::onState(QAudio::State state)
{
    if (state == QAudio::StoppedState && sinkError() != QAudio::NoError) {
        emit failed(QStringLiteral("the audio output stopped (error %1)").arg(int(sinkError())));
    }
}
