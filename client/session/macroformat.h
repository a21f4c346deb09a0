#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QPointF>
#include <QString>
#include <QVector>

// One recorded input: a touch (the whole list of pointers down after the change, as fractions of the
// device's portrait screen; empty when none is), committed text, or a hardware key.
struct MacroStep
{
    enum class Kind
    {
        Touch,
        Text,
        Key
    };
    // Key actions, as the device's key events number them.
    static constexpr int kKeyPress = 1;
    static constexpr int kKeyRelease = 2;
    static constexpr int kKeyClick = 3;

    qint64 atMs = 0; // since the recording started
    Kind kind = Kind::Touch;
    int action = 0; // touch: 0 press, 1 release, 2 move; key: kKeyPress, kKeyRelease or kKeyClick
    int code = 0;   // key: the device key code
    QVector<QPointF> points;
    QString text;

    bool operator==(const MacroStep& other) const;
};

// A named, timed sequence of input that replays on a phone of any resolution.
struct Macro
{
    QString name;
    qint64 durationMs = 0; // from the start to the stop; at least the last step's time
    qint64 savedAtMs = 0;  // when it was last saved, ms since the epoch (0: unknown)
    QVector<MacroStep> steps;
};

// The stored form of a macro (a JSON object, documented in docs/macros.md) and the bounds a text
// must keep to be read: plain data, no widgets, any thread.
class MacroFormat
{
public:
    static constexpr int kVersion = 1;
    static constexpr int kMaxNameLength = 40;
    static constexpr int kMaxSteps = 100000;
    static constexpr int kMaxPointers = 10;
    static constexpr int kMaxTextLength = 4096;
    static constexpr qint64 kMaxDurationMs = 24LL * 3600 * 1000;
    static constexpr int kMaxBytes = 8 * 1024 * 1024;

    // A macro read from its text, or the reason it could not be read.
    struct Result
    {
        Macro macro;
        QString error; // empty when read
        bool ok() const { return error.isEmpty(); }
    };

    static QJsonObject toJson(const Macro& macro);
    static QByteArray toText(const Macro& macro);
    // Reads a macro. Refused, with the reason: text beyond kMaxBytes, not a JSON object, another
    // format or a later version, a name that is empty or too long, too many steps, a step of an
    // unknown kind, action or key code, times that go back or pass the duration, pointers outside
    // the screen or too many of them, text that is too long.
    static Result parse(const QByteArray& text);
    static Result fromJson(const QJsonObject& object);
    // The name trimmed and cut to kMaxNameLength.
    static QString cleanName(const QString& name);
};
