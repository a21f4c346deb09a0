/*
 * Plays PCM through Qt 5's QAudioOutput on the system's default device. openSink() has to succeed
 * before startSink(), which uses the output it made; sinkError() and deviceName() also work before
 * that.
 */
#include "session/soundoutput.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>

struct SoundOutput::Sink
{
    QAudioDeviceInfo device;
    std::unique_ptr<QAudioOutput> output;
};

bool SoundOutput::hasDefaultDevice()
{
    return !QAudioDeviceInfo::defaultOutputDevice().isNull();
}

SoundOutput::SoundOutput(QObject* parent) : QObject(parent), m_sink(std::make_unique<Sink>()) {}

// Defined here because destroying the unique_ptr needs the complete Sink type.
SoundOutput::~SoundOutput() = default;

bool SoundOutput::openSink(int sampleRate, int channels)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    m_sink->device = QAudioDeviceInfo::defaultOutputDevice();
    if (m_sink->device.isNull() || !m_sink->device.isFormatSupported(format)) {
        return false;
    }
    m_sink->output = std::make_unique<QAudioOutput>(m_sink->device, format);
    return true;
}

void SoundOutput::startSink(int bufferBytes, QIODevice* source)
{
    // The size is set before start(), since the output takes it up when it starts.
    m_sink->output->setBufferSize(bufferBytes);
    // Connected before starting, so a state change during start() is reported too.
    connect(m_sink->output.get(), &QAudioOutput::stateChanged, this, &SoundOutput::onState);
    m_sink->output->start(source);
}

QAudio::Error SoundOutput::sinkError() const
{
    // Without an output this is an error, so a sink that was not made cannot pass for a working
    // one.
    return m_sink->output ? m_sink->output->error() : QAudio::OpenError;
}

QString SoundOutput::deviceName() const
{
    return m_sink->device.isNull() ? QString() : m_sink->device.deviceName();
}
