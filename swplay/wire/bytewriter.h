#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace swwire {

// Appends big-endian fields to a byte vector it does not own.
class ByteWriter
{
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : m_out(out) {}

    void u8(uint8_t v) { m_out.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    // A u16 length followed by the bytes; the caller checks the length fits.
    void shortText(const std::string& text);
    void bytes(const uint8_t* data, size_t size);

private:
    std::vector<uint8_t>& m_out;
};

} // namespace swwire
