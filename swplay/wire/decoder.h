#pragma once

#include "swplay/wire/message.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace swwire {

// Reasons a byte stream is rejected. The numeric values are part of the protocol: a peer that
// closes because of one sends Close with kCloseProtocolError + the value.
enum class DecodeError : uint8_t
{
    None = 0,
    BadMagic = 1,         // the header does not start with kMagic
    ZeroLength = 2,       // the header announces an empty payload (every message has one)
    OversizeLength = 3,   // the header announces more than the decoder's maximum payload
    UnknownType = 4,      // the header's type is no MessageType
    TruncatedHeader = 5,  // the stream ended inside a header
    TruncatedPayload = 6, // the stream ended inside a payload
    InvalidUtf8 = 7,      // a text field is not valid UTF-8
    MalformedPayload = 8, // the payload does not have the layout of its type, or a value is out of range
    DataAfterClose = 9,   // bytes followed a Close message
};

// A short English name ("zero length"), "unknown" for other values.
const char* decodeErrorName(DecodeError error);

struct Header
{
    uint8_t type = 0;
    uint8_t flags = 0;   // the feature bits of a hello or an accept; 0 elsewhere, where receivers ignore it
    uint32_t length = 0; // payload bytes after the header
};

// Reads the kHeaderSize bytes at data. Checks magic, type and length (against maxPayload).
DecodeError parseHeader(const uint8_t* data, Header& header, uint32_t maxPayload = kMaxPayloadSize);

// Decodes one payload of the given type into out. Returns None on success; on an error out is
// left in an unspecified but valid state.
DecodeError decodePayload(uint8_t type, const uint8_t* payload, size_t size, Message& out);

// Incremental decoder for one direction of one connection. Bytes arrive in pieces of any size;
// complete messages come out in order. It buffers at most one header and one payload of at most
// maxPayload bytes; a header announcing more fails before anything is allocated for it. The features
// of a hello or an accept are taken from its header's flags.
// After the first error the decoder stays failed and ignores further input.
// Not thread-safe: use one decoder from one thread at a time.
class Decoder
{
public:
    explicit Decoder(uint32_t maxPayload = kMaxPayloadSize);

    // Consumes size bytes and appends every message they complete to out. Returns None, or the
    // first error (messages before the faulty one are still appended).
    DecodeError feed(const uint8_t* data, size_t size, std::vector<Message>& out);

    // Call when the peer has closed its side: TruncatedHeader or TruncatedPayload when a message
    // was cut off, otherwise the current error (None for a clean end).
    DecodeError finish() const;

    DecodeError error() const { return m_error; }
    // True once a Close message was decoded.
    bool closed() const { return m_closed; }
    // Bytes of a partial message held now.
    size_t bufferedBytes() const { return m_buffer.size(); }

private:
    DecodeError fail(DecodeError error);

    uint32_t m_maxPayload;
    std::vector<uint8_t> m_buffer; // a partial header, or a whole header plus a partial payload
    Header m_header;
    bool m_haveHeader = false;
    bool m_closed = false;
    DecodeError m_error = DecodeError::None;
};

} // namespace swwire
