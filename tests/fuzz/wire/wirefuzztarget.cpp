// Fuzz entry point for the wire decoder: feeds the input in pieces whose sizes come from the input
// itself, and checks that every decoded message encodes and decodes to the same bytes.

#include "swplay/wire/decoder.h"
#include "swplay/wire/encoder.h"

#include "../fuzzcheck.h"

#include <vector>

namespace {

void roundTrip(const swwire::Message& message)
{
    const std::vector<uint8_t> bytes = swwire::encode(message);
    fuzzCheck(!bytes.empty(), "a decoded message encodes");
    swwire::Decoder decoder;
    std::vector<swwire::Message> again;
    fuzzCheck(decoder.feed(bytes.data(), bytes.size(), again) == swwire::DecodeError::None, "re-decodes");
    fuzzCheck(again.size() == 1 && again[0].index() == message.index(), "same type");
    fuzzCheck(swwire::encode(again[0]) == bytes, "same bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // First byte: piece size (0 = all at once); the rest is the stream.
    const size_t piece = data[0] == 0 ? size : data[0];
    swwire::Decoder decoder(64 * 1024);
    std::vector<swwire::Message> messages;
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = piece < size - at ? piece : size - at;
        const swwire::DecodeError error = decoder.feed(data + at, n, messages);
        fuzzCheck(decoder.bufferedBytes() <= swwire::kHeaderSize + 64 * 1024, "buffer stays under the cap");
        if (error != swwire::DecodeError::None) {
            fuzzCheck(decoder.bufferedBytes() == 0, "a failed decoder holds nothing");
            break;
        }
    }
    (void)decoder.finish();
    for (const swwire::Message& m : messages) {
        roundTrip(m);
    }
    // Every type's payload parser on the raw bytes as well.
    if (size > 2) {
        swwire::Message message;
        if (swwire::decodePayload(data[1], data + 2, size - 2, message) == swwire::DecodeError::None) {
            roundTrip(message);
        }
    }
    return 0;
}
