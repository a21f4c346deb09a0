// Fuzz entry point for the reader of the web device page's messages: whatever the page sends, a
// message without an error carries only values the device port accepts.

#include "webstream/pagemessage.h"

#include "../fuzzcheck.h"

#include <cstdint>

// Hands the whole input to the parser as one message and returns early if it reports an error,
// since a refused message promises nothing about its fields. Otherwise the message type selects
// which fields are checked against their limits. Types without a case of their own pass unchecked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const PageMessage message =
        PageMessage::parse(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (!message.error.isEmpty()) {
        return 0;
    }
    switch (message.type) {
    case PageMessage::Type::Login:
        fuzzCheck(!message.padCode.isEmpty() && message.padCode.size() <= PageMessage::kMaxPadCode,
                  "a pad code");
        fuzzCheck(!message.sessionId.isEmpty() && message.sessionId.size() <= PageMessage::kMaxSessionId,
                  "a session id");
        break;
    case PageMessage::Type::Touch:
        fuzzCheck(message.action >= 0 && message.action <= 2, "a touch action");
        fuzzCheck(!message.xs.empty() && message.xs.size() <= size_t(PageMessage::kMaxPointers) &&
                      message.xs.size() == message.ys.size(),
                  "one to ten pointers");
        break;
    case PageMessage::Type::Key:
        // Both ends of each range are accepted: code 0x2ff passes, 0x300 aborts the run.
        fuzzCheck(message.action >= 1 && message.action <= 3 && message.code >= 0 && message.code <= 0x2ff,
                  "a key event");
        break;
    case PageMessage::Type::Text:
        fuzzCheck(!message.text.isEmpty() && message.text.size() <= PageMessage::kMaxTextBytes, "a text");
        break;
    case PageMessage::Type::Unknown:
        // Reached when parsing left the type Unknown yet set no error, so the check fails
        // unconditionally.
        fuzzCheck(false, "an unknown message has an error");
        break;
    default:
        break;
    }
    return 0;
}
