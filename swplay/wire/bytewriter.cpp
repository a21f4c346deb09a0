/*
 * Builds the wider integers from u16(), high half first, so byte order is decided in one place.
 */
#include "swplay/wire/bytewriter.h"

namespace swwire {

void ByteWriter::u16(uint16_t v)
{
    m_out.push_back(static_cast<uint8_t>(v >> 8));
    m_out.push_back(static_cast<uint8_t>(v));
}

void ByteWriter::u32(uint32_t v)
{
    u16(static_cast<uint16_t>(v >> 16));
    u16(static_cast<uint16_t>(v));
}

void ByteWriter::u64(uint64_t v)
{
    u32(static_cast<uint32_t>(v >> 32));
    u32(static_cast<uint32_t>(v));
}

void ByteWriter::shortText(const std::string& text)
{
    // The cast keeps the low 16 bits, so a text above 65535 bytes would get a length that
    // disagrees with its bytes.
    u16(static_cast<uint16_t>(text.size()));
    m_out.insert(m_out.end(), text.begin(), text.end());
}

void ByteWriter::bytes(const uint8_t* data, size_t size)
{
    m_out.insert(m_out.end(), data, data + size);
}

} // namespace swwire
