#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace swwire {

// Reads big-endian fields from a byte range it does not own. A read past the end sets the failed
// flag, returns zero and leaves the position at the end; callers check ok() once at the end.
class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    // A u16 length and that many bytes; fails when the length is above maxSize.
    std::string shortText(size_t maxSize);
    // Everything not read yet.
    std::vector<uint8_t> rest();

    size_t remaining() const { return m_size - m_pos; }
    bool ok() const { return !m_failed; }
    // True when every byte was read and no read failed.
    bool atEndOk() const { return !m_failed && m_pos == m_size; }

private:
    bool take(size_t n);

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_failed = false;
};

} // namespace swwire
