#pragma once

#include "session/macroformat.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QVector>

class QTimer;

// Plays a macro out as signals, each step at its time (divided by the speed) after the start: once,
// a number of times or in a loop, one run right after the other (a run lasts the macro's duration).
// Stopping, and the end of the last run, lifts what the macro holds down: a release with no pointer
// when a finger is down and the release of every held key. The receivers send the input (and
// mirror it, on a group's master). GUI thread.
class MacroPlayer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kLoop = 0;
    static constexpr double kMinSpeed = 0.25;
    static constexpr double kMaxSpeed = 4.0;
    // A run in a loop lasts at least this long, so that a macro without duration cannot flood the
    // device.
    static constexpr int kMinRunMs = 10;

    explicit MacroPlayer(QObject* parent = nullptr);

    // Starts `macro` `times` times (kLoop: until stopped) at `speed` (bounded to kMinSpeed ..
    // kMaxSpeed), stopping a replay that runs. False, and nothing plays, for a macro without steps.
    bool play(const Macro& macro, int times, double speed);
    // Stops at once and lifts; harmless when nothing plays.
    void stop();
    bool isPlaying() const { return m_playing; }
    // Runs begun so far (1 during the first).
    int run() const { return m_run; }
    const Macro& macro() const { return m_macro; }

signals:
    // The whole list of the macro's pointers down after the change, as fractions of the portrait
    // screen (empty: none); action 0 press, 1 release, 2 move.
    void touch(int action, const QVector<QPointF>& fractions);
    void text(const QString& text);
    // A device key code's press, release or click (one press and release).
    void keyPressed(int code);
    void keyReleased(int code);
    void keyClicked(int code);
    void playingChanged(bool playing);

private:
    void fire();
    // Wakes fire() after waitUs (rounded up to whole milliseconds).
    void wakeAfter(qint64 waitUs);
    void emitStep(const MacroStep& step);
    void lift();
    qint64 dueUs(int index) const;
    qint64 runUs() const;

    QTimer* m_timer; // Qt child
    QElapsedTimer m_clock;
    Macro m_macro;
    QSet<int> m_heldKeys;
    double m_speed = 1.0;
    qint64 m_runStartUs = 0;
    int m_times = 1;
    int m_run = 0;
    int m_next = 0;
    bool m_fingersDown = false;
    bool m_playing = false;
};
