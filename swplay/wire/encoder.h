#pragma once

#include "swplay/wire/message.h"

#include <cstdint>
#include <vector>

namespace swwire {

// Appends header and payload of message to out. Returns false and leaves out unchanged when the
// message breaks a rule the decoder checks (text not valid UTF-8 or too long, no or too many
// pointers, empty data, value out of range, payload over kMaxPayloadSize): whatever is encoded
// decodes to an equal message.
bool encodeInto(const Message& message, std::vector<uint8_t>& out);

// The encoded message, or an empty vector when encodeInto() would fail.
std::vector<uint8_t> encode(const Message& message);

} // namespace swwire
