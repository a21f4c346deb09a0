#pragma once

#include "devices/tonesynth.h"
#include "swplay/wire/message.h"

#include <QByteArray>
#include <QObject>
#include <QThread>

class SoundWorker;

// The sound of one client connection, encoded on a thread of its own so that neither the device's
// thread nor its frame loop pays for it. Created, used and destroyed on one thread (the
// connection's); packetReady() is delivered there (queued). Made when the client turns sound on and
// destroyed when it turns it off: a muted client costs the device nothing.
class SoundStream : public QObject
{
    Q_OBJECT
public:
    explicit SoundStream(QObject* parent = nullptr);
    ~SoundStream() override; // stops the thread and waits for the packet in work

    // The stream's format, as the client is told before the first packet.
    static swwire::SoundFormat format();
    // Plays the cue from timestampUs (device clock, the time of what made the sound).
    void play(ToneSynth::Cue cue, qint64 timestampUs);

signals:
    void packetReady(const QByteArray& data, quint32 sequence, quint64 timestampUs);

private:
    QThread m_thread;
    SoundWorker* m_worker; // lives on m_thread, deleted when it finishes
};
