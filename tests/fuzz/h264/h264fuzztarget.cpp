// Fuzz entry point for the web stream's reader of H.264 stream parameters: every NAL unit lies
// inside the input, and a valid result has a picture size the container can hold.

#include "webstream/h264parameters.h"

#include "../fuzzcheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const H264Parameters::NalUnit& unit : H264Parameters::nalUnits(data, size)) {
        fuzzCheck(unit.offset <= size && unit.size <= size - unit.offset, "a NAL unit lies inside the input");
        fuzzCheck(unit.type >= 0 && unit.type < 32, "a NAL unit type has five bits");
    }
    const H264Parameters parameters = H264Parameters::read(data, size);
    if (parameters.isValid()) {
        fuzzCheck(parameters.width() > 0 && parameters.width() <= H264Parameters::kMaxSide, "a valid width");
        fuzzCheck(parameters.height() > 0 && parameters.height() <= H264Parameters::kMaxSide,
                  "a valid height");
        fuzzCheck(!parameters.sps().isEmpty() && !parameters.pps().isEmpty(), "both parameter sets");
        fuzzCheck(parameters.codec().startsWith(QLatin1String("avc1.")), "a codec name");
    } else {
        fuzzCheck(!parameters.error().isEmpty(), "an invalid result says why");
    }
    return 0;
}
