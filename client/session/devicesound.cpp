/*
 * Decoded samples arrive on the session's network thread and go first to the tap, if one is set,
 * then into m_buffer, from which the audio output pulls them. A new format is set on the buffer at
 * once, while the output itself is opened later on the GUI thread. Mute state, output and tap meet
 * in apply(), which tells the controller whether to ask for sound and redraws the button. A failed
 * output ends in noOutput(), after which this object never tries another one.
 */
#include "session/devicesound.h"

#include "session/sessionlogging.h"
#include "session/soundoutput.h"
#include "session/streamcontroller.h"
#include "widgets/menubutton.h"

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
    if (!SoundOutput::hasDefaultDevice()) {
        m_hasOutput = false;
        logNoOutput(QStringLiteral("the system has no audio output device"));
    }
    // The sink is in place before apply() can turn the sound on.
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
    // Without this, setting the same button twice would toggle the mute twice per click.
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
    // Drops what has not been played yet, so that unmuting does not start with old sound.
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
        // onSoundSamples holds this mutex while the tap runs, so once the lock is taken here the
        // old tap has finished and is not called again. A tap must not call setSampleTap itself:
        // the mutex is not recursive.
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
    // The atomic flag spares the lock when there is no tap; m_tap is tested again under the lock
    // because it may have been emptied in between.
    if (m_hasTap) {
        std::lock_guard<std::mutex> lock(m_tapMutex);
        if (m_tap)
            m_tap(samples, frames, timestampUs);
    }
    // False until an output has started, so earlier samples are dropped instead of piling up.
    if (m_playing)
        m_buffer.push(samples, frames);
}

void DeviceSound::openOutput(int sampleRate, int channels)
{
    if (!m_hasOutput || (m_output && sampleRate == m_sampleRate && channels == m_channels))
        return;
    m_playing = false;
    m_output.reset();
    m_sampleRate = sampleRate;
    m_channels = channels;
    m_output = std::make_unique<SoundOutput>();
    connect(m_output.get(), &SoundOutput::failed, this, &DeviceSound::noOutput);
    m_buffer.clear();
    QString why;
    // Two bytes per sample: 48000 Hz with 2 channels gives 48000 * 2 * 2 * 20 / 1000 = 3840 bytes
    // for 20 ms.
    if (!m_output->start(sampleRate, channels, sampleRate * channels * 2 * kOutputBufferMs / 1000, &m_buffer,
                         &why)) {
        noOutput(why);
        return;
    }
    m_playing = true;
    qCInfo(lcSession) << "device sound plays on" << m_output->deviceName() << sampleRate << "Hz," << channels
                      << "channels";
}

void DeviceSound::noOutput(const QString& why)
{
    m_playing = false;
    m_hasOutput = false;
    if (m_output) {
        // Possibly inside the output's own signal: it goes once control is back in the event loop.
        SoundOutput* output = m_output.release();
        output->disconnect(this);
        output->deleteLater();
    }
    m_buffer.clear();
    logNoOutput(why);
    // With m_hasOutput now false this turns the sound off at the controller, unless a tap still
    // wants it.
    apply();
}
