#include "session/soundoutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

struct SoundOutput::Parts
{
    QAudioDevice device;
    std::unique_ptr<QAudioSink> sink;
};

bool SoundOutput::hasDefaultDevice()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

SoundOutput::SoundOutput(QObject* parent) : QObject(parent), m_parts(std::make_unique<Parts>()) {}

SoundOutput::~SoundOutput() = default;

bool SoundOutput::start(int sampleRate, int channels, int bufferBytes, QIODevice* source, QString* why)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    m_parts->device = QMediaDevices::defaultAudioOutput();
    if (m_parts->device.isNull() || !m_parts->device.isFormatSupported(format)) {
        *why = QStringLiteral("%1 does not play %2 Hz, %3 channels")
                   .arg(m_parts->device.isNull() ? QStringLiteral("the system") : m_parts->device.description())
                   .arg(sampleRate)
                   .arg(channels);
        return false;
    }
    m_parts->sink = std::make_unique<QAudioSink>(m_parts->device, format);
    QAudioSink* sink = m_parts->sink.get();
    sink->setBufferSize(bufferBytes);
    connect(sink, &QAudioSink::stateChanged, this, [this, sink](QAudio::State state) {
        if (state == QAudio::StoppedState && sink->error() != QAudio::NoError)
            emit failed(QStringLiteral("the audio output stopped (error %1)").arg(int(sink->error())));
    });
    sink->start(source);
    if (sink->error() != QAudio::NoError) {
        *why = QStringLiteral("the audio output does not open (error %1)").arg(int(sink->error()));
        sink->disconnect(this);
        return false;
    }
    return true;
}

QString SoundOutput::deviceName() const
{
    return m_parts->device.description();
}
