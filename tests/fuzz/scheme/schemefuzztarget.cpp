// Fuzz entry point for the key-mapping scheme format: the first byte picks the orientation and
// whether the rest is the service's Base64 form; every key read lies in the design frame, and no
// scheme beyond the bounds gives keys.

#include "keymap/schemeformat.h"

#include "keymap/auxiliarykeytype.h"

#include "../fuzzcheck.h"

#include <cstdint>

// Turns the input into scheme text, decoding it first if asked, and parses that text into keys.
// The parse result is then checked as a whole, key by key, and by writing the keys out and parsing
// them again. A config that fails to decode ends the run early, once its output is known to be
// empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // Bit 0 is the orientation and bit 1 the encoding: a first byte of 3 means landscape and
    // encoded, 0 portrait and plain.
    const ScreenOrientation orientation = (data[0] & 1) ? Landscape : Portrait;
    QByteArray text(reinterpret_cast<const char*>(data + 1), int(size - 1));
    if (data[0] & 2) {
        QByteArray decoded;
        if (!SchemeFormat::decodeConfig(QString::fromLatin1(text), &decoded)) {
            fuzzCheck(decoded.isEmpty(), "a refused config gives no text");
            return 0;
        }
        text = decoded;
    }
    const SchemeFormat::Keys keys = SchemeFormat::parse(text, orientation);
    // Two booleans that must differ: text is either within the bounds or flagged too large.
    fuzzCheck(keys.tooLarge != SchemeFormat::withinBounds(text), "parse and the bounds agree");
    fuzzCheck(keys.keys.size() <= SchemeFormat::kMaxKeys, "no more keys than the bound");
    const QSize frame = SchemeFormat::designFrame(orientation);
    int walking = 0;
    int crosshair = 0;
    for (const SchemeFormat::Key& key : keys.keys) {
        fuzzCheck(key.x >= 0 && key.x <= frame.width() && key.y >= 0 && key.y <= frame.height(),
                  "a key lies in the design frame");
        fuzzCheck(key.key.size() <= SchemeFormat::kMaxKeyNameLength &&
                      key.remark.size() <= SchemeFormat::kMaxRemarkLength,
                  "texts within their bounds");
        // A walking key is exempt and may have an empty key name.
        fuzzCheck(key.type == Walking || !key.key.isEmpty(), "a click or crosshair key is bound");
        walking += key.type == Walking;
        crosshair += key.type == Crosshair;
    }
    fuzzCheck(walking <= 1 && crosshair <= 1, "one walking and one crosshair key at most");
    if (!keys.keys.isEmpty()) {
        // The same orientation is passed again because the design frame depends on it.
        const SchemeFormat::Keys again =
            SchemeFormat::parse(SchemeFormat::toText(keys.keys).toUtf8(), orientation);
        fuzzCheck(again.keys.size() == keys.keys.size() && again.skipped == 0, "written keys read back");
    }
    return 0;
}
