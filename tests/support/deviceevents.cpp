/*
 * Searches a device's event list for an expected input event. hasEvent walks the array, and the
 * other checks pass it a type and a function that compares the fields. One matching event is
 * enough, whatever its position, and an empty list gives false.
 */
#include "support/deviceevents.h"

namespace deviceevents {

bool hasEvent(const QJsonArray& events, const QString& type,
              const std::function<bool(const QJsonObject&)>& match)
{
    for (const QJsonValue& value : events) {
        const QJsonObject event = value.toObject();
        // The type is tested first, so `match` is called only for events of the wanted type.
        if (event.value(QStringLiteral("type")).toString() == type && match(event)) {
            return true;
        }
    }
    return false;
}

bool hasKey(const QJsonArray& events, int action, int code)
{
    return hasEvent(events, QStringLiteral("key"), [&](const QJsonObject& e) {
        // A missing field reads as 0, so an event without "action" would match action 0.
        return e.value(QStringLiteral("action")).toInt() == action &&
               e.value(QStringLiteral("code")).toInt() == code;
    });
}

bool hasText(const QJsonArray& events, const QString& text)
{
    return hasEvent(events, QStringLiteral("text"),
                    [&](const QJsonObject& e) { return e.value(QStringLiteral("text")).toString() == text; });
}

bool hasTouch(const QJsonArray& events, int action, int x, int y)
{
    return hasEvent(events, QStringLiteral("touch"), [&](const QJsonObject& e) {
        const QJsonArray pointers = e.value(QStringLiteral("pointers")).toArray();
        // The size check rejects a two-finger touch even when its first pointer is at (x, y).
        return e.value(QStringLiteral("action")).toInt() == action && pointers.size() == 1 &&
               pointers.at(0).toObject().value(QStringLiteral("x")).toInt() == x &&
               pointers.at(0).toObject().value(QStringLiteral("y")).toInt() == y;
    });
}

} // namespace deviceevents
