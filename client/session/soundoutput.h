#pragma once

#include <QAudio>
#include <QObject>
#include <QString>

#include <memory>

class QIODevice;

// The PC's default audio output, pulling 16-bit signed little-endian PCM from a device. GUI thread.
// The toolkit's audio classes differ between Qt 5 and Qt 6: soundoutput_qt5.cpp and
// soundoutput_qt6.cpp each define Sink and the private members that use it; soundoutput.cpp holds
// the rest.
class SoundOutput : public QObject
{
    Q_OBJECT

public:
    // Whether the system has a default audio output device.
    static bool hasDefaultDevice();

    explicit SoundOutput(QObject* parent = nullptr);
    ~SoundOutput() override;

    // Opens the default output for the format, with a buffer of `bufferBytes`, and starts pulling
    // from `source` (not owned; it must outlive this output). False, with `why` saying what went
    // wrong, when there is no output, it does not play the format or it does not open. Once only.
    bool start(int sampleRate, int channels, int bufferBytes, QIODevice* source, QString* why);
    // The name of the output that start() opened.
    QString deviceName() const;

signals:
    // The output stopped with an error after it had started.
    void failed(const QString& why);

private:
    struct Sink;

    // Makes the sink for the default output; false when there is none or it does not play the format.
    bool openSink(int sampleRate, int channels);
    // Sets the sink's buffer, reports its state changes to onState and starts it pulling.
    void startSink(int bufferBytes, QIODevice* source);
    QAudio::Error sinkError() const;
    void onState(QAudio::State state);

    std::unique_ptr<Sink> m_sink;
};
