#pragma once

#include "session/soundbuffer.h"
#include "swplay/soundsink.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class MenuButton;
class SoundOutput;
class StreamController;

// A device window's sound: a sound button on its function bar mutes and unmutes it (kept per
// window, on at first), the controller asks the device for sound only while it is on and something can
// play it, and the decoded samples go through a SoundBuffer to the PC's default audio output (Qt
// Multimedia, pull mode, a short buffer). Without an audio output the process logs that once, the
// button shows the sound as off and the window goes on without it. GUI thread, except the
// SoundSink calls, which come from the session's network thread. Created and owned by the
// DeviceSession whose controller it follows; the button is the view's.
class DeviceSound : public QObject, public swplay::SoundSink
{
    Q_OBJECT
public:
    // Milliseconds the audio output itself buffers, beside the SoundBuffer.
    static constexpr int kOutputBufferMs = 20;

    DeviceSound(StreamController* controller, QObject* parent);

    // The button that mutes and unmutes the sound and shows how it stands (none at first). The
    // button is the view's; it must outlive this object or be replaced first.
    void setButton(MenuButton* button);
    ~DeviceSound() override;

    bool isMuted() const { return m_muted; }
    void setMuted(bool muted);
    // Whether there is an audio output (or a sample tap) to play the sound.
    bool canPlay() const;

    // For tests and benchmarks: sees every decoded packet's samples, on the network thread. While a
    // tap is set the device is asked for sound even without an audio output. Empty: none.
    using SampleTap = std::function<void(const int16_t* samples, int frames, uint64_t timestampUs)>;
    void setSampleTap(SampleTap tap);

    // SoundSink, network thread.
    void onSoundFormat(int sampleRate, int channels) override;
    void onSoundSamples(const int16_t* samples, int frames, uint64_t timestampUs) override;

protected:
    // A language change on the button sets its tip again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openOutput(int sampleRate, int channels);
    void noOutput(const QString& why);
    // Tells the controller whether to ask for sound, and the button how it stands.
    void apply();
    // The button's icon, tip (in the current language) and state.
    void showButton();

    QPointer<MenuButton> m_button;
    QPointer<StreamController> m_controller;
    SoundBuffer m_buffer;
    std::unique_ptr<SoundOutput> m_output;
    std::atomic<bool> m_playing{false}; // the output takes samples
    bool m_muted = false;
    bool m_hasOutput = true; // until an output is found missing
    int m_sampleRate = 0;
    int m_channels = 0;
    std::mutex m_tapMutex;
    SampleTap m_tap;
    std::atomic<bool> m_hasTap{false};
};
