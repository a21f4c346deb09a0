/*
 * Links the three views of a message's kind: the C++ type held in a Message, its byte on the wire
 * and its English name. The encoder asks messageType() for the byte to put into the header, and
 * the decoder asks isKnownMessageType() whether a received byte is acceptable. That answer comes
 * from the switch in messageTypeName(), which therefore doubles as the list of known types.
 */
#include "swplay/wire/message.h"

#include <type_traits>

namespace swwire {
namespace {
// A named array and not a literal, because isKnownMessageType() compares its address and not its
// text.
const char kUnknownName[] = "unknown";
} // namespace

// The branch is chosen at compile time for each type the variant can hold, so the position of a
// type inside Message does not matter for its wire value. A variant left without a value by an
// exception makes std::visit throw std::bad_variant_access.
MessageType messageType(const Message& message)
{
    return std::visit(
        [](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            // T is the plain message type, as std::decay_t removes the const and the reference;
            // std::is_same_v would match nothing without that.
            if constexpr (std::is_same_v<T, Hello>) {
                return MessageType::Hello;
            } else if constexpr (std::is_same_v<T, Accept>) {
                return MessageType::Accept;
            } else if constexpr (std::is_same_v<T, Refuse>) {
                return MessageType::Refuse;
            } else if constexpr (std::is_same_v<T, Close>) {
                return MessageType::Close;
            } else if constexpr (std::is_same_v<T, Video>) {
                return MessageType::Video;
            } else if constexpr (std::is_same_v<T, PlayInfo>) {
                return MessageType::PlayInfo;
            } else if constexpr (std::is_same_v<T, Rotation>) {
                return MessageType::Rotation;
            } else if constexpr (std::is_same_v<T, SensorRequest>) {
                return MessageType::SensorRequest;
            } else if constexpr (std::is_same_v<T, Touch>) {
                return MessageType::Touch;
            } else if constexpr (std::is_same_v<T, Key>) {
                return MessageType::Key;
            } else if constexpr (std::is_same_v<T, Text>) {
                return MessageType::Text;
            } else if constexpr (std::is_same_v<T, Picture>) {
                return MessageType::Picture;
            } else if constexpr (std::is_same_v<T, Audio>) {
                return MessageType::Audio;
            } else if constexpr (std::is_same_v<T, ScreenCast>) {
                return MessageType::ScreenCast;
            } else if constexpr (std::is_same_v<T, VideoLevel>) {
                return MessageType::VideoLevel;
            } else if constexpr (std::is_same_v<T, KeyFrameRequest>) {
                return MessageType::KeyFrameRequest;
            } else if constexpr (std::is_same_v<T, Ping>) {
                return MessageType::Ping;
            } else if constexpr (std::is_same_v<T, Pong>) {
                return MessageType::Pong;
            } else if constexpr (std::is_same_v<T, FileBegin>) {
                return MessageType::FileBegin;
            } else if constexpr (std::is_same_v<T, FilePiece>) {
                return MessageType::FilePiece;
            } else if constexpr (std::is_same_v<T, FileEnd>) {
                return MessageType::FileEnd;
            } else if constexpr (std::is_same_v<T, FileCancel>) {
                return MessageType::FileCancel;
            } else if constexpr (std::is_same_v<T, FileAnswer>) {
                return MessageType::FileAnswer;
            } else if constexpr (std::is_same_v<T, SoundFormat>) {
                return MessageType::SoundFormat;
            } else if constexpr (std::is_same_v<T, SoundPacket>) {
                return MessageType::SoundPacket;
            } else if constexpr (std::is_same_v<T, SoundControl>) {
                return MessageType::SoundControl;
            } else {
                // The last branch takes whatever is left over. The assertion stops the build when
                // a type is added to Message without a branch here, which would otherwise be sent
                // as clipboard text.
                static_assert(std::is_same_v<T, ClipboardText>);
                return MessageType::ClipboardText;
            }
        },
        message);
}

const char* messageTypeName(uint8_t type)
{
    // Any byte may be cast, since the enum has uint8_t as its fixed underlying type; values
    // without an enumerator match no case. A case added here also makes parseHeader() accept that
    // byte, so readMessage() in the decoder needs one too, or such messages end as malformed
    // payloads.
    switch (static_cast<MessageType>(type)) {
    case MessageType::Hello:
        return "hello";
    case MessageType::Accept:
        return "accept";
    case MessageType::Refuse:
        return "refuse";
    case MessageType::Close:
        return "close";
    case MessageType::Video:
        return "video";
    case MessageType::PlayInfo:
        return "play info";
    case MessageType::Rotation:
        return "rotation";
    case MessageType::SensorRequest:
        return "sensor request";
    case MessageType::Touch:
        return "touch";
    case MessageType::Key:
        return "key";
    case MessageType::Text:
        return "text";
    case MessageType::Picture:
        return "picture";
    case MessageType::Audio:
        return "audio";
    case MessageType::ScreenCast:
        return "screen cast";
    case MessageType::VideoLevel:
        return "video level";
    case MessageType::KeyFrameRequest:
        return "key-frame request";
    case MessageType::Ping:
        return "ping";
    case MessageType::Pong:
        return "pong";
    case MessageType::FileBegin:
        return "file begin";
    case MessageType::FilePiece:
        return "file piece";
    case MessageType::FileEnd:
        return "file end";
    case MessageType::FileCancel:
        return "file cancel";
    case MessageType::FileAnswer:
        return "file answer";
    case MessageType::ClipboardText:
        return "clipboard text";
    case MessageType::SoundFormat:
        return "sound format";
    case MessageType::SoundPacket:
        return "sound packet";
    case MessageType::SoundControl:
        return "sound control";
    }
    return kUnknownName;
}

bool isKnownMessageType(uint8_t type)
{
    // Compares pointers: only the fall-through of messageTypeName() returns kUnknownName itself.
    // 0x10 gives "video" and so true; 0x05 has no case and gives false.
    return messageTypeName(type) != kUnknownName;
}

} // namespace swwire
