#include "session/macroformat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace {

const QString kFormatName = QStringLiteral("kavio-macro");

QString kindName(MacroStep::Kind kind)
{
    switch (kind) {
    case MacroStep::Kind::Touch:
        return QStringLiteral("touch");
    case MacroStep::Kind::Text:
        return QStringLiteral("text");
    case MacroStep::Kind::Key:
        return QStringLiteral("key");
    }
    return QString();
}

bool isWholeNumber(const QJsonValue& value, double low, double high)
{
    if (!value.isDouble()) {
        return false;
    }
    const double number = value.toDouble();
    return std::floor(number) == number && number >= low && number <= high;
}

bool isFraction(const QJsonValue& value)
{
    return value.isDouble() && value.toDouble() >= 0.0 && value.toDouble() <= 1.0;
}

// Reads step `index`; an empty return means it was read into `step`.
QString readStep(const QJsonValue& value, int index, MacroStep* step)
{
    const QString where = QStringLiteral("step %1: ").arg(index + 1);
    if (!value.isObject()) {
        return where + QStringLiteral("not an object");
    }
    const QJsonObject object = value.toObject();
    if (!isWholeNumber(object.value(QStringLiteral("at")), 0, double(MacroFormat::kMaxDurationMs))) {
        return where + QStringLiteral("no valid time");
    }
    step->atMs = qint64(object.value(QStringLiteral("at")).toDouble());
    const QString kind = object.value(QStringLiteral("kind")).toString();
    const QJsonValue action = object.value(QStringLiteral("action"));
    if (kind == QLatin1String("touch")) {
        step->kind = MacroStep::Kind::Touch;
        if (!isWholeNumber(action, 0, 2)) {
            return where + QStringLiteral("unknown touch action");
        }
        const QJsonValue points = object.value(QStringLiteral("points"));
        if (!points.isArray() || points.toArray().size() > MacroFormat::kMaxPointers) {
            return where + QStringLiteral("no pointer list, or too many pointers");
        }
        for (const QJsonValue& point : points.toArray()) {
            const QJsonArray pair = point.toArray();
            if (pair.size() != 2 || !isFraction(pair.at(0)) || !isFraction(pair.at(1))) {
                return where + QStringLiteral("a pointer outside the screen");
            }
            step->points.append(QPointF(pair.at(0).toDouble(), pair.at(1).toDouble()));
        }
        if (action.toInt() != 1 && step->points.isEmpty()) {
            return where + QStringLiteral("a press or move without pointers");
        }
    } else if (kind == QLatin1String("text")) {
        step->kind = MacroStep::Kind::Text;
        const QJsonValue text = object.value(QStringLiteral("text"));
        if (!text.isString() || text.toString().isEmpty() ||
            text.toString().size() > MacroFormat::kMaxTextLength) {
            return where + QStringLiteral("no text, or too long");
        }
        step->text = text.toString();
    } else if (kind == QLatin1String("key")) {
        step->kind = MacroStep::Kind::Key;
        if (!isWholeNumber(action, MacroStep::kKeyPress, MacroStep::kKeyClick)) {
            return where + QStringLiteral("unknown key action");
        }
        if (!isWholeNumber(object.value(QStringLiteral("code")), 1, 0xffff)) {
            return where + QStringLiteral("no valid key code");
        }
        step->code = object.value(QStringLiteral("code")).toInt();
    } else {
        return where + QStringLiteral("unknown kind");
    }
    step->action = action.toInt();
    return QString();
}

} // namespace

bool MacroStep::operator==(const MacroStep& other) const
{
    return atMs == other.atMs && kind == other.kind && action == other.action && code == other.code &&
           points == other.points && text == other.text;
}

QString MacroFormat::cleanName(const QString& name)
{
    return name.trimmed().left(kMaxNameLength).trimmed();
}

QJsonObject MacroFormat::toJson(const Macro& macro)
{
    QJsonArray steps;
    for (const MacroStep& step : macro.steps) {
        QJsonObject object{{QStringLiteral("at"), double(step.atMs)},
                           {QStringLiteral("kind"), kindName(step.kind)}};
        switch (step.kind) {
        case MacroStep::Kind::Touch: {
            QJsonArray points;
            for (const QPointF& p : step.points) {
                points.append(QJsonArray{p.x(), p.y()});
            }
            object.insert(QStringLiteral("action"), step.action);
            object.insert(QStringLiteral("points"), points);
            break;
        }
        case MacroStep::Kind::Text:
            object.insert(QStringLiteral("text"), step.text);
            break;
        case MacroStep::Kind::Key:
            object.insert(QStringLiteral("action"), step.action);
            object.insert(QStringLiteral("code"), step.code);
            break;
        }
        steps.append(object);
    }
    return QJsonObject{{QStringLiteral("format"), kFormatName},
                       {QStringLiteral("version"), kVersion},
                       {QStringLiteral("name"), macro.name},
                       {QStringLiteral("duration"), double(macro.durationMs)},
                       {QStringLiteral("saved"), double(macro.savedAtMs)},
                       {QStringLiteral("steps"), steps}};
}

QByteArray MacroFormat::toText(const Macro& macro)
{
    return QJsonDocument(toJson(macro)).toJson(QJsonDocument::Compact);
}

MacroFormat::Result MacroFormat::parse(const QByteArray& text)
{
    Result result;
    if (text.size() > kMaxBytes) {
        result.error = QStringLiteral("larger than %1 bytes").arg(kMaxBytes);
        return result;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (!document.isObject()) {
        result.error = QStringLiteral("not a JSON object");
        return result;
    }
    return fromJson(document.object());
}

MacroFormat::Result MacroFormat::fromJson(const QJsonObject& object)
{
    Result result;
    if (object.value(QStringLiteral("format")).toString() != kFormatName) {
        result.error = QStringLiteral("not a macro");
        return result;
    }
    const QJsonValue version = object.value(QStringLiteral("version"));
    if (!isWholeNumber(version, 1, kVersion)) {
        result.error = isWholeNumber(version, kVersion + 1, 1e9)
                           ? QStringLiteral("made by a later version (%1)").arg(version.toInt())
                           : QStringLiteral("no valid version");
        return result;
    }
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (!name.isString() || cleanName(name.toString()).isEmpty() ||
        name.toString().trimmed().size() > kMaxNameLength) {
        result.error = QStringLiteral("no valid name");
        return result;
    }
    if (!isWholeNumber(object.value(QStringLiteral("duration")), 0, double(kMaxDurationMs))) {
        result.error = QStringLiteral("no valid duration");
        return result;
    }
    const QJsonValue saved = object.value(QStringLiteral("saved"));
    if (!saved.isUndefined() && !isWholeNumber(saved, 0, 1e15)) {
        result.error = QStringLiteral("no valid save time");
        return result;
    }
    const QJsonValue steps = object.value(QStringLiteral("steps"));
    if (!steps.isArray() || steps.toArray().size() > kMaxSteps) {
        result.error = QStringLiteral("no step list, or more than %1 steps").arg(kMaxSteps);
        return result;
    }
    Macro& macro = result.macro;
    macro.name = cleanName(name.toString());
    macro.durationMs = qint64(object.value(QStringLiteral("duration")).toDouble());
    macro.savedAtMs = qint64(saved.toDouble());
    const QJsonArray list = steps.toArray();
    macro.steps.reserve(list.size());
    qint64 last = 0;
    for (int i = 0; i < list.size(); ++i) {
        MacroStep step;
        const QString problem = readStep(list.at(i), i, &step);
        if (!problem.isEmpty()) {
            result.error = problem;
            break;
        }
        if (step.atMs < last || step.atMs > macro.durationMs) {
            result.error = QStringLiteral("step %1: its time goes back or passes the duration").arg(i + 1);
            break;
        }
        last = step.atMs;
        macro.steps.append(step);
    }
    if (!result.ok()) {
        result.macro = Macro();
    }
    return result;
}
