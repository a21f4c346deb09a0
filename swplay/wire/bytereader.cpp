/*
 * Every read goes through take() or, for rest(), checks m_failed itself, so the first failure
 * sticks and later reads touch no data.
 */
#include "swplay/wire/bytereader.h"

namespace swwire {

bool ByteReader::take(size_t n)
{
    // Comparing by subtraction cannot wrap, since m_pos never exceeds m_size. Success does not
    // advance; the caller moves m_pos.
    if (m_failed || m_size - m_pos < n) {
        m_failed = true;
        m_pos = m_size;
        return false;
    }
    return true;
}

uint8_t ByteReader::u8()
{
    if (!take(1)) {
        return 0;
    }
    return m_data[m_pos++];
}

uint16_t ByteReader::u16()
{
    if (!take(2)) {
        return 0;
    }
    const uint16_t v = static_cast<uint16_t>((m_data[m_pos] << 8) | m_data[m_pos + 1]);
    m_pos += 2;
    return v;
}

uint32_t ByteReader::u32()
{
    // Separate statements fix the order of the two reads; within one expression it would be
    // unspecified.
    const uint32_t hi = u16();
    const uint32_t lo = u16();
    return (hi << 16) | lo;
}

uint64_t ByteReader::u64()
{
    const uint64_t hi = u32();
    const uint64_t lo = u32();
    return (hi << 32) | lo;
}

std::string ByteReader::shortText(size_t maxSize)
{
    const size_t n = u16();
    if (n > maxSize || !take(n)) {
        m_failed = true;
        m_pos = m_size;
        return std::string();
    }
    std::string s(reinterpret_cast<const char*>(m_data + m_pos), n);
    m_pos += n;
    return s;
}

std::vector<uint8_t> ByteReader::rest()
{
    if (m_failed) {
        return {};
    }
    std::vector<uint8_t> v(m_data + m_pos, m_data + m_size);
    m_pos = m_size;
    return v;
}

} // namespace swwire
