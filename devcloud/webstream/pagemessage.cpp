#include "webstream/pagemessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QVector>

namespace {

// Page messages are flat objects whose deepest members are arrays of numbers.
constexpr int kMaxNesting = 2;

// Whether Qt's JSON reader may be given `text`: brackets outside strings nest at most `limit`
// deep, and no object names a member twice or with anything but printable ASCII (no escape, no
// control character). Qt 5's reader never frees the earlier value of a member name it reads as
// repeated (and it reads names that differ after a zero byte as the same), so a peer repeating
// names would grow the process with every message; our formats name members in plain ASCII, once.
// Malformed text passes: the reader refuses it.
bool readableShape(const QByteArray& text, int limit)
{
    struct Level
    {
        bool object = false;
        bool expectName = false;
        QSet<QByteArray> names;
    };
    QVector<Level> levels;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '"') {
            const int start = i + 1;
            bool plain = true;
            for (++i; i < text.size() && text.at(i) != '"'; ++i) {
                const uchar byte = uchar(text.at(i));
                if (byte == '\\') {
                    plain = false;
                    ++i;
                } else if (byte < 0x20 || byte > 0x7e) {
                    plain = false;
                }
            }
            if (!levels.isEmpty() && levels.last().object && levels.last().expectName) {
                Level& level = levels.last();
                const QByteArray name = text.mid(start, i - start);
                if (!plain || level.names.contains(name)) {
                    return false;
                }
                level.names.insert(name);
                level.expectName = false;
            }
        } else if (c == '{' || c == '[') {
            if (levels.size() >= limit) {
                return false;
            }
            Level level;
            level.object = c == '{';
            level.expectName = level.object;
            levels.append(level);
        } else if (c == '}' || c == ']') {
            if (!levels.isEmpty()) {
                levels.removeLast();
            }
        } else if (c == ',' && !levels.isEmpty() && levels.last().object) {
            levels.last().expectName = true;
        }
    }
    return true;
}

// The JSON array as ints, or empty when it is not 1..max integers.
std::vector<int> intArray(const QJsonValue& value, int max)
{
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
    message.userId = object.value(QStringLiteral("userId")).toString().toInt(&userOk);
    if (message.padCode.isEmpty() || message.padCode.size() > PageMessage::kMaxPadCode ||
        message.sessionId.isEmpty() || message.sessionId.size() > PageMessage::kMaxSessionId || !userOk) {
        return invalid(PageMessage::Type::Login, QStringLiteral("bad login"));
    }
    message.h264 = object.value(QStringLiteral("video")).toString() == QLatin1String("h264");
    message.type = PageMessage::Type::Login;
    return message;
}

PageMessage readTouch(const QJsonObject& object)
{
    PageMessage message;
    message.action = object.value(QStringLiteral("action")).toInt(-1);
    message.xs = intArray(object.value(QStringLiteral("x")), PageMessage::kMaxPointers);
    message.ys = intArray(object.value(QStringLiteral("y")), PageMessage::kMaxPointers);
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
    if (message.text.isEmpty() || message.text.size() > PageMessage::kMaxTextBytes) {
        return invalid(PageMessage::Type::Text, QStringLiteral("malformed text"));
    }
    message.type = PageMessage::Type::Text;
    return message;
}

} // namespace

PageMessage PageMessage::parse(const QByteArray& utf8)
{
    if (!readableShape(utf8, kMaxNesting)) {
        return invalid(Type::Unknown, QStringLiteral("unreadable message"));
    }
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
