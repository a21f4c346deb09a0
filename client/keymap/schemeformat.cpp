/*
 * Converts between plain key structs and the JSON text of a scheme, and turns stored positions for
 * the other orientation. Text is read through readBounded(): first the byte size and the raw
 * shape, then Qt's parser, then the key count and text lengths. parse() and withinBounds() share
 * that path, so they agree on what is too large. Past the bounds, parse() drops unusable objects
 * one by one and keeps the rest. The functions are static and hold no state.
 */
#include "keymap/schemeformat.h"

#include "keymap/auxiliarykeytype.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>
#include <QVariant>
#include <QVector>

namespace {

// The kind of a key object, or -1 when it is none of the three.
int kindOf(const QJsonObject& object)
{
    // An absent "isLockKey" is let through and toBool() reads it as false; a present one of
    // another type, such as 1 or null, makes the object unusable.
    const QJsonValue lock = object.value(QStringLiteral("isLockKey"));
    if (!lock.isUndefined() && !lock.isBool()) {
        return -1;
    }
    if (lock.toBool()) {
        return Crosshair;
    }
    const QJsonValue key = object.value(QStringLiteral("key"));
    // Only true marks the walking key. Any "key" that is not a boolean counts as a click key here,
    // and parse() then drops it unless it is a non-empty string.
    if (key.isBool()) {
        return key.toBool() ? Walking : -1;
    }
    return Click;
}

// A position member: missing reads as 0, anything but a number is unusable.
bool readCoordinate(const QJsonObject& object, const QString& name, int limit, int* out)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined()) {
        *out = 0;
        return true;
    }
    if (!value.isDouble()) {
        return false;
    }
    const double v = value.toDouble();
    // Tested before the cast, because converting a double outside int's range is undefined. Both
    // ends are allowed and fractions are cut: with a limit of 340, 12.9 reads as 12, 340 passes
    // and 340.5 is refused.
    if (!(v >= 0.0 && v <= limit)) {
        return false;
    }
    *out = int(v);
    return true;
}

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
    // One entry per open bracket, the innermost last. Each object has its own set of names, so the
    // same name in two key objects is no repeat.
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
                    // Steps over the character after a backslash, so that an escaped quote does
                    // not end the string early.
                    ++i;
                } else if (byte < 0x20 || byte > 0x7e) {
                    plain = false;
                }
            }
            // expectName tells a member name from a string value: it is set by the opening brace
            // and by each comma directly inside the object, and cleared once the name is read. In
            // {"a":"b","c":1} the strings a and c are checked as names, b is not.
            if (!levels.isEmpty() && levels.last().object && levels.last().expectName) {
                Level& level = levels.last();
                // Comparing raw bytes is enough, because a name with an escape is refused: one
                // name cannot come in two spellings.
                const QByteArray name = text.mid(start, i - start);
                if (!plain || level.names.contains(name)) {
                    return false;
                }
                level.names.insert(name);
                level.expectName = false;
            }
        } else if (c == '{' || c == '[') {
            // With a limit of 4, four open brackets pass and a fifth is refused before it is
            // stored.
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

// Whether every key object's name and note are within their lengths.
bool textsWithinBounds(const QJsonArray& array)
{
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        // toString() gives an empty string for any other type, so only real strings are measured;
        // wrong types are left to parse().
        if (object.value(QStringLiteral("key")).toString().size() > SchemeFormat::kMaxKeyNameLength ||
            object.value(QStringLiteral("remark")).toString().size() > SchemeFormat::kMaxRemarkLength) {
            return false;
        }
    }
    return true;
}

// Reads the key array of `text` into `array`; false when the text is beyond the bounds. `isArray`
// tells whether the text was a JSON array at all.
bool readBounded(const QByteArray& text, QJsonArray* array, bool* isArray)
{
    *isArray = false;
    // The order matters: an oversized text is not scanned, and the parser below sees only text
    // that passed both tests.
    if (text.size() > SchemeFormat::kMaxTextBytes || !readableShape(text, SchemeFormat::kMaxNesting)) {
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(text);
    // Text that is no array is still within the bounds, so this returns true and the caller learns
    // the difference from isArray.
    if (!document.isArray()) {
        return true;
    }
    *isArray = true;
    *array = document.array();
    return array->size() <= SchemeFormat::kMaxKeys && textsWithinBounds(*array);
}

// The orientation a key object of version 2 or later records, 0 when it records none.
int recordedOrientation(const QJsonObject& object)
{
    // A missing "format" reads as 0, so an object without it yields no orientation even if it has
    // that member.
    if (object.value(QStringLiteral("format")).toInt() < 2) {
        return 0;
    }
    const QJsonValue orientation = object.value(QStringLiteral("orientation"));
    if (!orientation.isDouble()) {
        return 0;
    }
    const double value = orientation.toDouble();
    // Any other number, such as 0.5 or 2, counts as not recorded.
    return value == 1 ? Landscape : value == 0 ? Portrait : 0;
}

} // namespace

bool SchemeFormat::withinBounds(const QByteArray& text)
{
    QJsonArray array;
    bool isArray = false;
    return readBounded(text, &array, &isArray);
}

QString SchemeFormat::tooLargeMessage()
{
    // The class is no QObject and has no tr() of its own, so the translation context is named
    // here.
    return QCoreApplication::translate(
               "SchemeFormat", "This scheme is too large: a scheme holds at most %1 keys, with key names "
                               "of up to %2 and notes of up to %3 characters")
        .arg(kMaxKeys)
        .arg(kMaxKeyNameLength)
        .arg(kMaxRemarkLength);
}

QSize SchemeFormat::designFrame(ScreenOrientation orientation)
{
    return orientation == Landscape ? QSize(kDesignLong, kDesignShort) : QSize(kDesignShort, kDesignLong);
}

ScreenOrientation SchemeFormat::orientationOf(const QJsonObject& scheme)
{
    return scheme.value(QStringLiteral("screen_orientation")).toInt() == 1 ? Landscape : Portrait;
}

QJsonObject SchemeFormat::toJson(const Key& key, int madeIn)
{
    QJsonObject object;
    if (madeIn == Landscape || madeIn == Portrait) {
        object.insert(QStringLiteral("format"), kFormatVersion);
        object.insert(QStringLiteral("orientation"), madeIn == Landscape ? 1 : 0);
    }
    object.insert(QStringLiteral("edit"), key.type != Walking);
    object.insert(QStringLiteral("editShow"), QString());
    if (key.type == Walking) {
        // true stands in place of a name, and kindOf() recognises the walking key by it when the
        // text is read back.
        object.insert(QStringLiteral("key"), true);
    } else {
        object.insert(QStringLiteral("key"), key.key);
    }
    object.insert(QStringLiteral("remark"), key.remark);
    object.insert(QStringLiteral("x"), key.x);
    object.insert(QStringLiteral("y"), key.y);
    // Other kinds leave "isLockKey" out, which kindOf() reads as false.
    if (key.type == Crosshair) {
        object.insert(QStringLiteral("isLockKey"), true);
        object.insert(QStringLiteral("mouseDpi"), key.mouseDpi);
    }
    return object;
}

QString SchemeFormat::toText(const QVector<Key>& keys, int madeIn)
{
    QJsonArray array;
    for (const Key& key : keys) {
        array.append(toJson(key, madeIn));
    }
    return QString::fromUtf8(QJsonDocument(array).toJson());
}

SchemeFormat::Keys SchemeFormat::parse(const QByteArray& text, ScreenOrientation orientation)
{
    Keys result;
    QJsonArray array;
    bool isArray = false;
    if (!readBounded(text, &array, &isArray)) {
        result.tooLarge = true;
        return result;
    }
    if (!isArray) {
        // Empty or blank text is not an error: it gives no keys, with neither unreadable nor
        // tooLarge set.
        result.unreadable = !text.trimmed().isEmpty();
        return result;
    }
    // The frame sets the position limits: x may reach 600 in landscape but only 340 in portrait.
    const QSize frame = designFrame(orientation);
    bool haveWalking = false;
    bool haveCrosshair = false;
    for (const QJsonValue& value : qAsConst(array)) {
        const QJsonObject object = value.toObject();
        // toObject() turns a non-object into an empty object, which kindOf() would take for a
        // click key; the isObject() test gives it -1 instead.
        const int kind = value.isObject() ? kindOf(object) : -1;
        Key key;
        key.type = kind;
        bool ok = kind >= 0;
        if (ok && kind != Walking) {
            const QJsonValue name = object.value(QStringLiteral("key"));
            key.key = name.toString();
            ok = name.isString() && !key.key.isEmpty();
        }
        ok = ok && readCoordinate(object, QStringLiteral("x"), frame.width(), &key.x) &&
             readCoordinate(object, QStringLiteral("y"), frame.height(), &key.y);
        // Reached with ok set only after the position was accepted, so an unusable walking key
        // does not use up the single place and a usable one later is still kept. The crosshair
        // below works the same way.
        if (ok && kind == Walking) {
            ok = !haveWalking;
            haveWalking = true;
        }
        if (ok && kind == Crosshair) {
            ok = !haveCrosshair;
            haveCrosshair = true;
            key.mouseDpi = object.value(QStringLiteral("mouseDpi")).toDouble();
        }
        if (!ok) {
            ++result.skipped;
            continue;
        }
        key.remark = object.value(QStringLiteral("remark")).toString();
        // The first kept key that yields an orientation decides for the whole array; skipped
        // objects have no say.
        if (result.madeIn == 0) {
            result.madeIn = recordedOrientation(object);
        }
        result.keys.append(key);
    }
    return result;
}

bool SchemeFormat::decodeConfig(const QString& config, QByteArray* text)
{
    // With this option a stray character makes the decoding fail; Qt's default would skip it and
    // return bytes anyway.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(config.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        text->clear();
        return false;
    }
    *text = *decoded;
    return true;
}

QPoint SchemeFormat::mapPosition(ScreenOrientation scheme, ScreenOrientation key, const QPoint& pos,
                                 const QSize& keySize)
{
    if (scheme == key) {
        return pos;
    }
    // Portrait's x runs upward along the landscape frame's short side. The key's height is taken
    // off because a position is the top-left corner: (50, 200) with a 40 x 40 key becomes (200,
    // 340 - 50 - 40) = (200, 250).
    if (scheme == Portrait) {
        return QPoint(pos.y(), int(double(kDesignShort) - pos.x() - keySize.height()));
    }
    // The opposite turn: (200, 250) with the same key gives (340 - 250 - 40, 200) = (50, 200),
    // where it started.
    return QPoint(int(double(kDesignShort) - pos.y() - keySize.width()), pos.x());
}

QString SchemeFormat::localText(const QVariantMap& map)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(QVariant(map)).toJson());
}
