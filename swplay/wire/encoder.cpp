#include "swplay/wire/encoder.h"

#include "swplay/wire/bytewriter.h"
#include "swplay/wire/validator.h"

#include <type_traits>

namespace swwire {
namespace {

void writeLevel(ByteWriter& w, const StreamLevel& level)
{
    w.u16(level.width);
    w.u16(level.height);
    w.u32(level.bitrateKbps);
    w.u16(level.fps);
}

// The features are left out on purpose of the layout: headerFlags() puts them into the header
// instead.
void writePayload(ByteWriter& w, const Hello& m)
{
    w.u16(m.version);
    w.i32(m.userId);
    w.shortText(m.sessionId);
    w.shortText(m.padCode);
    w.i32(m.loginFlags);
    w.i32(m.businessType);
    w.u8(m.castMode);
    writeLevel(w, m.level);
    w.shortText(m.playText);
    for (int32_t v : m.playValues) {
        w.i32(v);
    }
}

void writePayload(ByteWriter& w, const Accept& m)
{
    w.u16(m.version);
    w.u16(m.width);
    w.u16(m.height);
    w.u8(m.rotation);
}

void writePayload(ByteWriter& w, const Refuse& m)
{
    w.u16(m.reason);
    w.shortText(m.message);
}

void writePayload(ByteWriter& w, const Close& m)
{
    w.u16(m.reason);
}

void writePayload(ByteWriter& w, const Video& m)
{
    w.u64(m.timestampUs);
    // The decoder looks at bit 0 of this byte.
    w.u8(m.keyFrame ? 1 : 0);
    // The data carries no length of its own; the decoder takes everything up to the end of the
    // payload, so it has to be the last field.
    w.bytes(m.data.data(), m.data.size());
}

void writePayload(ByteWriter& w, const PlayInfo& m)
{
    writeLevel(w, m.level);
}
void writePayload(ByteWriter& w, const Rotation& m)
{
    w.u8(m.rotation);
}

void writePayload(ByteWriter& w, const SensorRequest& m)
{
    w.i32(m.sensorType);
    w.i32(m.state);
    w.i32(m.width);
    w.i32(m.height);
}

void writePayload(ByteWriter& w, const Touch& m)
{
    w.u8(m.action);
    // The count has one byte, which is enough because encodeInto() refuses too many pointers
    // beforehand. Two pointers give a payload of 2 + 2 * 10 = 22 bytes.
    w.u8(static_cast<uint8_t>(m.pointers.size()));
    for (const Pointer& p : m.pointers) {
        w.i32(p.x);
        w.i32(p.y);
        w.u16(p.pressure);
    }
}

void writePayload(ByteWriter& w, const Key& m)
{
    w.u8(m.action);
    w.u16(m.code);
}

void writePayload(ByteWriter& w, const Text& m)
{
    w.bytes(reinterpret_cast<const uint8_t*>(m.utf8.data()), m.utf8.size());
}

void writePayload(ByteWriter& w, const Picture& m)
{
    w.bytes(m.jpeg.data(), m.jpeg.size());
}

void writePayload(ByteWriter& w, const Audio& m)
{
    w.u8(m.format);
    w.bytes(m.data.data(), m.data.size());
}

void writePayload(ByteWriter& w, const ScreenCast& m)
{
    w.u8(m.mode);
}
void writePayload(ByteWriter& w, const VideoLevel& m)
{
    writeLevel(w, m.level);
}
void writePayload(ByteWriter& w, const KeyFrameRequest& m)
{
    w.u8(m.reason);
}

void writePayload(ByteWriter& w, const Ping& m)
{
    w.u32(m.sequence);
    w.u64(m.timeUs);
}

void writePayload(ByteWriter& w, const Pong& m)
{
    w.u32(m.sequence);
    w.u64(m.timeUs);
}

void writePayload(ByteWriter& w, const FileBegin& m)
{
    w.u32(m.transferId);
    w.u64(m.size);
    w.shortText(m.name);
}

void writePayload(ByteWriter& w, const FilePiece& m)
{
    w.u32(m.transferId);
    w.bytes(m.data.data(), m.data.size());
}

void writePayload(ByteWriter& w, const FileEnd& m)
{
    w.u32(m.transferId);
}

void writePayload(ByteWriter& w, const FileCancel& m)
{
    w.u32(m.transferId);
}

void writePayload(ByteWriter& w, const FileAnswer& m)
{
    w.u32(m.transferId);
    w.u8(m.status);
    w.u16(m.reason);
    w.shortText(m.message);
}

void writePayload(ByteWriter& w, const SoundFormat& m)
{
    w.u8(m.codec);
    w.u32(m.sampleRate);
    w.u8(m.channels);
    w.u16(m.frameUs);
}

void writePayload(ByteWriter& w, const SoundPacket& m)
{
    w.u32(m.sequence);
    w.u64(m.timestampUs);
    w.bytes(m.data.data(), m.data.size());
}

void writePayload(ByteWriter& w, const SoundControl& m)
{
    // 0 and 1 are the only values the decoder takes here.
    w.u8(m.on ? 1 : 0);
}

void writePayload(ByteWriter& w, const LinkReport& m)
{
    w.u16(m.baseRttMs);
    w.u16(m.queueDelayMs);
    w.u32(m.linkKbps);
    w.u32(m.targetKbps);
    w.u32(m.unsentBytes);
}

void writePayload(ByteWriter& w, const ClipboardText& m)
{
    w.bytes(reinterpret_cast<const uint8_t*>(m.utf8.data()), m.utf8.size());
}

// Gives the flags byte of the header: the feature bits of a hello or an accept, and 0 for other
// messages.
uint8_t headerFlags(const Message& message)
{
    if (const auto* hello = std::get_if<Hello>(&message)) {
        return hello->features;
    }
    const auto* accept = std::get_if<Accept>(&message);
    return accept ? accept->features : 0;
}

} // namespace

bool encodeInto(const Message& message, std::vector<uint8_t>& out)
{
    // Runs before anything is appended, so a refused message needs no undoing.
    if (validateMessage(message) != DecodeError::None) {
        return false;
    }
    // out may already hold earlier messages, so the length and its position are counted from here
    // and not from the start of the vector.
    const size_t start = out.size();
    ByteWriter w(out);
    w.u16(kMagic);
    w.u8(static_cast<uint8_t>(messageType(message)));
    w.u8(headerFlags(message));
    w.u32(0); // length, patched below
    // Each type in Message needs an overload above, or this line does not compile.
    std::visit([&w](const auto& m) { writePayload(w, m); }, message);
    const size_t length = out.size() - start - kHeaderSize;
    if (length == 0 || length > kMaxPayloadSize) {
        // Cuts off the header and payload just written, leaving what was there before.
        out.resize(start);
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        // The length sits at offsets 4 to 7, highest byte first. For 300 the shifts by 24, 16, 8
        // and 0 give 0, 0, 1 and 44.
        out[start + 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
    }
    return true;
}

std::vector<uint8_t> encode(const Message& message)
{
    std::vector<uint8_t> out;
    if (!encodeInto(message, out)) {
        out.clear();
    }
    return out;
}

} // namespace swwire
