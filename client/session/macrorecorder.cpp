#include "session/macrorecorder.h"

MacroRecorder::MacroRecorder(QObject* parent) : QObject(parent) {}

void MacroRecorder::start()
{
    m_steps.clear();
    m_heldKeys.clear();
    m_fingersDown = false;
    m_recording = true;
    m_clock.start();
}

Macro MacroRecorder::stop(const QString& name)
{
    Macro macro;
    if (!m_recording) {
        return macro;
    }
    if (m_fingersDown) {
        MacroStep lift;
        lift.action = 1;
        append(lift);
    }
    const QSet<int> held = m_heldKeys;
    for (int code : held) {
        addKey(MacroStep::kKeyRelease, code);
    }
    m_recording = false;
    macro.name = MacroFormat::cleanName(name);
    macro.durationMs = qMax(m_clock.elapsed(), m_steps.isEmpty() ? 0 : m_steps.last().atMs);
    macro.steps = m_steps;
    m_steps.clear();
    return macro;
}

void MacroRecorder::addTouch(int action, const QVector<int>& xs, const QVector<int>& ys, const QSize& screen)
{
    if (!m_recording || !screen.isValid() || action < 0 || action > 2) {
        return;
    }
    MacroStep step;
    step.action = action;
    const int count = qMin(qMin(xs.size(), ys.size()), MacroFormat::kMaxPointers);
    for (int i = 0; i < count; ++i) {
        if (xs.at(i) < 0 || ys.at(i) < 0) {
            continue;
        }
        step.points.append(QPointF(qBound(0.0, double(xs.at(i)) / screen.width(), 1.0),
                                   qBound(0.0, double(ys.at(i)) / screen.height(), 1.0)));
    }
    if (action != 1 && step.points.isEmpty()) {
        return;
    }
    m_fingersDown = !step.points.isEmpty();
    append(step);
}

void MacroRecorder::addText(const QString& text)
{
    if (!m_recording || text.isEmpty()) {
        return;
    }
    MacroStep step;
    step.kind = MacroStep::Kind::Text;
    step.text = text.left(MacroFormat::kMaxTextLength);
    append(step);
}

void MacroRecorder::addKey(int action, int code)
{
    if (!m_recording || code <= 0 || code > 0xffff || action < MacroStep::kKeyPress ||
        action > MacroStep::kKeyClick) {
        return;
    }
    if (action == MacroStep::kKeyPress) {
        m_heldKeys.insert(code);
    } else if (action == MacroStep::kKeyRelease) {
        m_heldKeys.remove(code);
    }
    MacroStep step;
    step.kind = MacroStep::Kind::Key;
    step.action = action;
    step.code = code;
    append(step);
}

void MacroRecorder::append(MacroStep step)
{
    if (m_steps.size() >= MacroFormat::kMaxSteps) {
        return;
    }
    step.atMs = m_clock.elapsed();
    m_steps.append(step);
}
