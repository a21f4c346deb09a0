#pragma once

#include "widgets/screenorientation.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <QVector>

// The key-array format of a scheme and the values around it, as plain data: no widgets. Positions
// are top-left corners of the key widgets in the design frame, the video view's size while the
// editor is open (340 x 600 in portrait, 600 x 340 in landscape).
class SchemeFormat
{
public:
    static constexpr int kDesignShort = 340;
    static constexpr int kDesignLong = 600;
    static constexpr double kDefaultMouseDpi = 1.9;

    // What one scheme may hold. A scheme reaches other users through its sharing code, so these
    // bound what a stranger's scheme can cost: beyond them a scheme is refused whole, when it is
    // saved and when it is loaded.
    static constexpr int kMaxKeys = 64;             // objects in the key array
    static constexpr int kMaxKeyNameLength = 32;    // characters of a bound key's name
    static constexpr int kMaxRemarkLength = 64;     // characters of a key's note
    static constexpr int kMaxTextBytes = 64 * 1024; // the key-array text
    static constexpr int kMaxNesting = 4;           // open brackets inside one another

    // The key array's format: version 2 marks every key object with "format" and the orientation
    // the scheme was laid out in ("orientation": 1 landscape, 0 portrait). Version 1 arrays carry
    // neither; readers of version 1 ignore both members.
    static constexpr int kFormatVersion = 2;

    // One key object of a key array.
    struct Key
    {
        int type = 0; // AuxiliaryKeyType
        QString key;  // bound PC key name; empty for the walking key
        int x = 0;
        int y = 0;
        QString remark;
        double mouseDpi = kDefaultMouseDpi; // crosshair only
    };

    // The keys of a key array that can be used, and how many objects were skipped.
    struct Keys
    {
        QVector<Key> keys;
        int skipped = 0;
        bool unreadable = false; // the text was not a JSON array at all
        bool tooLarge = false;   // the text is beyond the bounds above: no key was read
        // The orientation the keys were laid out in, as the array records it; 0 when it does not
        // (a version 1 array, or no key kept).
        int madeIn = 0;
    };

    // The design frame of a scheme laid out in `orientation`.
    static QSize designFrame(ScreenOrientation orientation);
    // "screen_orientation" of a scheme: 1 landscape, anything else portrait.
    static ScreenOrientation orientationOf(const QJsonObject& scheme);

    // One key object; members in the order Qt's writer sorts them. With a `madeIn` orientation
    // (a ScreenOrientation) the object is of the current version and records it; 0 writes version 1.
    static QJsonObject toJson(const Key& key, int madeIn = 0);
    // The indented text of a key array holding `keys` in the given order (`madeIn` as above).
    static QString toText(const QVector<Key>& keys, int madeIn = 0);

    // Reads a key array; a text beyond the bounds above gives no keys and tooLarge. Kept: objects whose kind
    // is known, whose key text is a non-empty string (the walking key stores true instead), whose position is
    // a number inside the design frame of `orientation`, and no second walking or crosshair key. Everything
    // else is counted in skipped.
    static Keys parse(const QByteArray& text, ScreenOrientation orientation);
    // Whether a key-array text stays within the bounds above.
    static bool withinBounds(const QByteArray& text);
    // The message shown for a scheme beyond the bounds, in the user's language.
    static QString tooLargeMessage();

    // The scheme record's "config" as the service sends it (standard Base64 of the key-array text).
    // False when it is not valid Base64.
    static bool decodeConfig(const QString& config, QByteArray* text);

    // A stored position of a scheme laid out in `scheme` placed for a key shown in `key`, with the
    // key widget's size (a quarter turn when they differ).
    static QPoint mapPosition(ScreenOrientation scheme, ScreenOrientation key, const QPoint& pos,
                              const QSize& keySize);

    // The local applied value: the indented JSON object of a saved scheme map.
    static QString localText(const QVariantMap& map);
};
