/*
 * Plays PCM through Qt 6's QAudioSink on the system's default device. openSink() picks the device
 * and makes the sink, and startSink() relies on that sink being there.
 */
#include "session/soundoutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

struct SoundOutput::Sink
{
    QAudioDevice device;
    std::unique_ptr<QAudioSink> sink;
};

bool SoundOutput::hasDefaultDevice()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

SoundOutput::SoundOutput(QObject* parent) : QObject(parent), m_sink(std::make_unique<Sink>()) {}

// The unique_ptr's deleter needs Sink to be complete, as it is at this point.
SoundOutput::~SoundOutput() = default;

bool SoundOutput::openSink(int sampleRate, int channels)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    // This one value sets both the sample size and the signed integer type.
    format.setSampleFormat(QAudioFormat::Int16);
    m_sink->device = QMediaDevices::defaultAudioOutput();
    // The format is checked before a sink is made, so after a refusal m_sink->sink stays empty and
    // sinkError() gives OpenError.
    if (m_sink->device.isNull() || !m_sink->device.isFormatSupported(format)) {
        return false;
    }
    m_sink->sink = std::make_unique<QAudioSink>(m_sink->device, format);
    return true;
}

void SoundOutput::startSink(int bufferBytes, QIODevice* source)
{
    m_sink->sink->setBufferSize(bufferBytes);
    connect(m_sink->sink.get(), &QAudioSink::stateChanged, this, &SoundOutput::onState);
    m_sink->sink->start(source);
}

QAudio::Error SoundOutput::sinkError() const
{
    return m_sink->sink ? m_sink->sink->error() : QAudio::OpenError;
}

QString SoundOutput::deviceName() const
{
    // A null device gives an empty name, which start() replaces with "the system" in its message.
    return m_sink->device.isNull() ? QString() : m_sink->device.description();
}
