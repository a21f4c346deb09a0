#include "swplay/wire/message.h"

#include <type_traits>

namespace swwire {
namespace {
// A named array and not a literal, because isKnownMessageType() compares its address and not its
// text.
const char kUnknownName[] = "unknown";
} // namespace

MessageType messageType(const Message& message)
{
    return std::visit([](const auto& m) { return std::decay_t<decltype(m)>::kType; }, message);
}

Delivery deliveryOf(const Message& message)
{
    switch (messageType(message)) {
    case MessageType::Touch: {
        const uint8_t action = std::get<Touch>(message).action;
        return action == 1 ? Delivery::Required : action == 2 ? Delivery::Replaceable : Delivery::Droppable;
    }
    case MessageType::Key:
        return std::get<Key>(message).action == 2 ? Delivery::Required : Delivery::Droppable;
    case MessageType::Hello:
    case MessageType::Accept:
    case MessageType::Refuse:
    case MessageType::Close:
    case MessageType::PlayInfo:
    case MessageType::Rotation:
    case MessageType::SensorRequest:
    case MessageType::ScreenCast:
    case MessageType::VideoLevel:
    case MessageType::FileBegin:
    case MessageType::FileEnd:
    case MessageType::FileCancel:
    case MessageType::FileAnswer:
    case MessageType::SoundFormat:
    case MessageType::SoundControl:
        return Delivery::Required;
    case MessageType::Ping:
    case MessageType::Pong:
        return Delivery::Replaceable;
    case MessageType::Video:
    case MessageType::Text:
    case MessageType::Picture:
    case MessageType::Audio:
    case MessageType::KeyFrameRequest:
    case MessageType::FilePiece:
    case MessageType::ClipboardText:
    case MessageType::SoundPacket:
    case MessageType::LinkReport:
        return Delivery::Droppable;
    }
    return Delivery::Droppable;
}

const char* messageTypeName(uint8_t type)
{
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
    case MessageType::LinkReport:
        return "link report";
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
