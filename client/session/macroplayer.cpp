#include "session/macroplayer.h"

#include <QTimer>

#include <cmath>

MacroPlayer::MacroPlayer(QObject* parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &MacroPlayer::fire);
}

bool MacroPlayer::play(const Macro& macro, int times, double speed)
{
    stop();
    if (macro.steps.isEmpty() || times < 0) {
        return false;
    }
    m_macro = macro;
    m_times = times;
    m_speed = qBound(kMinSpeed, speed, kMaxSpeed);
    m_run = 1;
    m_next = 0;
    m_runStartUs = 0;
    m_playing = true;
    m_clock.start();
    emit playingChanged(true);
    fire();
    return true;
}

void MacroPlayer::stop()
{
    if (!m_playing) {
        return;
    }
    m_timer->stop();
    m_playing = false;
    lift();
    emit playingChanged(false);
}

qint64 MacroPlayer::dueUs(int index) const
{
    return m_runStartUs + qint64(std::llround(double(m_macro.steps.at(index).atMs) * 1000.0 / m_speed));
}

qint64 MacroPlayer::runUs() const
{
    const double ms = double(qMax(m_macro.durationMs, m_macro.steps.last().atMs));
    return qMax(qint64(kMinRunMs) * 1000, qint64(std::llround(ms * 1000.0 / m_speed)));
}

void MacroPlayer::fire()
{
    for (;;) {
        const qint64 now = m_clock.nsecsElapsed() / 1000;
        while (m_playing && m_next < m_macro.steps.size() && dueUs(m_next) <= now) {
            emitStep(m_macro.steps.at(m_next));
            ++m_next;
        }
        if (!m_playing) {
            return; // a receiver stopped the replay
        }
        if (m_next < m_macro.steps.size()) {
            wakeAfter(dueUs(m_next) - now);
            return;
        }
        if (m_times != kLoop && m_run >= m_times) {
            stop();
            return;
        }
        const qint64 nextRun = m_runStartUs + runUs();
        if (nextRun > now) {
            wakeAfter(nextRun - now); // the tail of the run after its last step
            return;
        }
        m_runStartUs = nextRun;
        m_next = 0;
        ++m_run;
    }
}

void MacroPlayer::wakeAfter(qint64 waitUs)
{
    m_timer->start(int(qMax<qint64>(0, (waitUs + 999) / 1000)));
}

void MacroPlayer::emitStep(const MacroStep& step)
{
    switch (step.kind) {
    case MacroStep::Kind::Touch:
        m_fingersDown = !step.points.isEmpty();
        emit touch(step.action, step.points);
        break;
    case MacroStep::Kind::Text:
        emit text(step.text);
        break;
    case MacroStep::Kind::Key:
        if (step.action == MacroStep::kKeyPress) {
            m_heldKeys.insert(step.code);
            emit keyPressed(step.code);
        } else if (step.action == MacroStep::kKeyRelease) {
            m_heldKeys.remove(step.code);
            emit keyReleased(step.code);
        } else {
            emit keyClicked(step.code);
        }
        break;
    }
}

void MacroPlayer::lift()
{
    if (m_fingersDown) {
        m_fingersDown = false;
        emit touch(1, {});
    }
    const QSet<int> held = m_heldKeys;
    m_heldKeys.clear();
    for (int code : held) {
        emit keyReleased(code);
    }
}
