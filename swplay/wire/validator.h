#pragma once

#include "swplay/wire/decoder.h"
#include "swplay/wire/message.h"

namespace swwire {

// Checks the value rules of docs/protocol.md that go beyond the byte layout (ranges, non-empty
// data, UTF-8 texts, pointer count). Returns None, InvalidUtf8 or MalformedPayload. Both the
// encoder and the decoder use it, so the two sides agree on what is valid.
DecodeError validateMessage(const Message& message);

} // namespace swwire
