// Fuzz entry point for the web stream's packing of H.264 access units: the input, split at its
// first byte into a key frame and the units after it, either opens a track whose picture size the
// container can hold, or is refused with a reason; every later unit gives a fragment or nothing,
// and the fragments' numbers and times only go up.

#include "webstream/fmp4writer.h"

#include "../fuzzcheck.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    // The first byte says where the key frame ends; the rest is split into units at every 0xff.
    const size_t keySize = std::min<size_t>(size - 1, size_t(data[0]) * 64 + 1);
    const uint8_t* key = data + 1;
    Fmp4Writer writer;
    writer.parameterSets(key, keySize);
    const QByteArray init = writer.initSegment(key, keySize);
    if (init.isEmpty()) {
        fuzzCheck(!writer.hasTrack() && !writer.error().isEmpty(), "a refused key frame says why");
        return 0;
    }
    fuzzCheck(writer.hasTrack(), "an init segment opens a track");
    fuzzCheck(writer.width() > 0 && writer.width() <= Fmp4Writer::kMaxSide && writer.height() > 0 &&
                  writer.height() <= Fmp4Writer::kMaxSide,
              "a track has a picture size the container can hold");
    fuzzCheck(writer.codec().startsWith(QLatin1String("avc1.")), "a track has a codec name");
    size_t start = 1 + keySize;
    bool keyFrame = true;
    while (start < size) {
        size_t end = start;
        while (end < size && data[end] != 0xff) {
            ++end;
        }
        const uint32_t sequence = writer.sequenceNumber();
        const uint64_t time = writer.decodeTime();
        const QByteArray fragment = writer.fragment(data + start, end - start, keyFrame, 40);
        if (!fragment.isEmpty()) {
            fuzzCheck(writer.sequenceNumber() == sequence + 1, "fragments are numbered one by one");
            fuzzCheck(writer.decodeTime() == time + 40, "fragments' times add up their durations");
        }
        keyFrame = false;
        start = end + 1;
    }
    return 0;
}
