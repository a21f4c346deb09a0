#pragma once

#include "session/macroformat.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QVector>

// Records the input a user gives a device, as it is sent, with its time since start(): touches as
// the full pointer list (turned into fractions of the portrait screen the touch was given in),
// committed text and hardware keys. Input outside a recording is ignored. stop() lifts what is
// still down at the stop, so that a macro always ends with no finger and no key held.
// GUI thread.
class MacroRecorder : public QObject
{
    Q_OBJECT

public:
    explicit MacroRecorder(QObject* parent = nullptr);

    void start();
    // Ends the recording and returns it, named `name`; an empty macro when none ran.
    Macro stop(const QString& name);
    bool isRecording() const { return m_recording; }
    int stepCount() const { return m_steps.size(); }

    // A touch in device pixels of a portrait `screen`; (-1, -1) pairs stand for no pointer.
    void addTouch(int action, const QVector<int>& xs, const QVector<int>& ys, const QSize& screen);
    void addText(const QString& text);
    // action MacroStep::kKeyPress, kKeyRelease or kKeyClick.
    void addKey(int action, int code);

private:
    void append(MacroStep step);

    QElapsedTimer m_clock;
    QVector<MacroStep> m_steps;
    QSet<int> m_heldKeys;
    bool m_fingersDown = false;
    bool m_recording = false;
};
