#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>

// Checks on the input events a simulated device received (its developer endpoint's list).
namespace deviceevents {

// Whether `events` holds an event of `type` for which `match` is true.
bool hasEvent(const QJsonArray& events, const QString& type,
              const std::function<bool(const QJsonObject&)>& match);
// A key event of that action and code.
bool hasKey(const QJsonArray& events, int action, int code);
// A text event of exactly `text`.
bool hasText(const QJsonArray& events, const QString& text);
// A touch of that action with exactly one pointer at (x, y).
bool hasTouch(const QJsonArray& events, int action, int x, int y);

} // namespace deviceevents
