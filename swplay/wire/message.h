#pragma once

// Messages of the device wire protocol shared by the streaming library and the simulated devices.
// Every type here is a plain value; encoding and decoding live in encoder.h and decoder.h. The byte
// layout of each message is described in docs/protocol.md.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace swwire {

// Version carried in the hello and the accept. A device refuses other versions.
constexpr uint16_t kProtocolVersion = 1;
// First two bytes of every header ("SW").
constexpr uint16_t kMagic = 0x5357;
// Bytes of the fixed header: magic (2), type (1), flags (1), payload length (4).
constexpr size_t kHeaderSize = 8;
// Largest payload a peer may send; a header announcing more is an error and nothing is allocated.
constexpr uint32_t kMaxPayloadSize = 2u * 1024u * 1024u;
// Most pointers in one touch message.
constexpr size_t kMaxPointers = 32;
// Longest session id, pad code, play text or refusal text in bytes.
constexpr size_t kMaxShortText = 1024;
// Longest file name in a file begin, in bytes.
constexpr size_t kMaxFileName = 255;
// Longest clipboard text, in bytes; a device does not send a longer clipboard at all.
constexpr size_t kMaxClipboardText = 64 * 1024;
// Feature bits, carried in the header's flags byte of a hello (what the client understands) and of
// an accept (what the device has). A client sends a feature's messages only to a device whose accept
// set its bit, and a device sends a feature's messages only to a client whose hello set it. Older
// peers set no bit.
constexpr uint8_t kFeatureFileTransfer = 0x01; // file begin, piece, end and cancel; file answer
constexpr uint8_t kFeatureClipboard = 0x02;    // clipboard text
constexpr uint8_t kFeatureDeviceSound = 0x04;  // sound control; sound format and sound packet
constexpr uint8_t kFeatureLinkReport = 0x08;   // link report

enum class MessageType : uint8_t
{
    Hello = 0x01,           // client -> device, first message of a connection
    Accept = 0x02,          // device -> client, answer to the hello
    Refuse = 0x03,          // device -> client, answer to the hello; the device then closes
    Close = 0x04,           // either way, last message of a connection
    Video = 0x10,           // device -> client
    PlayInfo = 0x11,        // device -> client, the stream actually running
    Rotation = 0x12,        // device -> client
    SensorRequest = 0x13,   // device -> client
    Touch = 0x20,           // client -> device
    Key = 0x21,             // client -> device
    Text = 0x22,            // client -> device
    Picture = 0x23,         // client -> device
    Audio = 0x24,           // client -> device
    ScreenCast = 0x30,      // client -> device
    VideoLevel = 0x31,      // client -> device
    KeyFrameRequest = 0x32, // client -> device
    Ping = 0x40,            // either way; the receiver answers with a pong
    Pong = 0x41,            // either way, echoes the ping
    FileBegin = 0x50,       // client -> device, a file transfer starts
    FilePiece = 0x51,       // client -> device, the next bytes of a file
    FileEnd = 0x52,         // client -> device, every byte of the file was sent
    FileCancel = 0x53,      // client -> device, the transfer is given up
    FileAnswer = 0x58,      // device -> client, how a transfer stands
    ClipboardText = 0x60,   // device -> client, the device's clipboard changed
    SoundFormat = 0x70,     // device -> client, the sound stream that follows
    SoundPacket = 0x71,     // device -> client, one encoded sound frame
    SoundControl = 0x72,    // client -> device, sound on or off
    LinkReport = 0x80,      // device -> client, how the device sees the path
};

// A requested or running stream configuration.
struct StreamLevel
{
    uint16_t width = 0;       // device pixels, portrait
    uint16_t height = 0;      // device pixels, portrait
    uint32_t bitrateKbps = 0; // target bit rate in kbit/s
    uint16_t fps = 0;         // frames per second
    bool operator==(const StreamLevel& o) const
    {
        return width == o.width && height == o.height && bitrateKbps == o.bitrateKbps && fps == o.fps;
    }
};

// Login and play values of the client. Texts are UTF-8 of at most kMaxShortText bytes.
struct Hello
{
    static constexpr MessageType kType = MessageType::Hello;
    uint16_t version = kProtocolVersion;
    int32_t userId = 0;
    std::string sessionId;
    std::string padCode;
    int32_t loginFlags = 0;      // last login parameter, passed on unchanged
    int32_t businessType = 0;    // passed on unchanged
    uint8_t castMode = 3;        // screen-cast mode to start in (see ScreenCast)
    StreamLevel level;           // wanted stream; all zero: the device's default
    std::string playText;        // first play parameter, passed on unchanged
    int32_t playValues[12] = {}; // remaining play parameters, passed on unchanged
    uint8_t features = 0;        // kFeature* bits the client understands, carried in the header's flags byte
};

// The device took the login.
struct Accept
{
    static constexpr MessageType kType = MessageType::Accept;
    uint16_t version = kProtocolVersion;
    uint16_t width = 0;   // screen width in device pixels, portrait
    uint16_t height = 0;  // screen height in device pixels, portrait
    uint8_t rotation = 0; // 0..3, quarter turns; even values are portrait
    uint8_t features = 0; // kFeature* bits, carried in the header's flags byte
};

enum class RefuseReason : uint16_t
{
    VersionMismatch = 1,
    UnknownDevice = 2,
    BadSession = 3,
    Busy = 4,
    BadHello = 5,
};

// The device refused the login; it closes the connection after sending this.
struct Refuse
{
    static constexpr MessageType kType = MessageType::Refuse;
    uint16_t reason = 0; // a RefuseReason value; receivers accept unknown values
    std::string message; // UTF-8, at most kMaxShortText bytes, may be empty
};

// Close reasons. Protocol errors are sent as kCloseProtocolError + the DecodeError value.
constexpr uint16_t kCloseNormal = 0;
constexpr uint16_t kCloseGoingAway = 1;
constexpr uint16_t kCloseReplaced = 2;
constexpr uint16_t kCloseUnexpectedMessage = 3; // a valid message that the receiver does not take now
constexpr uint16_t kCloseProtocolError = 0x100;

// The sender ends the connection; any byte after it is an error.
struct Close
{
    static constexpr MessageType kType = MessageType::Close;
    uint16_t reason = kCloseNormal;
};

// One H.264 access unit in Annex B form (start codes included).
struct Video
{
    static constexpr MessageType kType = MessageType::Video;
    uint64_t timestampUs = 0;  // capture time on the device clock, microseconds
    bool keyFrame = false;     // an IDR access unit (with SPS/PPS in front)
    std::vector<uint8_t> data; // non-empty
};

// The stream the device is sending now; sent after the accept and on every change.
struct PlayInfo
{
    static constexpr MessageType kType = MessageType::PlayInfo;
    StreamLevel level;
};

// How the device's rate control sees the path, about twice a second while it controls the rate:
// what the statistics overlay shows. Feature kFeatureLinkReport.
struct LinkReport
{
    static constexpr MessageType kType = MessageType::LinkReport;
    uint16_t baseRttMs = 0;    // the least round trip of the last seconds
    uint16_t queueDelayMs = 0; // the round trip's rise over it now
    uint32_t linkKbps = 0;     // the rate the link carries the stream's frames at; 0: not measured
    uint32_t targetKbps = 0;   // the encoder's bit rate now
    uint32_t unsentBytes = 0;  // the sender's queue: bytes the device holds unsent
};

// The device screen turned; rotation 0..3 quarter turns, even values are portrait.
struct Rotation
{
    static constexpr MessageType kType = MessageType::Rotation;
    uint8_t rotation = 0;
};

// The device asks for a PC sensor (199 and 212: camera) to be switched on (state != 0) or off.
// Width and height 0 mean "no size given".
struct SensorRequest
{
    static constexpr MessageType kType = MessageType::SensorRequest;
    int32_t sensorType = 0;
    int32_t state = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct Pointer
{
    int32_t x = -1; // device pixels of the portrait screen, -1 for "no pointer"
    int32_t y = -1;
    uint16_t pressure = 0; // 0..1000 (thousandths)
    bool operator==(const Pointer& o) const { return x == o.x && y == o.y && pressure == o.pressure; }
};

// A touch change: action 0 down, 1 up, 2 move, with every pointer down after the change (1 to
// kMaxPointers entries; the single pointer (-1, -1) when none is left).
struct Touch
{
    static constexpr MessageType kType = MessageType::Touch;
    uint8_t action = 0;
    std::vector<Pointer> pointers;
};

// A hardware or keyboard key: action 1 down, 2 up, 3 click; code is a Linux input-event key code
// (0 with a click is the keep-alive).
struct Key
{
    static constexpr MessageType kType = MessageType::Key;
    uint8_t action = 3;
    uint16_t code = 0;
};

// Committed text, valid UTF-8, non-empty, without a terminating zero.
struct Text
{
    static constexpr MessageType kType = MessageType::Text;
    std::string utf8;
};

// One JPEG picture of the PC camera, non-empty.
struct Picture
{
    static constexpr MessageType kType = MessageType::Picture;
    std::vector<uint8_t> jpeg;
};

// Audio bytes of the PC microphone, non-empty; format is passed on unchanged.
struct Audio
{
    static constexpr MessageType kType = MessageType::Audio;
    uint8_t format = 1;
    std::vector<uint8_t> data;
};

// Screen-cast mode: 0 no video at all, 1 tile rate, 2 reserved, 3 interactive.
struct ScreenCast
{
    static constexpr MessageType kType = MessageType::ScreenCast;
    uint8_t mode = 3;
};

// Ask the device for this stream. Width, height and fps are non-zero.
struct VideoLevel
{
    static constexpr MessageType kType = MessageType::VideoLevel;
    StreamLevel level;
};

enum class KeyFrameReason : uint8_t
{
    Start = 0,
    DecoderError = 1,
    LevelChange = 2,
    Resume = 3,
    Reconnect = 4,
};

struct KeyFrameRequest
{
    static constexpr MessageType kType = MessageType::KeyFrameRequest;
    uint8_t reason = 0; // a KeyFrameReason value; receivers accept unknown values
};

// Round-trip measurement: the receiver answers a ping with a pong carrying the same values.
struct Ping
{
    static constexpr MessageType kType = MessageType::Ping;
    uint32_t sequence = 0;
    uint64_t timeUs = 0; // sender's clock, microseconds
};

struct Pong
{
    static constexpr MessageType kType = MessageType::Pong;
    uint32_t sequence = 0;
    uint64_t timeUs = 0; // copied from the ping
};

// A file the client sends to the device's downloads: a begin, its bytes in pieces in order, then an
// end (or a cancel). The client picks the transfer id; one transfer is open per connection at a time.
struct FileBegin
{
    static constexpr MessageType kType = MessageType::FileBegin;
    uint32_t transferId = 0;
    uint64_t size = 0; // bytes the pieces will carry in total
    std::string name;  // UTF-8, 1 .. kMaxFileName bytes; the device checks it
};

struct FilePiece
{
    static constexpr MessageType kType = MessageType::FilePiece;
    uint32_t transferId = 0;
    std::vector<uint8_t> data; // non-empty
};

struct FileEnd
{
    static constexpr MessageType kType = MessageType::FileEnd;
    uint32_t transferId = 0;
};

struct FileCancel
{
    static constexpr MessageType kType = MessageType::FileCancel;
    uint32_t transferId = 0;
};

enum class FileStatus : uint8_t
{
    Accepted = 1, // the begin was taken; pieces may follow (they may also be sent before this)
    Stored = 2,   // the whole file is in the downloads under `message`, its stored name
    Refused = 3,  // nothing is kept; `reason` and `message` say why
};

enum class FileRefusal : uint16_t
{
    None = 0,
    BadName = 1,      // a path, "..", a hidden or otherwise unusable name
    TooLarge = 2,     // above the device's size cap
    Busy = 3,         // another transfer is open on this connection
    SizeMismatch = 4, // the pieces did not add up to the announced size
    WriteFailed = 5,  // the device could not store the bytes
};

struct FileAnswer
{
    static constexpr MessageType kType = MessageType::FileAnswer;
    uint32_t transferId = 0;
    uint8_t status = 0;  // a FileStatus value
    uint16_t reason = 0; // a FileRefusal value with Refused, otherwise 0; receivers accept unknown values
    std::string message; // UTF-8, at most kMaxShortText bytes, may be empty
};

// Codecs of a sound stream.
constexpr uint8_t kSoundCodecOpus = 1;
// Most channels of a sound stream.
constexpr uint8_t kMaxSoundChannels = 2;

// The device's sound stream from here on: sent before the first packet after a sound control that
// turned sound on, and whenever the stream changes. Receivers skip packets of a codec they do not know.
struct SoundFormat
{
    static constexpr MessageType kType = MessageType::SoundFormat;
    uint8_t codec = kSoundCodecOpus;
    uint32_t sampleRate = 48000; // samples per second and channel, > 0
    uint8_t channels = 1;        // 1 .. kMaxSoundChannels
    uint16_t frameUs = 10000;    // duration of one packet in microseconds, > 0
};

// One encoded frame of the device's sound. The timestamp is on the clock of the video's timestamps,
// so that a client can tell how the sound stands to the picture.
struct SoundPacket
{
    static constexpr MessageType kType = MessageType::SoundPacket;
    uint32_t sequence = 0;     // one more for every packet of the stream; a gap is a lost packet
    uint64_t timestampUs = 0;  // when the frame's first sample sounds, device clock, microseconds
    std::vector<uint8_t> data; // the codec's packet, non-empty
};

// The client wants the device's sound (on) or not (off). Sound is off until a client turns it on.
struct SoundControl
{
    static constexpr MessageType kType = MessageType::SoundControl;
    bool on = false;
};

// The device's clipboard now holds this text: valid UTF-8, 1 .. kMaxClipboardText bytes.
struct ClipboardText
{
    static constexpr MessageType kType = MessageType::ClipboardText;
    std::string utf8;
};

using Message = std::variant<Hello, Accept, Refuse, Close, Video, PlayInfo, Rotation, SensorRequest, Touch,
                             Key, Text, Picture, Audio, ScreenCast, VideoLevel, KeyFrameRequest, Ping, Pong,
                             FileBegin, FilePiece, FileEnd, FileCancel, FileAnswer, SoundFormat, SoundPacket,
                             SoundControl, ClipboardText, LinkReport>;

// What a sender's queue may do with a message that has not left yet, while the peer reads slowly or
// the queue is full. A message whose loss would leave the peer in a wrong state (a finger or a key
// held down, a transfer open, sound, picture or stream settings other than asked for, a login or a
// close unanswered) is Required; input whose loss only loses that input, and media, are Droppable;
// a message that a newer one of its kind makes useless is Replaceable.
//   Required:    hello, accept, refuse, close; touch up (action 1); key up (action 2); screen cast,
//                video level; file begin, file end, file cancel, file answer; sound control, sound
//                format; play info, rotation, sensor request.
//   Replaceable: ping, pong (by the newer one of the same kind); touch move (action 2, by the next
//                move while it is the last one waiting).
//   Droppable:   video, sound packet, link report, picture, audio, text, clipboard text, key down
//                and click, touch down, key-frame request (asked again when still needed), file
//                piece (its transfer then ends refused: the device counts the bytes).
enum class Delivery : uint8_t
{
    Droppable,
    Replaceable,
    Required,
};
Delivery deliveryOf(const Message& message);

// The wire type of a message.
MessageType messageType(const Message& message);
// A short English name of a type ("video", "touch"), "unknown" for other values.
const char* messageTypeName(uint8_t type);
// True when the byte is one of the MessageType values.
bool isKnownMessageType(uint8_t type);

} // namespace swwire
