#include "session/soundoutput.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>

struct SoundOutput::Parts
{
    QAudioDeviceInfo device;
    std::unique_ptr<QAudioOutput> output;
};

bool SoundOutput::hasDefaultDevice()
{
    return !QAudioDeviceInfo::defaultOutputDevice().isNull();
}

SoundOutput::SoundOutput(QObject* parent) : QObject(parent), m_parts(std::make_unique<Parts>()) {}

SoundOutput::~SoundOutput() = default;

bool SoundOutput::start(int sampleRate, int channels, int bufferBytes, QIODevice* source, QString* why)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    m_parts->device = QAudioDeviceInfo::defaultOutputDevice();
    if (m_parts->device.isNull() || !m_parts->device.isFormatSupported(format)) {
        *why = QStringLiteral("%1 does not play %2 Hz, %3 channels")
                   .arg(m_parts->device.isNull() ? QStringLiteral("the system") : m_parts->device.deviceName())
                   .arg(sampleRate)
                   .arg(channels);
        return false;
    }
    m_parts->output = std::make_unique<QAudioOutput>(m_parts->device, format);
    QAudioOutput* output = m_parts->output.get();
    output->setBufferSize(bufferBytes);
    connect(output, &QAudioOutput::stateChanged, this, [this, output](QAudio::State state) {
        if (state == QAudio::StoppedState && output->error() != QAudio::NoError)
            emit failed(QStringLiteral("the audio output stopped (error %1)").arg(int(output->error())));
    });
    output->start(source);
    if (output->error() != QAudio::NoError) {
        *why = QStringLiteral("the audio output does not open (error %1)").arg(int(output->error()));
        output->disconnect(this);
        return false;
    }
    return true;
}

QString SoundOutput::deviceName() const
{
    return m_parts->device.deviceName();
}
