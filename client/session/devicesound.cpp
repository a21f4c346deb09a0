#include "session/devicesound.h"

#include "session/sessionlogging.h"
#include "session/streamcontroller.h"
#include "widgets/menubutton.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QEvent>
#include <QIcon>

namespace {
// The missing output is logged once for the whole process, not once per window.
void logNoOutput(const QString& why)
{
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    qCWarning(lcSession).noquote() << "no audio output:" << why << "- device sound stays off";
}
} // namespace

DeviceSound::DeviceSound(StreamController* controller, QObject* parent)
    : QObject(parent), m_controller(controller)
{
    m_buffer.open(QIODevice::ReadOnly);
    if (QAudioDeviceInfo::defaultOutputDevice().isNull()) {
        m_hasOutput = false;
        logNoOutput(QStringLiteral("the system has no audio output device"));
    }
    controller->setSoundSink(this);
    apply();
}

DeviceSound::~DeviceSound()
{
    if (m_controller) {
        m_controller->setSound(false);
        m_controller->setSoundSink(nullptr); // waits for a call under way
    }
}

void DeviceSound::setButton(MenuButton* button)
{
    if (m_button) {
        disconnect(m_button, nullptr, this, nullptr);
        m_button->removeEventFilter(this);
    }
    m_button = button;
    if (m_button) {
        connect(m_button, &QPushButton::clicked, this, [this] { setMuted(!m_muted); });
        m_button->installEventFilter(this);
    }
    apply();
}

bool DeviceSound::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: a button being destroyed is no MenuButton any more (its events still come).
    if (event->type() == QEvent::LanguageChange && watched == m_button) {
        showButton();
    }
    return QObject::eventFilter(watched, event);
}

void DeviceSound::setMuted(bool muted)
{
    if (m_muted == muted)
        return;
    m_muted = muted;
    qCInfo(lcSession) << "device sound" << (muted ? "muted" : "on");
    if (muted)
        m_buffer.clear();
    apply();
}

bool DeviceSound::canPlay() const
{
    return m_hasOutput || m_hasTap;
}

void DeviceSound::setSampleTap(SampleTap tap)
{
    {
        std::lock_guard<std::mutex> lock(m_tapMutex);
        m_tap = std::move(tap);
        m_hasTap = bool(m_tap);
    }
    apply();
}

void DeviceSound::apply()
{
    const bool on = !m_muted && canPlay();
    if (m_controller)
        m_controller->setSound(on);
    showButton();
}

void DeviceSound::showButton()
{
    const bool on = !m_muted && canPlay();
    if (!m_button)
        return;
    m_button->setIcon(QIcon(on ? ":/icon/svg/sound.svg" : ":/icon/svg/soundOff.svg"));
    m_button->setTipText(!canPlay() ? tr("No audio output: sound is off")
                         : on       ? tr("Mute sound")
                                    : tr("Turn sound on"));
    m_button->setEnabled(canPlay());
}

void DeviceSound::onSoundFormat(int sampleRate, int channels)
{
    m_buffer.setFormat(sampleRate, channels);
    QMetaObject::invokeMethod(
        this, [this, sampleRate, channels] { openOutput(sampleRate, channels); }, Qt::QueuedConnection);
}

void DeviceSound::onSoundSamples(const int16_t* samples, int frames, uint64_t timestampUs)
{
    if (m_hasTap) {
        std::lock_guard<std::mutex> lock(m_tapMutex);
        if (m_tap)
            m_tap(samples, frames, timestampUs);
    }
    if (m_playing)
        m_buffer.push(samples, frames);
}

void DeviceSound::openOutput(int sampleRate, int channels)
{
    if (!m_hasOutput || (m_output && sampleRate == m_sampleRate && channels == m_channels))
        return;
    m_playing = false;
    m_output.reset();
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (device.isNull() || !device.isFormatSupported(format)) {
        noOutput(QStringLiteral("%1 does not play %2 Hz, %3 channels")
                     .arg(device.isNull() ? QStringLiteral("the system") : device.deviceName())
                     .arg(sampleRate)
                     .arg(channels));
        return;
    }
    m_sampleRate = sampleRate;
    m_channels = channels;
    m_output = std::make_unique<QAudioOutput>(device, format);
    m_output->setBufferSize(sampleRate * channels * 2 * kOutputBufferMs / 1000);
    connect(m_output.get(), &QAudioOutput::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && m_output && m_output->error() != QAudio::NoError)
            noOutput(QStringLiteral("the audio output stopped (error %1)").arg(int(m_output->error())));
    });
    m_buffer.clear();
    m_output->start(&m_buffer);
    if (m_output->error() != QAudio::NoError) {
        noOutput(QStringLiteral("the audio output does not open (error %1)").arg(int(m_output->error())));
        return;
    }
    m_playing = true;
    qCInfo(lcSession) << "device sound plays on" << device.deviceName() << sampleRate << "Hz," << channels
                      << "channels";
}

void DeviceSound::noOutput(const QString& why)
{
    m_playing = false;
    m_hasOutput = false;
    if (m_output) {
        // Possibly inside the output's own signal: it goes once control is back in the event loop.
        QAudioOutput* output = m_output.release();
        output->disconnect(this);
        output->deleteLater();
    }
    m_buffer.clear();
    logNoOutput(why);
    apply();
}
