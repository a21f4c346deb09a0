#include "swplay/wire/decoder.h"

#include "swplay/wire/bytereader.h"
#include "swplay/wire/validator.h"

#include <algorithm>
#include <variant>

namespace swwire {
namespace {

// Takes 10 bytes (2 + 2 + 4 + 2) in the order in which the encoder's writeLevel() puts them; the
// two must change together.
StreamLevel readLevel(ByteReader& r)
{
    StreamLevel level;
    level.width = r.u16();
    level.height = r.u16();
    level.bitrateKbps = r.u32();
    level.fps = r.u16();
    return level;
}

// One reader per message alternative: each fills m from the payload and returns false when the
// layout is wrong. Fields past the end read as zero and leave r failed; a tail left over is caught
// by the caller.
bool readPayload(ByteReader& r, Hello& m)
{
    m.version = r.u16();
    if (!r.ok() || m.version != kProtocolVersion) {
        r.rest(); // another version: its layout is unknown, only the version is reported
        return true;
    }
    m.userId = r.i32();
    m.sessionId = r.shortText(kMaxShortText);
    m.padCode = r.shortText(kMaxShortText);
    m.loginFlags = r.i32();
    m.businessType = r.i32();
    m.castMode = r.u8();
    m.level = readLevel(r);
    m.playText = r.shortText(kMaxShortText);
    for (int32_t& v : m.playValues) {
        v = r.i32();
    }
    return true;
}

bool readPayload(ByteReader& r, Accept& m)
{
    m.version = r.u16();
    m.width = r.u16();
    m.height = r.u16();
    m.rotation = r.u8();
    return true;
}

bool readPayload(ByteReader& r, Refuse& m)
{
    m.reason = r.u16();
    m.message = r.shortText(kMaxShortText);
    return true;
}

bool readPayload(ByteReader& r, Close& m)
{
    m.reason = r.u16();
    return true;
}

bool readPayload(ByteReader& r, Video& m)
{
    m.timestampUs = r.u64();
    m.keyFrame = (r.u8() & 1) != 0;
    m.data = r.rest();
    return true;
}

bool readPayload(ByteReader& r, PlayInfo& m)
{
    m.level = readLevel(r);
    return true;
}

bool readPayload(ByteReader& r, Rotation& m)
{
    m.rotation = r.u8();
    return true;
}

bool readPayload(ByteReader& r, SensorRequest& m)
{
    m.sensorType = r.i32();
    m.state = r.i32();
    m.width = r.i32();
    m.height = r.i32();
    return true;
}

bool readPayload(ByteReader& r, Touch& m)
{
    m.action = r.u8();
    const size_t count = r.u8();
    if (count > kMaxPointers || r.remaining() != count * 10) {
        return false;
    }
    m.pointers.resize(count);
    for (Pointer& p : m.pointers) {
        p.x = r.i32();
        p.y = r.i32();
        p.pressure = r.u16();
    }
    return true;
}

bool readPayload(ByteReader& r, Key& m)
{
    m.action = r.u8();
    m.code = r.u16();
    return true;
}

bool readPayload(ByteReader& r, Text& m)
{
    const std::vector<uint8_t> bytes = r.rest();
    m.utf8.assign(bytes.begin(), bytes.end());
    return true;
}

bool readPayload(ByteReader& r, Picture& m)
{
    m.jpeg = r.rest();
    return true;
}

bool readPayload(ByteReader& r, Audio& m)
{
    m.format = r.u8();
    m.data = r.rest();
    return true;
}

bool readPayload(ByteReader& r, ScreenCast& m)
{
    m.mode = r.u8();
    return true;
}

bool readPayload(ByteReader& r, VideoLevel& m)
{
    m.level = readLevel(r);
    return true;
}

bool readPayload(ByteReader& r, KeyFrameRequest& m)
{
    m.reason = r.u8();
    return true;
}

bool readPayload(ByteReader& r, Ping& m)
{
    m.sequence = r.u32();
    m.timeUs = r.u64();
    return true;
}

bool readPayload(ByteReader& r, Pong& m)
{
    m.sequence = r.u32();
    m.timeUs = r.u64();
    return true;
}

bool readPayload(ByteReader& r, FileBegin& m)
{
    m.transferId = r.u32();
    m.size = r.u64();
    m.name = r.shortText(kMaxFileName);
    return true;
}

bool readPayload(ByteReader& r, FilePiece& m)
{
    m.transferId = r.u32();
    m.data = r.rest();
    return true;
}

bool readPayload(ByteReader& r, FileEnd& m)
{
    m.transferId = r.u32();
    return true;
}

bool readPayload(ByteReader& r, FileCancel& m)
{
    m.transferId = r.u32();
    return true;
}

bool readPayload(ByteReader& r, FileAnswer& m)
{
    m.transferId = r.u32();
    m.status = r.u8();
    m.reason = r.u16();
    m.message = r.shortText(kMaxShortText);
    return true;
}

bool readPayload(ByteReader& r, SoundFormat& m)
{
    m.codec = r.u8();
    m.sampleRate = r.u32();
    m.channels = r.u8();
    m.frameUs = r.u16();
    return true;
}

bool readPayload(ByteReader& r, SoundPacket& m)
{
    m.sequence = r.u32();
    m.timestampUs = r.u64();
    m.data = r.rest();
    return true;
}

bool readPayload(ByteReader& r, SoundControl& m)
{
    const uint8_t state = r.u8();
    m.on = state == 1;
    return state <= 1;
}

bool readPayload(ByteReader& r, LinkReport& m)
{
    m.baseRttMs = r.u16();
    m.queueDelayMs = r.u16();
    m.linkKbps = r.u32();
    m.targetKbps = r.u32();
    m.unsentBytes = r.u32();
    return true;
}

bool readPayload(ByteReader& r, ClipboardText& m)
{
    const std::vector<uint8_t> bytes = r.rest();
    m.utf8.assign(bytes.begin(), bytes.end());
    return true;
}

// Makes out the alternative whose kType is type and reads its payload; false for a type that no
// alternative has. Every alternative needs its readPayload above, or this does not compile.
template <size_t I = 0> bool readMessage(uint8_t type, ByteReader& r, Message& out)
{
    if constexpr (I == std::variant_size_v<Message>) {
        return false;
    } else {
        using T = std::variant_alternative_t<I, Message>;
        if (type == static_cast<uint8_t>(T::kType)) {
            return readPayload(r, out.emplace<I>());
        }
        return readMessage<I + 1>(type, r, out);
    }
}

} // namespace

const char* decodeErrorName(DecodeError error)
{
    switch (error) {
    case DecodeError::None:
        return "none";
    case DecodeError::BadMagic:
        return "bad magic";
    case DecodeError::ZeroLength:
        return "zero length";
    case DecodeError::OversizeLength:
        return "oversize length";
    case DecodeError::UnknownType:
        return "unknown type";
    case DecodeError::TruncatedHeader:
        return "truncated header";
    case DecodeError::TruncatedPayload:
        return "truncated payload";
    case DecodeError::InvalidUtf8:
        return "invalid UTF-8";
    case DecodeError::MalformedPayload:
        return "malformed payload";
    case DecodeError::DataAfterClose:
        return "data after close";
    }
    return "unknown";
}

// No size is passed, so the caller must have kHeaderSize readable bytes at data. With BadMagic the
// header argument stays untouched; with the later errors it is already filled in.
DecodeError parseHeader(const uint8_t* data, Header& header, uint32_t maxPayload)
{
    ByteReader r(data, kHeaderSize);
    if (r.u16() != kMagic) {
        return DecodeError::BadMagic;
    }
    header.type = r.u8();
    header.flags = r.u8();
    header.length = r.u32();
    // The type is checked before the length, so an unknown type with length 0 reports UnknownType.
    // A length equal to maxPayload is still accepted.
    if (!isKnownMessageType(header.type)) {
        return DecodeError::UnknownType;
    }
    if (header.length == 0) {
        return DecodeError::ZeroLength;
    }
    if (header.length > maxPayload) {
        return DecodeError::OversizeLength;
    }
    return DecodeError::None;
}

// Works without a Decoder, but then the features of a hello or an accept stay 0, because they
// travel in the header and not in the payload.
DecodeError decodePayload(uint8_t type, const uint8_t* payload, size_t size, Message& out)
{
    if (!isKnownMessageType(type)) {
        return DecodeError::UnknownType;
    }
    if (size == 0) {
        return DecodeError::ZeroLength;
    }
    ByteReader r(payload, size);
    // atEndOk() catches both directions: a payload too short for its type, and one with bytes left
    // over. A ping of 13 bytes fails, since its fields take 4 + 8 = 12.
    if (!readMessage(type, r, out) || !r.atEndOk()) {
        return DecodeError::MalformedPayload;
    }
    return validateMessage(out);
}

// The argument can only lower the limit: asking for 4 MiB still gives kMaxPayloadSize, 2 MiB.
Decoder::Decoder(uint32_t maxPayload) : m_maxPayload(std::min(maxPayload, kMaxPayloadSize)) {}

// Records the error that stops feed() for good and gives the buffer's memory back, as clear()
// alone would keep the capacity.
DecodeError Decoder::fail(DecodeError error)
{
    m_error = error;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    return error;
}

DecodeError Decoder::feed(const uint8_t* data, size_t size, std::vector<Message>& out)
{
    while (size > 0 && m_error == DecodeError::None) {
        // Checked only while bytes remain, so a Close that ends the input is fine, while a single
        // byte after it fails, in this call or a later one.
        if (m_closed) {
            return fail(DecodeError::DataAfterClose);
        }
        const uint8_t* payload = nullptr;
        if (!m_haveHeader) {
            const uint8_t* headerBytes = data;
            // With nothing buffered and a whole header at hand, the header is parsed in place.
            // Otherwise it is gathered in m_buffer: after 3 bytes, the next piece supplies at most
            // 8 - 3 = 5 more.
            if (m_buffer.empty() && size >= kHeaderSize) {
                data += kHeaderSize;
                size -= kHeaderSize;
            } else {
                const size_t n = std::min(kHeaderSize - m_buffer.size(), size);
                m_buffer.insert(m_buffer.end(), data, data + n);
                data += n;
                size -= n;
                if (m_buffer.size() < kHeaderSize) {
                    break;
                }
                headerBytes = m_buffer.data();
            }
            const DecodeError e = parseHeader(headerBytes, m_header, m_maxPayload);
            if (e != DecodeError::None) {
                return fail(e);
            }
            m_haveHeader = true;
            // Only cleared after parseHeader(), because headerBytes may point into this buffer.
            // From here on it collects payload.
            m_buffer.clear();
            if (size >= m_header.length) {
                payload = data; // whole payload in this piece: decode without copying
                data += m_header.length;
                size -= m_header.length;
            }
        } else {
            // Takes no more than this payload still lacks; bytes beyond it belong to the next
            // header and wait for the next round of the loop.
            const size_t n = std::min(static_cast<size_t>(m_header.length) - m_buffer.size(), size);
            m_buffer.insert(m_buffer.end(), data, data + n);
            data += n;
            size -= n;
            if (m_buffer.size() == m_header.length) {
                payload = m_buffer.data();
            }
        }
        if (payload == nullptr) {
            // Reached with an empty buffer only right after a header whose payload is not complete
            // in this piece. What is left is shorter than the payload, so all of it is stored; it
            // may also be nothing.
            if (m_haveHeader && m_buffer.empty()) {
                m_buffer.reserve(m_header.length); // bounded by m_maxPayload
                m_buffer.insert(m_buffer.end(), data, data + size);
                size = 0;
            }
            continue;
        }
        Message message;
        const DecodeError e = decodePayload(m_header.type, payload, m_header.length, message);
        // The payload may lie in m_buffer, so the buffer is cleared only once decodePayload() has
        // finished with it.
        m_haveHeader = false;
        m_buffer.clear();
        if (e != DecodeError::None) {
            return fail(e);
        }
        // The payload decoder never sees the header, so the feature bits are added here, before
        // the message is handed out.
        if (auto* hello = std::get_if<Hello>(&message)) {
            hello->features = m_header.flags;
        } else if (auto* accept = std::get_if<Accept>(&message)) {
            accept->features = m_header.flags;
        }
        m_closed = std::holds_alternative<Close>(message);
        out.push_back(std::move(message));
    }
    return m_error;
}

DecodeError Decoder::finish() const
{
    if (m_error != DecodeError::None) {
        return m_error;
    }
    // A header without any payload byte yet already counts as a cut-off payload. Without a header,
    // buffered bytes can only be the start of one.
    if (m_haveHeader) {
        return DecodeError::TruncatedPayload;
    }
    if (!m_buffer.empty()) {
        return DecodeError::TruncatedHeader;
    }
    return DecodeError::None;
}

} // namespace swwire
