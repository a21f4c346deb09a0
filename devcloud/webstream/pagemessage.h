#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// One text message of a web device page, read and checked: the page's login, its stream requests
// and its input (see WebStreamRelay for the messages). A plain value, built on any thread. A
// message that is not a JSON object or has no known type is Unknown; one whose values are missing
// or out of range keeps its type with `error` saying why, and its values are not to be used.
class PageMessage
{
public:
    enum class Type
    {
        Unknown,
        Login,
        Ack,
        KeyFrame,
        Touch,
        Key,
        Text
    };

    static constexpr int kMaxPointers = 10;
    static constexpr int kMaxTextBytes = 4096;
    static constexpr int kMaxPadCode = 64;
    static constexpr int kMaxSessionId = 128;

    static PageMessage parse(const QByteArray& utf8);

    Type type = Type::Unknown;
    QString error; // empty when the message can be used

    // Login
    QString padCode;
    QString sessionId;
    int userId = 0;
    bool h264 = false;

    // Touch (action 0..2, one to kMaxPointers pointers) and key (action 1..3, code 0..0x2ff)
    int action = -1;
    std::vector<int> xs;
    std::vector<int> ys;
    int code = -1;

    // Text: 1..kMaxTextBytes bytes of UTF-8
    QByteArray text;
};
