// Exact bytes, round trips and error handling of the device wire codec.

#include "swplay/wire/decoder.h"
#include "swplay/wire/encoder.h"
#include "swplay/wire/utf8.h"

#include <QtTest>

using namespace swwire;

// Checks a binary message codec by running encode and encodeInto against literal hex bytes, and a
// Decoder against the same bytes. Most tests are tables: a slot ending in _data adds rows, and the
// slot of the same name runs once per row and fetches the columns by name. A Decoder carries state
// from one feed to the next and keeps its error, so each test run starts with a new one. The two
// metatype declarations let Message and DecodeError be column types; they have to stay at global
// scope, ahead of the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(swwire::Message)
Q_DECLARE_METATYPE(swwire::DecodeError)

namespace {

// Spaces serve the reader and are stripped first, so fields can be grouped freely: "5357 21" gives
// the three bytes 53 57 21. Qt skips characters that are not hex digits instead of reporting them,
// so a typo in a row shortens the input silently.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Copies the vector, so the result stays valid after a temporary such as encode(message) is gone.
// Comparing as QByteArray also lets QCOMPARE print both sides when they differ.
QByteArray bytes(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size()));
}

// Borrows the array's memory: the pointer holds only while the array lives and is not changed. A
// temporary passed straight into a feed call is fine, as it lives until the full expression ends.
const uint8_t* data(const QByteArray& a)
{
    return reinterpret_cast<const uint8_t*>(a.constData());
}

// The hello shared by the golden, feature and piece tests. Changing a field here changes the
// expected bytes of both golden hello rows. Version, login flags, play text and features are left
// at their defaults, which the first golden row pins as 1, 0, empty and 0.
Hello sampleHello()
{
    Hello h;
    h.userId = 7;
    h.sessionId = "s1";
    h.padCode = "P";
    h.businessType = 1;
    h.castMode = 3;
    h.level = {720, 1280, 6144, 25};
    // Twelve signed values, 48 bytes of the payload. The -1 entries appear on the wire as
    // ffffffff, and the 3 and 1 near the end sit at fixed places, so swapped or dropped entries
    // there change the golden bytes.
    const int32_t values[12] = {-1, 0, 0, 0, 0, 0, 0, -1, -1, 3, 1, 0};
    std::copy(std::begin(values), std::end(values), h.playValues);
    return h;
}

} // namespace

class TestWireCodec : public QObject
{
    Q_OBJECT
private slots:
    void golden_data();
    void golden();
    void pieceByPiece();
    void errors_data();
    void errors();
    void oversizeAllocatesNothing();
    void failedDecoderStaysFailed();
    void flagsOnlyOnHelloAndAccept_data();
    void flagsOnlyOnHelloAndAccept();
    void otherHelloVersion();
    void encoderRefusesInvalid_data();
    void encoderRefusesInvalid();
    void utf8_data();
    void utf8();
};

void TestWireCodec::golden_data()
{
    QTest::addColumn<Message>("message");
    QTest::addColumn<QByteArray>("expected");

    // Header of every row: magic "SW" (53 57), type, flags 00, payload length (u32 big-endian).
    QTest::newRow("hello") << Message(sampleHello())
                           << hex("5357 01 00 00000052"
                                  " 0001"                    // version 1
                                  " 00000007"                // user id 7
                                  " 0002 7331"               // session id "s1"
                                  " 0001 50"                 // pad code "P"
                                  " 00000000"                // login flags 0
                                  " 00000001"                // business type 1
                                  " 03"                      // screen-cast mode 3
                                  " 02d0 0500 00001800 0019" // level 720 x 1280, 6144 kbit/s, 25 fps
                                  " 0000"                    // play text ""
                                  " ffffffff 00000000 00000000 00000000 00000000 00000000" // play values
                                  " 00000000 ffffffff ffffffff 00000003 00000001 00000000");
    QTest::newRow("accept") << Message(Accept{1, 720, 1280, 1})
                            << hex("5357 02 00 00000007"
                                   " 0001"      // version 1
                                   " 02d0 0500" // 720 x 1280
                                   " 01");      // rotation 1
    QTest::newRow("refuse") << Message(Refuse{3, "bad"})
                            << hex("5357 03 00 00000007"
                                   " 0003"          // reason 3 (bad session)
                                   " 0003 626164"); // "bad"
    QTest::newRow("close") << Message(Close{0x107})
                           << hex("5357 04 00 00000002"
                                  " 0107"); // protocol error + invalid UTF-8
    QTest::newRow("video") << Message(Video{0x0102030405060708ull, true, {0, 0, 0, 1, 0x65}})
                           << hex("5357 10 00 0000000e"
                                  " 0102030405060708" // timestamp us
                                  " 01"               // key frame
                                  " 0000000165");     // Annex B access unit
    QTest::newRow("play info") << Message(PlayInfo{{144, 218, 256, 5}})
                               << hex("5357 11 00 0000000a"
                                      " 0090 00da" // 144 x 218
                                      " 00000100"  // 256 kbit/s
                                      " 0005");    // 5 fps
    QTest::newRow("rotation") << Message(Rotation{1}) << hex("5357 12 00 00000001 01");
    QTest::newRow("sensor") << Message(SensorRequest{199, 1, 720, 1280})
                            << hex("5357 13 00 00000010"
                                   " 000000c7"            // type 199
                                   " 00000001"            // on
                                   " 000002d0 00000500"); // 720 x 1280
    QTest::newRow("touch") << Message(Touch{0, {{100, 200, 0}, {-1, -1, 1000}}})
                           << hex("5357 20 00 00000016"
                                  " 00"                       // action down
                                  " 02"                       // two pointers
                                  " 00000064 000000c8 0000"   // (100, 200), pressure 0
                                  " ffffffff ffffffff 03e8"); // (-1, -1), pressure 1000
    QTest::newRow("key") << Message(Key{3, 172})
                         << hex("5357 21 00 00000003"
                                " 03"                                                         // click
                                " 00ac");                                                     // KEY_HOMEPAGE
    QTest::newRow("text") << Message(Text{"h\xc3\xa9"}) << hex("5357 22 00 00000003 68c3a9"); // "hé"
    QTest::newRow("picture") << Message(Picture{{0xff, 0xd8, 0xff, 0xd9}})
                             << hex("5357 23 00 00000004 ffd8ffd9");
    QTest::newRow("audio") << Message(Audio{1, {1, 2}})
                           << hex("5357 24 00 00000003"
                                  " 01"     // format 1
                                  " 0102"); // samples
    QTest::newRow("screen cast") << Message(ScreenCast{0}) << hex("5357 30 00 00000001 00");
    QTest::newRow("video level") << Message(VideoLevel{{720, 1280, 4096, 25}})
                                 << hex("5357 31 00 0000000a 02d0 0500 00001000 0019");
    QTest::newRow("key-frame request") << Message(KeyFrameRequest{1}) << hex("5357 32 00 00000001 01");
    QTest::newRow("ping") << Message(Ping{5, 1000})
                          << hex("5357 40 00 0000000c"
                                 " 00000005"           // sequence
                                 " 00000000000003e8"); // time us
    QTest::newRow("pong") << Message(Pong{5, 1000}) << hex("5357 41 00 0000000c 00000005 00000000000003e8");
    QTest::newRow("accept with file transfer") << Message(Accept{1, 720, 1280, 0, kFeatureFileTransfer})
                                               << hex("5357 02 01 00000007 0001 02d0 0500 00"); // flags 01
    QTest::newRow("hello with client features")
        << Message([] {
               Hello h = sampleHello();
               h.features = 0x83; // bits this codec does not know travel unchanged
               return h;
           }())
        << hex("5357 01 83 00000052 0001 00000007 0002 7331 0001 50 00000000 00000001 03"
               " 02d0 0500 00001800 0019 0000"
               " ffffffff 00000000 00000000 00000000 00000000 00000000"
               " 00000000 ffffffff ffffffff 00000003 00000001 00000000");
    QTest::newRow("file begin") << Message(FileBegin{9, 0x100000000ull, "a.txt"})
                                << hex("5357 50 00 00000013"
                                       " 00000009"          // transfer id
                                       " 0000000100000000"  // size 4 GiB
                                       " 0005 612e747874"); // name "a.txt"
    QTest::newRow("file piece") << Message(FilePiece{9, {0xde, 0xad}})
                                << hex("5357 51 00 00000006 00000009 dead");
    QTest::newRow("file end") << Message(FileEnd{9}) << hex("5357 52 00 00000004 00000009");
    QTest::newRow("file cancel") << Message(FileCancel{9}) << hex("5357 53 00 00000004 00000009");
    QTest::newRow("file answer") << Message(FileAnswer{9, uint8_t(FileStatus::Refused),
                                                       uint16_t(FileRefusal::TooLarge), "big"})
                                 << hex("5357 58 00 0000000c"
                                        " 00000009"      // transfer id
                                        " 03"            // refused
                                        " 0002"          // too large
                                        " 0003 626967"); // "big"
    QTest::newRow("accept with sound") << Message(Accept{1, 720, 1280, 0, kFeatureDeviceSound})
                                       << hex("5357 02 04 00000007 0001 02d0 0500 00"); // flags 04
    QTest::newRow("sound format") << Message(SoundFormat{kSoundCodecOpus, 48000, 2, 10000})
                                  << hex("5357 70 00 00000008"
                                         " 01"       // Opus
                                         " 0000bb80" // 48000 Hz
                                         " 02"       // two channels
                                         " 2710");   // 10 ms a packet
    QTest::newRow("sound packet") << Message(SoundPacket{3, 0x0102030405060708ull, {0xf8, 0xff, 0xfe}})
                                  << hex("5357 71 00 0000000f"
                                         " 00000003"         // sequence
                                         " 0102030405060708" // timestamp us
                                         " f8fffe");         // Opus packet
    QTest::newRow("sound on") << Message(SoundControl{true}) << hex("5357 72 00 00000001 01");
    QTest::newRow("sound off") << Message(SoundControl{false}) << hex("5357 72 00 00000001 00");
    QTest::newRow("clipboard text") << Message(ClipboardText{"h\xc3\xa9"})
                                    << hex("5357 60 00 00000003 68c3a9"); // "hé"
    QTest::newRow("link report") << Message(LinkReport{72, 5, 7900, 4400, 12000})
                                 << hex("5357 80 00 00000010"
                                        " 0048 0005"  // base round trip, queue delay
                                        " 00001edc"   // link kbit/s
                                        " 00001130"   // target kbit/s
                                        " 00002ee0"); // unsent bytes
    QTest::newRow("longest clipboard text")
        << Message(ClipboardText{std::string(kMaxClipboardText, 'c')})
        << (hex("5357 60 00 00010000") + QByteArray(int(kMaxClipboardText), 'c'));
}

// Encodes the message and compares bytes, then decodes those bytes and encodes the result again.
// The second encoding stands in for a field-by-field comparison, so the message types need no
// equality operator here.
void TestWireCodec::golden()
{
    QFETCH(Message, message);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(encode(message)), expected);

    Decoder decoder;
    std::vector<Message> out;
    QCOMPARE(decoder.feed(data(expected), size_t(expected.size()), out), DecodeError::None);
    QCOMPARE(out.size(), size_t(1));
    // The variant index shows that the same kind of message came back, before its contents are
    // compared.
    QCOMPARE(out[0].index(), message.index());
    QCOMPARE(bytes(encode(out[0])), expected); // decoded fields equal the encoded ones
    // finish reports a message left incomplete, so None here means that no bytes were left over.
    QCOMPARE(decoder.finish(), DecodeError::None);
}

// Message borders must not depend on how the bytes arrive. One stream of five messages is cut into
// pieces of several sizes, and each size must give the same five messages.
void TestWireCodec::pieceByPiece()
{
    std::vector<uint8_t> stream;
    // Close has to be last, since a byte after it is an error. The 70000-byte video spans many
    // pieces even at the largest piece size.
    const Message messages[] = {sampleHello(), Touch{2, {{1, 2, 3}}},
                                Video{9, false, std::vector<uint8_t>(70000, 7)}, Text{"abc"}, Close{0}};
    for (const Message& m : messages) {
        // encodeInto appends to the vector, which is how the messages end up back to back in one
        // stream.
        QVERIFY(encodeInto(m, stream));
    }
    // Size 1 splits every field, 3 cuts through headers, and 8 equals the header size. With 4096
    // the first piece holds the whole hello (90 bytes), the whole touch (20 bytes) and the start
    // of the video.
    for (size_t piece : {size_t(1), size_t(3), size_t(8), size_t(4096)}) {
        Decoder decoder;
        std::vector<Message> out;
        for (size_t at = 0; at < stream.size(); at += piece) {
            // The last piece may be short. The stream is 90 + 20 + 70017 + 11 + 10 = 70148 bytes,
            // so with pieces of 4096 the eighteenth and last has 516.
            QCOMPARE(decoder.feed(stream.data() + at, std::min(piece, stream.size() - at), out),
                     DecodeError::None);
        }
        QCOMPARE(out.size(), std::size(messages));
        QVERIFY(decoder.closed());
        QCOMPARE(std::get<Video>(out[2]).data.size(), size_t(70000));
        QCOMPARE(std::get<Text>(out[3]).utf8, std::string("abc"));
    }
}

// Apart from the rows about length or truncation, the header's length matches the bytes that
// follow, so the decoder gets as far as the fault the row names.
void TestWireCodec::errors_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<DecodeError>("error");

    QTest::newRow("bad magic") << hex("5358 21 00 00000003 030001") << DecodeError::BadMagic;
    QTest::newRow("zero length") << hex("5357 21 00 00000000") << DecodeError::ZeroLength;
    // Announces 0x200001 = 2097153 bytes and sends none of them: the header alone must be enough
    // to refuse.
    QTest::newRow("oversize length") << hex("5357 10 00 00200001") << DecodeError::OversizeLength;
    QTest::newRow("unknown type") << hex("5357 7f 00 00000001 00") << DecodeError::UnknownType;
    // Three of eight header bytes. More could still arrive, so feed has no error to report; the
    // fault appears when finish declares the end of the input. The next row does the same within a
    // payload.
    QTest::newRow("truncated header") << hex("5357 21") << DecodeError::TruncatedHeader;
    QTest::newRow("truncated payload") << hex("5357 21 00 00000003 03") << DecodeError::TruncatedPayload;
    // c3 opens a two-byte sequence, but 28 is no continuation byte. The next two rows look well
    // formed bit by bit and are still forbidden: c0af is "/" in too many bytes, and eda080 is the
    // surrogate U+D800.
    QTest::newRow("invalid utf-8 text") << hex("5357 22 00 00000002 c328") << DecodeError::InvalidUtf8;
    QTest::newRow("overlong utf-8") << hex("5357 22 00 00000002 c0af") << DecodeError::InvalidUtf8;
    QTest::newRow("surrogate") << hex("5357 22 00 00000003 eda080") << DecodeError::InvalidUtf8;
    QTest::newRow("invalid refusal text")
        << hex("5357 03 00 00000005 0003 0001 ff") << DecodeError::InvalidUtf8;
    QTest::newRow("key with trailing byte")
        << hex("5357 21 00 00000004 0300ac00") << DecodeError::MalformedPayload;
    QTest::newRow("key action 0") << hex("5357 21 00 00000003 0000ac") << DecodeError::MalformedPayload;
    // The count says two pointers, but 12 - 2 = 10 bytes hold just one.
    QTest::newRow("touch count mismatch")
        << hex("5357 20 00 0000000c 00 02 00000001 00000002 0000") << DecodeError::MalformedPayload;
    QTest::newRow("touch without pointers")
        << hex("5357 20 00 00000002 01 00") << DecodeError::MalformedPayload;
    QTest::newRow("touch action 3") << hex("5357 20 00 0000000c 03 01 00000001 00000002 0000")
                                    << DecodeError::MalformedPayload;
    QTest::newRow("text length past end")
        << hex("5357 03 00 00000004 0003 0009") << DecodeError::MalformedPayload;
    QTest::newRow("video without data")
        << hex("5357 10 00 00000009 0000000000000001 01") << DecodeError::MalformedPayload;
    QTest::newRow("rotation 4") << hex("5357 12 00 00000001 04") << DecodeError::MalformedPayload;
    QTest::newRow("level of zero size")
        << hex("5357 31 00 0000000a 0000 0500 00001000 0019") << DecodeError::MalformedPayload;
    // The stray ff must be reported as data after the close, not as the start of a broken header.
    QTest::newRow("data after close") << hex("5357 04 00 00000002 0000 ff") << DecodeError::DataAfterClose;
    QTest::newRow("file begin without name")
        << hex("5357 50 00 0000000e 00000001 0000000000000001 0000") << DecodeError::MalformedPayload;
    QTest::newRow("file name above 255 bytes")
        << hex("5357 50 00 0000000f 00000001 0000000000000001 0100 61") << DecodeError::MalformedPayload;
    QTest::newRow("file name not utf-8")
        << hex("5357 50 00 0000000f 00000001 0000000000000001 0001 ff") << DecodeError::InvalidUtf8;
    QTest::newRow("file piece without bytes")
        << hex("5357 51 00 00000004 00000001") << DecodeError::MalformedPayload;
    QTest::newRow("file end with trailing byte")
        << hex("5357 52 00 00000005 00000001 00") << DecodeError::MalformedPayload;
    // Status 0 and status 4 lie just outside the accepted range, whose top value 3 (refused) is in
    // the golden table.
    QTest::newRow("file answer status 0")
        << hex("5357 58 00 00000009 00000001 00 0000 0000") << DecodeError::MalformedPayload;
    QTest::newRow("file answer status 4")
        << hex("5357 58 00 00000009 00000001 04 0000 0000") << DecodeError::MalformedPayload;
    QTest::newRow("sound format short")
        << hex("5357 70 00 00000007 01 0000bb80 01 27") << DecodeError::MalformedPayload;
    QTest::newRow("sound format codec 0")
        << hex("5357 70 00 00000008 00 0000bb80 01 2710") << DecodeError::MalformedPayload;
    QTest::newRow("sound format rate 0")
        << hex("5357 70 00 00000008 01 00000000 01 2710") << DecodeError::MalformedPayload;
    QTest::newRow("sound format 0 channels")
        << hex("5357 70 00 00000008 01 0000bb80 00 2710") << DecodeError::MalformedPayload;
    QTest::newRow("sound format 3 channels")
        << hex("5357 70 00 00000008 01 0000bb80 03 2710") << DecodeError::MalformedPayload;
    QTest::newRow("sound format frame 0")
        << hex("5357 70 00 00000008 01 0000bb80 01 0000") << DecodeError::MalformedPayload;
    QTest::newRow("sound packet without data")
        << hex("5357 71 00 0000000c 00000001 0000000000000001") << DecodeError::MalformedPayload;
    QTest::newRow("sound packet cut in its timestamp")
        << hex("5357 71 00 00000006 00000001 0000") << DecodeError::MalformedPayload;
    QTest::newRow("sound control 2") << hex("5357 72 00 00000001 02") << DecodeError::MalformedPayload;
    QTest::newRow("sound control with trailing byte")
        << hex("5357 72 00 00000002 01 00") << DecodeError::MalformedPayload;
    QTest::newRow("clipboard not utf-8") << hex("5357 60 00 00000002 c328") << DecodeError::InvalidUtf8;
    // 65537 bytes, one too many for a clipboard. The expected error is MalformedPayload, not
    // OversizeLength: the clipboard limit is a rule of this message type, separate from the cap on
    // any payload.
    QTest::newRow("clipboard above 64 KiB")
        << (hex("5357 60 00 00010001") + QByteArray(int(kMaxClipboardText) + 1, 'c'))
        << DecodeError::MalformedPayload;
}

void TestWireCodec::errors()
{
    QFETCH(QByteArray, input);
    QFETCH(DecodeError, error);
    Decoder decoder;
    std::vector<Message> out;
    const DecodeError fed = decoder.feed(data(input), size_t(input.size()), out);
    // Takes the error from feed if there is one, otherwise from finish, so the table can mix
    // faults seen at once with those that show only at the end of the input.
    QCOMPARE(fed == DecodeError::None ? decoder.finish() : fed, error);
    // Asking again must give the same answer, whichever call found the error first.
    QCOMPARE(decoder.finish(), error);
    // Catches an error code added without a name. The QByteArray makes this a comparison of text,
    // not of pointers.
    QVERIFY(QByteArray(decodeErrorName(error)) != "unknown");
}

// The announced length comes from the other side, so it must be checked before memory is set aside
// for it. Feeding a bare header proves that the refusal does not wait for the payload.
void TestWireCodec::oversizeAllocatesNothing()
{
    Decoder decoder(1024);
    std::vector<Message> out;
    const QByteArray header = hex("5357 10 00 00000401"); // 1025 bytes announced, the cap is 1024
    QCOMPARE(decoder.feed(data(header), size_t(header.size()), out), DecodeError::OversizeLength);
    QCOMPARE(decoder.bufferedBytes(), size_t(0));

    Decoder full; // the protocol cap holds even when a larger one is asked for
    // Asks for twice the protocol cap and must still refuse 2097153 bytes. The 8 is the size of
    // the header, the whole input here.
    QCOMPARE(Decoder(kMaxPayloadSize * 2).feed(data(hex("5357 10 00 00200001")), 8, out),
             DecodeError::OversizeLength);
    QVERIFY(out.empty());
}

void TestWireCodec::failedDecoderStaysFailed()
{
    Decoder decoder;
    std::vector<Message> out;
    const QByteArray input = hex("5357 21 00 00000003 0300ac" // a valid key
                                 "5357 7f 00 00000001 00");   // then an unknown type
    // Both messages arrive in one feed, so the call returns an error and yet delivers a message. A
    // caller has to handle what is in out even when feed fails.
    QCOMPARE(decoder.feed(data(input), size_t(input.size()), out), DecodeError::UnknownType);
    QCOMPARE(out.size(), size_t(1)); // the message before the fault is kept
    const QByteArray valid = hex("5357 21 00 00000003 0300ac");
    // After a fault the border of the next message is unknown, so even valid bytes get the old
    // error and add nothing. Going on takes a new Decoder.
    QCOMPARE(decoder.feed(data(valid), size_t(valid.size()), out), DecodeError::UnknownType);
    QCOMPARE(out.size(), size_t(1));
}

// The features column holds the flags a hello or accept must deliver; -1 marks types where the
// flags are dropped. The hello row has version 2 and a body of another layout, so its flags must
// be readable without parsing the rest.
void TestWireCodec::flagsOnlyOnHelloAndAccept_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("features");
    QTest::newRow("hello") << hex("5357 01 02 00000005 0002 aabbcc") << 0x02;
    QTest::newRow("accept") << hex("5357 02 05 00000007 0001 02d0 0500 00") << 0x05;
    QTest::newRow("ping ignores them") << hex("5357 40 ff 0000000c 00000005 00000000000003e8") << -1;
    QTest::newRow("text ignores them") << hex("5357 22 02 00000001 61") << -1;
}

void TestWireCodec::flagsOnlyOnHelloAndAccept()
{
    QFETCH(QByteArray, input);
    QFETCH(int, features);
    Decoder decoder;
    std::vector<Message> out;
    QCOMPARE(decoder.feed(data(input), size_t(input.size()), out), DecodeError::None);
    QCOMPARE(out.size(), size_t(1));
    if (const auto* hello = std::get_if<Hello>(&out[0])) {
        QCOMPARE(int(hello->features), features);
    } else if (const auto* accept = std::get_if<Accept>(&out[0])) {
        QCOMPARE(int(accept->features), features);
    } else {
        // Fails if a row that expects features decodes to some other type, which would otherwise
        // pass unnoticed.
        QCOMPARE(features, -1);
        // Offset 3 is the flags byte, after the two magic bytes and the type.
        QCOMPARE(int(uint8_t(encode(out[0]).at(3))), 0); // written back as 0
    }
}

// The payload is version 2 followed by three bytes that do not form a version 1 body. Decoding
// must stop at the version and not call the rest malformed.
void TestWireCodec::otherHelloVersion()
{
    // A device must be able to read the version of any hello in order to refuse it.
    const QByteArray input = hex("5357 01 00 00000005 0002 aabbcc");
    Decoder decoder;
    std::vector<Message> out;
    QCOMPARE(decoder.feed(data(input), size_t(input.size()), out), DecodeError::None);
    QCOMPARE(std::get<Hello>(out.at(0)).version, uint16_t(2));
}

// Mirrors limits the decoder enforces, so that a message its peer would reject never leaves the
// encoder. The limit rows go one past the border, such as pressure 1001 where the golden touch
// uses 1000.
void TestWireCodec::encoderRefusesInvalid_data()
{
    QTest::addColumn<Message>("message");
    QTest::newRow("invalid utf-8") << Message(Text{"\xc3\x28"});
    QTest::newRow("empty text") << Message(Text{""});
    QTest::newRow("no pointers") << Message(Touch{0, {}});
    QTest::newRow("too many pointers") << Message(Touch{0, std::vector<Pointer>(kMaxPointers + 1)});
    QTest::newRow("pressure above 1000") << Message(Touch{0, {{1, 1, 1001}}});
    QTest::newRow("empty picture") << Message(Picture{});
    QTest::newRow("oversize picture") << Message(Picture{std::vector<uint8_t>(kMaxPayloadSize + 1, 1)});
    QTest::newRow("file without name") << Message(FileBegin{1, 1, ""});
    QTest::newRow("long file name") << Message(FileBegin{1, 1, std::string(kMaxFileName + 1, 'f')});
    QTest::newRow("empty file piece") << Message(FilePiece{1, {}});
    QTest::newRow("empty sound packet") << Message(SoundPacket{1, 1, {}});
    QTest::newRow("sound of 3 channels") << Message(SoundFormat{kSoundCodecOpus, 48000, 3, 10000});
    QTest::newRow("empty clipboard") << Message(ClipboardText{""});
    QTest::newRow("clipboard above 64 KiB")
        << Message(ClipboardText{std::string(kMaxClipboardText + 1, 'c')});
    QTest::newRow("long pad code") << Message([] {
        Hello h;
        h.padCode.assign(kMaxShortText + 1, 'p');
        return h;
    }());
}

void TestWireCodec::encoderRefusesInvalid()
{
    QFETCH(Message, message);
    // Starts with two bytes in place, as if earlier messages were already queued: a refused
    // message must not leave half a header behind them.
    std::vector<uint8_t> out{1, 2};
    QVERIFY(!encodeInto(message, out));
    QCOMPARE(out.size(), size_t(2)); // unchanged
    // An empty result is how encode reports a refusal. It cannot be mistaken for a message, since
    // even the smallest has 8 header bytes.
    QVERIFY(encode(message).empty());
}

void TestWireCodec::utf8_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("valid");
    // Built directly, because hex would read the letters abc as digits.
    QTest::newRow("ascii") << QByteArray("abc") << true;
    QTest::newRow("two bytes") << hex("c3a9") << true;
    QTest::newRow("three bytes") << hex("e4bda0") << true;
    QTest::newRow("four bytes") << hex("f09f9880") << true;
    // U+10FFFF, the last code point. The next row, f4908080, would be U+110000, so the pair pins
    // the border to a single step.
    QTest::newRow("max code point") << hex("f48fbfbf") << true;
    QTest::newRow("above max") << hex("f4908080") << false;
    // e4 announces three bytes and only two are there: the check must stop at the given size and
    // not read on.
    QTest::newRow("cut off") << hex("e4bd") << false;
    QTest::newRow("lone continuation") << hex("80") << false;
    // Three bytes that would spell U+0000, which fits in one; longer spellings than needed are
    // invalid.
    QTest::newRow("overlong three") << hex("e08080") << false;
    QTest::newRow("f5 lead") << hex("f5808080") << false;
}

void TestWireCodec::utf8()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, valid);
    QCOMPARE(isValidUtf8(data(input), size_t(input.size())), valid);
}

// Runs the tests without creating an application object, as nothing here needs an event loop. The
// moc file is included below because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_APPLESS_MAIN(TestWireCodec)
#include "tst_wirecodec.moc"
