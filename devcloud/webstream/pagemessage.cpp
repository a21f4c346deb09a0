/*
 * Turns one JSON text from the page into a PageMessage. parse() checks that the text is readable
 * and shallow, then picks a reader by the "type" member; the reader checks the ranges and sizes of
 * its fields. A refused message carries an error text, and its type still names the kind that was
 * refused, so callers must look at the error as well as the type.
 */
#include "webstream/pagemessage.h"

#include "http/jsonshape.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Page messages are flat objects whose deepest members are arrays of numbers.
constexpr int kMaxNesting = 2;

// The JSON array as ints, or empty when it is not 1..max integers.
std::vector<int> intArray(const QJsonValue& value, int max)
{
    // A missing member or one that is not an array becomes an empty array and is refused below.
    const QJsonArray array = value.toArray();
    std::vector<int> ints;
    if (array.isEmpty() || array.size() > max) {
        return ints;
    }
    for (const QJsonValue& item : array) {
        if (!item.isDouble()) {
            return {};
        }
        ints.push_back(item.toInt());
    }
    return ints;
}

// Starts from a fresh message, so fields already read from a refused one are not passed on.
PageMessage invalid(PageMessage::Type type, const QString& error)
{
    PageMessage message;
    message.type = type;
    message.error = error;
    return message;
}

PageMessage readLogin(const QJsonObject& object)
{
    PageMessage message;
    message.padCode = object.value(QStringLiteral("padCode")).toString();
    message.sessionId = object.value(QStringLiteral("sessionId")).toString();
    bool userOk = false;
    // The id must be a JSON string: "42" gives 42, while the bare number 42 reads as an empty
    // string and fails the conversion.
    message.userId = object.value(QStringLiteral("userId")).toString().toInt(&userOk);
    if (message.padCode.isEmpty() || message.padCode.size() > PageMessage::kMaxPadCode ||
        message.sessionId.isEmpty() || message.sessionId.size() > PageMessage::kMaxSessionId || !userOk) {
        return invalid(PageMessage::Type::Login, QStringLiteral("bad login"));
    }
    // Any other value, or none, leaves h264 false and does not refuse the login.
    message.h264 = object.value(QStringLiteral("video")).toString() == QLatin1String("h264");
    message.type = PageMessage::Type::Login;
    return message;
}

PageMessage readTouch(const QJsonObject& object)
{
    PageMessage message;
    // The default of -1 lies outside the accepted range, so a missing or non-numeric action is
    // refused.
    message.action = object.value(QStringLiteral("action")).toInt(-1);
    message.xs = intArray(object.value(QStringLiteral("x")), PageMessage::kMaxPointers);
    message.ys = intArray(object.value(QStringLiteral("y")), PageMessage::kMaxPointers);
    // x and y belong together by index, so their lengths must match: two x values with one y are
    // refused. This also covers a bad y list, which comes back empty.
    if (message.action < 0 || message.action > 2 || message.xs.empty() ||
        message.xs.size() != message.ys.size()) {
        return invalid(PageMessage::Type::Touch, QStringLiteral("malformed touch"));
    }
    message.type = PageMessage::Type::Touch;
    return message;
}

PageMessage readKey(const QJsonObject& object)
{
    PageMessage message;
    message.action = object.value(QStringLiteral("action")).toInt(-1);
    message.code = object.value(QStringLiteral("code")).toInt(-1);
    // Accepts actions 1 to 3 and codes 0 to 767; the -1 defaults fail both checks.
    if (message.action < 1 || message.action > 3 || message.code < 0 || message.code > 0x2ff) {
        return invalid(PageMessage::Type::Key, QStringLiteral("malformed key"));
    }
    message.type = PageMessage::Type::Key;
    return message;
}

PageMessage readText(const QJsonObject& object)
{
    PageMessage message;
    message.text = object.value(QStringLiteral("text")).toString().toUtf8();
    // The limit counts UTF-8 bytes, not characters: "é" counts as two.
    if (message.text.isEmpty() || message.text.size() > PageMessage::kMaxTextBytes) {
        return invalid(PageMessage::Type::Text, QStringLiteral("malformed text"));
    }
    message.type = PageMessage::Type::Text;
    return message;
}

} // namespace

PageMessage PageMessage::parse(const QByteArray& utf8)
{
    // Runs before the JSON is parsed, so text that is nested too deeply never reaches
    // QJsonDocument.
    if (!JsonShape::readable(utf8, kMaxNesting)) {
        return invalid(Type::Unknown, QStringLiteral("unreadable message"));
    }
    // A top-level array gives an empty object here, so it has no type and ends as an unknown
    // message.
    const QJsonObject object = QJsonDocument::fromJson(utf8).object();
    const QString type = object.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("login")) {
        return readLogin(object);
    }
    if (type == QLatin1String("ack")) {
        PageMessage message;
        message.type = Type::Ack;
        return message;
    }
    if (type == QLatin1String("keyframe")) {
        PageMessage message;
        message.type = Type::KeyFrame;
        return message;
    }
    if (type == QLatin1String("touch")) {
        return readTouch(object);
    }
    if (type == QLatin1String("key")) {
        return readKey(object);
    }
    if (type == QLatin1String("text")) {
        return readText(object);
    }
    return invalid(Type::Unknown, QStringLiteral("unknown message"));
}
