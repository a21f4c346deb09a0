/*
 * Refuses messages whose field values break the protocol even though their bytes could be laid out
 * correctly. validateMessage picks the validate overload for the type the variant currently holds;
 * the overloads hand texts to checkText and plain conditions to check. Nothing is stored or
 * changed, so calls are independent of each other and of their order. A new alternative in the
 * variant needs a matching overload here, or the visit does not compile.
 */
#include "swplay/wire/validator.h"

#include "swplay/wire/utf8.h"

#include <type_traits>

namespace swwire {
namespace {

// The size is counted in bytes, not characters. It is tested before the UTF-8 scan, so an overlong
// text costs no scan and reports MalformedPayload even when its bytes are invalid as well.
DecodeError checkText(const std::string& text, size_t maxSize, bool allowEmpty)
{
    if (text.size() > maxSize || (!allowEmpty && text.empty())) {
        return DecodeError::MalformedPayload;
    }
    if (!isValidUtf8(reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
        return DecodeError::InvalidUtf8;
    }
    return DecodeError::None;
}

DecodeError check(bool condition)
{
    return condition ? DecodeError::None : DecodeError::MalformedPayload;
}

DecodeError validate(const Hello& m)
{
    if (m.version != kProtocolVersion) {
        return DecodeError::None; // only the version is meaningful; the device refuses it
    }
    // The three texts may be empty. They are checked in this order and ahead of castMode, so the
    // first bad text decides the error that is returned.
    for (const std::string* text : {&m.sessionId, &m.padCode, &m.playText}) {
        const DecodeError e = checkText(*text, kMaxShortText, true);
        if (e != DecodeError::None) {
            return e;
        }
    }
    return check(m.castMode <= 3);
}

DecodeError validate(const Accept& m)
{
    return check(m.width > 0 && m.height > 0 && m.rotation <= 3);
}

DecodeError validate(const Refuse& m)
{
    return checkText(m.message, kMaxShortText, true);
}

DecodeError validate(const Close&)
{
    return DecodeError::None;
}
DecodeError validate(const Video& m)
{
    return check(!m.data.empty());
}
DecodeError validate(const PlayInfo&)
{
    return DecodeError::None;
}
DecodeError validate(const Rotation& m)
{
    return check(m.rotation <= 3);
}
DecodeError validate(const SensorRequest&)
{
    return DecodeError::None;
}

DecodeError validate(const Touch& m)
{
    // An empty pointer list is refused just like one above kMaxPointers. Below, a single pointer
    // out of range rejects the whole message: pressure 1000 passes, 1001 does not.
    if (m.action > 2 || m.pointers.empty() || m.pointers.size() > kMaxPointers) {
        return DecodeError::MalformedPayload;
    }
    for (const Pointer& p : m.pointers) {
        if (p.pressure > 1000) {
            return DecodeError::MalformedPayload;
        }
    }
    return DecodeError::None;
}

DecodeError validate(const Key& m)
{
    return check(m.action >= 1 && m.action <= 3);
}
DecodeError validate(const Text& m)
{
    return checkText(m.utf8, kMaxPayloadSize, false);
}
DecodeError validate(const Picture& m)
{
    return check(!m.jpeg.empty());
}
DecodeError validate(const Audio& m)
{
    return check(!m.data.empty());
}
DecodeError validate(const ScreenCast& m)
{
    return check(m.mode <= 3);
}

DecodeError validate(const VideoLevel& m)
{
    return check(m.level.width > 0 && m.level.height > 0 && m.level.fps > 0);
}

DecodeError validate(const KeyFrameRequest&)
{
    return DecodeError::None;
}
DecodeError validate(const Ping&)
{
    return DecodeError::None;
}
DecodeError validate(const Pong&)
{
    return DecodeError::None;
}

DecodeError validate(const FileBegin& m)
{
    return checkText(m.name, kMaxFileName, false);
}
DecodeError validate(const FilePiece& m)
{
    return check(!m.data.empty());
}
DecodeError validate(const FileEnd&)
{
    return DecodeError::None;
}
DecodeError validate(const FileCancel&)
{
    return DecodeError::None;
}
DecodeError validate(const FileAnswer& m)
{
    // The status arrives as a raw byte, so both ends of FileStatus are tested. This comes before
    // the text check: a bad status with a badly encoded message reports MalformedPayload, not
    // InvalidUtf8.
    if (m.status < uint8_t(FileStatus::Accepted) || m.status > uint8_t(FileStatus::Refused)) {
        return DecodeError::MalformedPayload;
    }
    return checkText(m.message, kMaxShortText, true);
}

DecodeError validate(const SoundFormat& m)
{
    return check(m.codec != 0 && m.sampleRate > 0 && m.channels >= 1 && m.channels <= kMaxSoundChannels &&
                 m.frameUs > 0);
}
DecodeError validate(const SoundPacket& m)
{
    return check(!m.data.empty());
}
DecodeError validate(const SoundControl&)
{
    return DecodeError::None;
}
DecodeError validate(const LinkReport&)
{
    return DecodeError::None;
}
DecodeError validate(const ClipboardText& m)
{
    return checkText(m.utf8, kMaxClipboardText, false);
}

} // namespace

DecodeError validateMessage(const Message& message)
{
    return std::visit([](const auto& m) { return validate(m); }, message);
}

} // namespace swwire
