#pragma once

#include <cstddef>
#include <cstdint>

namespace swwire {

// True when the bytes are well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing
// above U+10FFFF). The empty sequence is valid.
bool isValidUtf8(const uint8_t* data, size_t size);

} // namespace swwire
