// Parts of the streaming library without network or codec: key table, automatic quality, the
// outbox and send queue rules, the file pump, and the display base's frame swap and conversion of presented
// pictures.

#include "filepump.h"
#include "frameconverter.h"
#include "levelcontroller.h"
#include "outbox.h"
#include "sendqueue.h"
#include "swplay/keyboard.h"
#include "swplay/videodisplaywinbase.h"
#include "swplay/wire/decoder.h"
#include "swplay/wire/encoder.h"

#include <QtTest>

extern "C" {
#include <libavutil/frame.h>
}

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <thread>

namespace {

struct FrameFree
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Picture = std::unique_ptr<AVFrame, FrameFree>;

// A decoder-like YUV 4:2:0 picture of one grey level (luma; neutral chroma).
Picture greyPicture(int width, int height, uint8_t luma)
{
    Picture picture(av_frame_alloc());
    picture->width = width;
    picture->height = height;
    picture->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(picture.get(), 0) < 0) {
        return nullptr;
    }
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : (height + 1) / 2;
        std::memset(picture->data[plane], plane == 0 ? luma : 128, size_t(picture->linesize[plane]) * rows);
    }
    return picture;
}

// A picture whose top-left and bottom-right quarters are dark (luma 40) and the others light (210).
Picture quarteredPicture(int width, int height)
{
    Picture picture = greyPicture(width, height, 210);
    for (int y = 0; picture && y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((x < width / 2) == (y < height / 2)) {
                picture->data[0][y * picture->linesize[0] + x] = 40;
            }
        }
    }
    return picture;
}

// The display's current frame when every pixel is the same grey (B = G = R, A = 255, within the
// scaler's rounding of a few steps): the grey at its centre; -1 when there is no frame, -2 when the
// frame is mixed or not grey. Takes the lock itself.
int uniformGrey(VideoDisplayWinBase& display)
{
    display.lockFrameBuffer();
    int grey = -1;
    if (display.m_frameBuffer != nullptr) {
        const size_t pixels = size_t(display.m_frameWidth) * size_t(display.m_frameHeight);
        grey = display.m_frameBuffer[(pixels / 2 + size_t(display.m_frameWidth) / 2) * 4];
        for (size_t i = 0; i < pixels * 4 && grey >= 0; i += 4) {
            const uint8_t* px = display.m_frameBuffer + i;
            if (std::abs(px[0] - grey) > 4 || std::abs(px[1] - grey) > 4 || std::abs(px[2] - grey) > 4 ||
                px[3] != 255) {
                grey = -2;
            }
        }
    }
    display.unlockFrameBuffer();
    return grey;
}

// Sets every luma sample of picture (the display may hold a reference to the same pixels).
void setLuma(const Picture& picture, uint8_t luma)
{
    std::memset(picture->data[0], luma, size_t(picture->linesize[0]) * size_t(picture->height));
}

class CountingDisplay : public VideoDisplayWinBase
{
public:
    void onNewFrame() override { ++m_notices; }
    std::atomic<int> m_notices{0};
};

} // namespace

Q_DECLARE_METATYPE(swwire::Message)
Q_DECLARE_METATYPE(swwire::Delivery)

class TestSwplayLogic : public QObject
{
    Q_OBJECT
private slots:
    void keyCodes_data();
    void keyCodes();
    void automaticLevel();
    void outboxReplacesOnlyWhileDeviceIsNotReading();
    void deliveryRules_data();
    void deliveryRules();
    void filePumpSendsAFileInOrder();
    void filePumpEndsOnEveryPath_data();
    void filePumpEndsOnEveryPath();
    void filePumpThrottlesWhileInput();
    void converterKeepsGeometry_data();
    void converterKeepsGeometry();
    void displayRejectsBadFormat();
    void displayConvertsNewestPictureWhenRead_data();
    void displayConvertsNewestPictureWhenRead();
    void displayConvertsAheadOnlyWhenRead();
    void displayPaintsAtPaintSize_data();
    void displayPaintsAtPaintSize();
    void displayDropsPicturesItCannotShow();
    void displayReadersSeeCompleteFrames();
};

void TestSwplayLogic::keyCodes_data()
{
    QTest::addColumn<int>("virtualKey");
    QTest::addColumn<int>("linuxKey");
    QTest::newRow("A") << 0x41 << 30;
    QTest::newRow("Z") << 0x5A << 44;
    QTest::newRow("M") << 0x4D << 50;
    QTest::newRow("0") << 0x30 << 11;
    QTest::newRow("1") << 0x31 << 2;
    QTest::newRow("9") << 0x39 << 10;
    QTest::newRow("F1") << 0x70 << 59;
    QTest::newRow("F10") << 0x79 << 68;
    QTest::newRow("F11") << 0x7A << 87;
    QTest::newRow("F12") << 0x7B << 88;
    QTest::newRow("Enter") << 0x0D << 28;
    QTest::newRow("Backspace") << 0x08 << 14;
    QTest::newRow("Escape") << 0x1B << 1;
    QTest::newRow("Space") << 0x20 << 57;
    QTest::newRow("Left") << 0x25 << 105;
    QTest::newRow("Up") << 0x26 << 103;
    QTest::newRow("Right") << 0x27 << 106;
    QTest::newRow("Down") << 0x28 << 108;
    QTest::newRow("Home") << 0x24 << 102;
    QTest::newRow("Page down") << 0x22 << 109;
    QTest::newRow("Delete") << 0x2E << 111;
    QTest::newRow("Insert") << 0x2D << 110;
    QTest::newRow("Numpad 0") << 0x60 << 82;
    QTest::newRow("Numpad 5") << 0x65 << 76;
    QTest::newRow("Numpad +") << 0x6B << 78;
    QTest::newRow("Numpad /") << 0x6F << 98;
    QTest::newRow("Shift") << 0x10 << 42;
    QTest::newRow("Right control") << 0xA3 << 97;
    QTest::newRow("Semicolon") << 0xBA << 39;
    QTest::newRow("Comma") << 0xBC << 51;
    QTest::newRow("Slash") << 0xBF << 53;
    QTest::newRow("Grave") << 0xC0 << 41;
    QTest::newRow("Quote") << 0xDE << 40;
    QTest::newRow("Volume up") << 0xAF << 115;
    QTest::newRow("unmapped") << 0xFF << 0;
    QTest::newRow("negative") << -5 << 0;
    QTest::newRow("too large") << 0x1234 << 0;
}

void TestSwplayLogic::keyCodes()
{
    QFETCH(int, virtualKey);
    QFETCH(int, linuxKey);
    QCOMPARE(Keyboard::GetInstance()->getKeyCode(virtualKey), linuxKey);
}

void TestSwplayLogic::automaticLevel()
{
    std::vector<VideoLevel> table = {{2, 720, 1280, 25, 15, 6144, 100, 0, 0, 100, 50},
                                     {2, 720, 1280, 25, 15, 6144, 100, 0, 0, 100, 50},
                                     {2, 720, 1280, 25, 15, 4096, 100, 0, 0, 100, 50},
                                     {2, 576, 1024, 20, 10, 2048, 100, 0, 0, 0, 0},
                                     {2, 480, 848, 15, 15, 1024, 100, 0, 0, 0, 0}};
    swplay::LevelController level;
    level.setTable(table);
    QCOMPARE(level.automaticRow(), 1);
    QVERIFY(level.wanted() == (swwire::StreamLevel{720, 1280, 6144, 25}));

    // The device's rate below the next size's rate once is noise; twice in a row moves to that size,
    // past the row that differs only in its rate (it would cost a key frame and change nothing).
    QCOMPARE(level.onSample(0), 0); // no play info yet
    QCOMPARE(level.onSample(6144), 0);
    QCOMPARE(level.onSample(1500), 0);
    QCOMPARE(level.onSample(3000), 0);
    QCOMPARE(level.onSample(1500), 0);
    QCOMPARE(level.onSample(1500), 3);
    QVERIFY(level.wanted() == (swwire::StreamLevel{576, 1024, 2048, 20}));
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(level.onSample(1500), 0); // the rate suits this size
    }
    QCOMPARE(level.onSample(800), 0);
    QCOMPARE(level.onSample(800), 4);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(level.onSample(300), 0); // the last row: nowhere to go
    }

    // The device reaching the row's own rate (it has room for more) moves up, to the best row of
    // the next size, never above row 1.
    for (int i = 0; i < swplay::LevelController::kUpSamples - 1; ++i) {
        QCOMPARE(level.onSample(1000), 0);
    }
    QCOMPARE(level.onSample(1000), 3);
    for (int i = 0; i < swplay::LevelController::kUpSamples - 1; ++i) {
        QCOMPARE(level.onSample(2000), 0);
    }
    QCOMPARE(level.onSample(2000), 1);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(level.onSample(6144), 0);
    }
    QCOMPARE(level.automaticRow(), 1);

    // A chosen row or a fixed level ends automatic moves; choosing row 0 starts them again at row 1.
    QVERIFY(level.selectRow(3));
    QVERIFY(!level.selectRow(5));
    QVERIFY(!level.selectRow(-1));
    QVERIFY(level.wanted() == (swwire::StreamLevel{576, 1024, 2048, 20}));
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(level.onSample(100), 0);
    }
    QCOMPARE(level.automaticRow(), 0);
    level.selectFixed({144, 218, 256, 5});
    QCOMPARE(level.onSample(100), 0);
    QCOMPARE(level.onSample(100), 0);
    QVERIFY(level.wanted() == (swwire::StreamLevel{144, 218, 256, 5}));
    QVERIFY(level.selectRow(0));
    QCOMPARE(level.automaticRow(), 1);
    QCOMPARE(level.onSample(1500), 0);
    QCOMPARE(level.onSample(1500), 3);

    // A shorter table takes a chosen row outside it back to automatic quality.
    QVERIFY(level.selectRow(3));
    level.setTable({table[0], table[1]});
    QCOMPARE(level.automaticRow(), 1);
    QCOMPARE(level.onSample(100), 0);
    QCOMPARE(level.onSample(100), 0); // one usable row: nowhere to go

    swplay::LevelController none;
    none.setTable({table[0]});
    QCOMPARE(none.automaticRow(), 0);
    QCOMPARE(none.onSample(100), 0);
    QVERIFY(none.wanted() == swwire::StreamLevel{}); // the device's default
}

void TestSwplayLogic::outboxReplacesOnlyWhileDeviceIsNotReading()
{
    using namespace swwire;
    auto move = [](int32_t x) { return Touch{2, {{x, 5, 0}}}; };
    // The messages the outbox still holds, in the order they would be written.
    auto unsent = [](swplay::Outbox& out) {
        std::vector<std::vector<uint8_t>> messages;
        size_t size = 0;
        const uint8_t* data = out.pending(size);
        std::vector<uint8_t> rest(data, data + size);
        out.consumed(size);
        while (!out.empty()) { // what waited behind the bytes being written
            data = out.pending(size);
            rest.insert(rest.end(), data, data + size);
            out.consumed(size);
        }
        Decoder decoder;
        std::vector<Message> decoded;
        decoder.feed(rest.data(), rest.size(), decoded);
        for (const Message& m : decoded) {
            messages.push_back(encode(m));
        }
        return messages;
    };

    // The device takes everything: nothing is replaced, whatever was queued in one turn.
    swplay::Outbox out(1000);
    for (const Message& m : {Message(Pong{1, 1}), Message(Pong{2, 2}), Message(move(1)), Message(move(2))}) {
        QVERIFY(out.put(m));
    }
    QCOMPARE(unsent(out).size(), size_t(4));

    // A write left bytes behind: what follows waits, and a newer pong, ping or final move replaces the
    // unsent one; a move with other messages behind it keeps its place.
    QVERIFY(out.put(Key{3, 1}));
    size_t size = 0;
    out.pending(size);
    out.consumed(size - 1);
    for (const Message& m :
         {Message(Pong{3, 3}), Message(move(3)), Message(Ping{1, 1}), Message(move(4)), Message(Pong{4, 4}),
          Message(move(5)), Message(Key{1, 30}), Message(move(6)), Message(move(7)), Message(Ping{2, 2})}) {
        QVERIFY(out.put(m));
    }
    const std::vector<std::vector<uint8_t>> expected = {encode(Pong{4, 4}), encode(move(3)),
                                                        encode(Ping{2, 2}), encode(move(5)),
                                                        encode(Key{1, 30}), encode(move(7))};
    const size_t expectedBytes = 1 + [&] {
        size_t n = 0;
        for (const auto& m : expected) {
            n += m.size();
        }
        return n;
    }();
    QCOMPARE(out.bytes(), expectedBytes);
    out.pending(size);
    out.consumed(1); // the last byte of the key; then the waiting messages follow in order
    QVERIFY(unsent(out) == expected);

    // The bound counts every unsent byte; a message that would pass it is refused and nothing changes.
    QVERIFY(out.put(swwire::Picture{std::vector<uint8_t>(900, 1)}));
    out.pending(size);
    out.consumed(10);
    QVERIFY(!out.put(swwire::Picture{std::vector<uint8_t>(100, 1)}));
    QCOMPARE(out.bytes(), encode(swwire::Picture{std::vector<uint8_t>(900, 1)}).size() - 10);
    QVERIFY(out.put(Key{3, 2}));
    QVERIFY(!swplay::Outbox(100).put(swwire::Picture{std::vector<uint8_t>(200, 1)})); // larger than the bound
    // Also while the device reads: the refused message leaves no bytes behind the ones waiting.
    swplay::Outbox reading(100);
    QVERIFY(reading.put(swwire::Picture{std::vector<uint8_t>(60, 1)}));
    QVERIFY(!reading.put(swwire::Picture{std::vector<uint8_t>(60, 2)}));
    const uint8_t* data = reading.pending(size);
    QVERIFY(std::vector<uint8_t>(data, data + size) == encode(swwire::Picture{std::vector<uint8_t>(60, 1)}));
}

void TestSwplayLogic::deliveryRules_data()
{
    using namespace swwire;
    QTest::addColumn<Message>("message");
    QTest::addColumn<Delivery>("delivery");
    const std::vector<Pointer> one = {{5, 5, 100}};
    const std::vector<std::pair<const char*, std::pair<Message, Delivery>>> rows = {
        {"hello", {Hello{}, Delivery::Required}},
        {"accept", {Accept{kProtocolVersion, 720, 1280, 0, 0}, Delivery::Required}},
        {"refuse", {Refuse{1, ""}, Delivery::Required}},
        {"close", {Close{}, Delivery::Required}},
        {"video", {Video{1, false, {0, 0, 1, 9}}, Delivery::Droppable}},
        {"play info", {PlayInfo{{720, 1280, 1000, 30}}, Delivery::Required}},
        {"rotation", {Rotation{1}, Delivery::Required}},
        {"sensor request", {SensorRequest{199, 1, 0, 0}, Delivery::Required}},
        {"touch down", {Touch{0, one}, Delivery::Droppable}},
        {"touch up", {Touch{1, {{-1, -1, 0}}}, Delivery::Required}},
        {"touch move", {Touch{2, one}, Delivery::Replaceable}},
        {"key down", {Key{1, 30}, Delivery::Droppable}},
        {"key up", {Key{2, 30}, Delivery::Required}},
        {"key click", {Key{3, 172}, Delivery::Droppable}},
        {"text", {Text{"a"}, Delivery::Droppable}},
        {"picture", {swwire::Picture{{1}}, Delivery::Droppable}},
        {"audio", {Audio{1, {1}}, Delivery::Droppable}},
        {"screen cast", {ScreenCast{0}, Delivery::Required}},
        {"video level", {swwire::VideoLevel{{720, 1280, 1000, 30}}, Delivery::Required}},
        {"key-frame request", {KeyFrameRequest{1}, Delivery::Droppable}},
        {"ping", {Ping{1, 1}, Delivery::Replaceable}},
        {"pong", {Pong{1, 1}, Delivery::Replaceable}},
        {"file begin", {FileBegin{1, 10, "a.txt"}, Delivery::Required}},
        {"file piece", {FilePiece{1, {1}}, Delivery::Droppable}},
        {"file end", {FileEnd{1}, Delivery::Required}},
        {"file cancel", {FileCancel{1}, Delivery::Required}},
        {"file answer", {FileAnswer{1, 2, 0, "a.txt"}, Delivery::Required}},
        {"sound format", {SoundFormat{}, Delivery::Required}},
        {"sound packet", {SoundPacket{1, 1, {1}}, Delivery::Droppable}},
        {"sound control", {SoundControl{true}, Delivery::Required}},
        {"clipboard text", {ClipboardText{"a"}, Delivery::Droppable}},
        {"link report", {LinkReport{30, 5, 8000, 4000, 1000}, Delivery::Droppable}},
    };
    std::set<uint8_t> types;
    for (const auto& row : rows) {
        types.insert(uint8_t(messageType(row.second.first)));
        QTest::newRow(row.first) << row.second.first << row.second.second;
    }
    for (int type = 0; type < 256; ++type) { // every message type has its rule stated here
        QVERIFY2(!isKnownMessageType(uint8_t(type)) || types.count(uint8_t(type)) == 1,
                 messageTypeName(uint8_t(type)));
    }
}

// The rule next to the message types, and the queues that follow it: the outbox replaces exactly the
// replaceable ones, and a send queue full of input still takes a required message (within its
// reserve) while it drops the others; a closed queue takes nothing.
void TestSwplayLogic::deliveryRules()
{
    QFETCH(swwire::Message, message);
    QFETCH(swwire::Delivery, delivery);
    QCOMPARE(swwire::deliveryOf(message), delivery);
    QCOMPARE(swplay::Outbox::kindOf(message) != swplay::Outbox::Kind::Other,
             delivery == swwire::Delivery::Replaceable);

    const std::vector<uint8_t> bytes = swwire::encode(message);
    QVERIFY(!bytes.empty());
    const size_t cap = 4096;
    swplay::SendQueue queue(cap);
    QVERIFY(!queue.push(std::vector<uint8_t>(bytes), swplay::Outbox::kindOf(message), delivery)); // closed
    queue.setOpen(true);
    const std::vector<uint8_t> input = swwire::encode(swwire::Text{std::string(cap - 8 - 4, 'x')});
    QVERIFY(
        queue.push(std::vector<uint8_t>(input), swplay::Outbox::Kind::Other, swwire::Delivery::Droppable));
    QVERIFY(!queue.push(swwire::encode(swwire::Key{3, 1}), swplay::Outbox::Kind::Other,
                        swwire::Delivery::Droppable));
    QCOMPARE(queue.push(std::vector<uint8_t>(bytes), swplay::Outbox::kindOf(message), delivery),
             delivery == swwire::Delivery::Required);

    swplay::Outbox out(1 << 20);
    QVERIFY(queue.moveInto(out));
    QCOMPARE(out.bytes(), input.size() + (delivery == swwire::Delivery::Required ? bytes.size() : 0));

    // The reserve is bounded too: a peer that never reads cannot make the queue grow without end.
    QVERIFY(
        queue.push(std::vector<uint8_t>(input), swplay::Outbox::Kind::Other, swwire::Delivery::Droppable));
    size_t queued = input.size();
    while (queue.push(std::vector<uint8_t>(bytes), swplay::Outbox::kindOf(message),
                      swwire::Delivery::Required)) {
        queued += bytes.size();
    }
    QVERIFY(queued <= cap + swplay::SendQueue::kRequiredReserveBytes);
    QVERIFY(queued + bytes.size() > cap + swplay::SendQueue::kRequiredReserveBytes);
}

namespace {

// Drives a FilePump as the network thread does, with the outbox written out (the device reading
// everything) after each turn; records the messages and the callbacks.
struct PumpDriver
{
    swplay::FilePump pump;
    swplay::Outbox out{1 << 20};
    std::vector<swwire::Message> sent;
    std::vector<int> percents;
    std::vector<swplay::FileResult> results;

    swplay::FileCallbacks callbacks()
    {
        swplay::FileCallbacks c;
        c.progress = [this](long long done, long long size) { percents.push_back(int(done * 100 / size)); };
        c.done = [this](const swplay::FileResult& result) { results.push_back(result); };
        return c;
    }
    // One turn; returns the wait the pump asked for.
    int turn()
    {
        int waitMs = INT32_MAX;
        if (!pump.fill(out, waitMs)) {
            return -1;
        }
        size_t size = 0;
        const uint8_t* data = out.pending(size);
        swwire::Decoder decoder;
        decoder.feed(data, size, sent);
        out.consumed(size);
        return waitMs;
    }
};

QString writeBytes(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
        return QString();
    }
    return path;
}

} // namespace

// Begin, the pieces in order, end: one message a turn and only into an empty outbox; progress once
// per percent up to 100; stored when the device says so.
void TestSwplayLogic::filePumpSendsAFileInOrder()
{
    QTemporaryDir dir;
    const qint64 size = 3 * qint64(swplay::FilePump::kPieceBytes) + 5;
    const QString path = writeBytes(dir.filePath(QStringLiteral("clip.bin")), size);
    PumpDriver d;
    QCOMPARE(d.pump.start(1, path.toStdString(), d.callbacks()), swplay::FileStart::NotTaken);
    d.pump.setOpen(true);
    QCOMPARE(d.pump.start(1, dir.filePath(QStringLiteral("none")).toStdString(), {}),
             swplay::FileStart::Unreadable);
    QCOMPARE(d.pump.start(1, dir.path().toStdString(), {}), swplay::FileStart::Unreadable); // a folder
    QCOMPARE(d.pump.start(7, path.toStdString(), d.callbacks()), swplay::FileStart::Started);
    QCOMPARE(d.pump.start(8, path.toStdString(), {}), swplay::FileStart::Busy);

    QVERIFY(d.out.put(swwire::Key{3, 1})); // input waiting: nothing of the file goes beside it
    int waitMs = INT32_MAX;
    QVERIFY(d.pump.fill(d.out, waitMs));
    QCOMPARE(d.out.bytes(), swwire::encode(swwire::Key{3, 1}).size());
    size_t pending = 0;
    d.out.pending(pending);
    d.out.consumed(pending);

    while (d.pump.hasWork()) {
        QVERIFY(d.turn() >= 0);
    }
    QCOMPARE(int(d.sent.size()), 1 + 4 + 1);
    const auto* begin = std::get_if<swwire::FileBegin>(&d.sent.front());
    QVERIFY(begin != nullptr);
    QCOMPARE(begin->transferId, 7u);
    QCOMPARE(begin->size, uint64_t(size));
    QCOMPARE(begin->name, std::string("clip.bin"));
    uint64_t bytes = 0;
    for (size_t i = 1; i + 1 < d.sent.size(); ++i) {
        bytes += std::get<swwire::FilePiece>(d.sent[i]).data.size();
    }
    QCOMPARE(bytes, uint64_t(size));
    QVERIFY(std::holds_alternative<swwire::FileEnd>(d.sent.back()));
    QCOMPARE(d.percents, (std::vector<int>{33, 66, 99, 100}));
    QVERIFY(d.results.empty());

    d.pump.onAnswer(swwire::FileAnswer{8, 2, 0, "other"}); // not this transfer
    d.pump.onAnswer(swwire::FileAnswer{7, 2, 0, "clip (1).bin"});
    QCOMPARE(int(d.results.size()), 1);
    QCOMPARE(int(d.results[0].end), int(swplay::FileResult::End::Stored));
    QCOMPARE(d.results[0].message, std::string("clip (1).bin"));
    QCOMPARE(d.pump.start(9, path.toStdString(), {}), swplay::FileStart::Started); // free again
}

void TestSwplayLogic::filePumpEndsOnEveryPath_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("end"); // FileResult::End, or -1: no callback
    QTest::addColumn<QString>("lastSent");
    QTest::newRow("refused after the begin")
        << "refuse" << int(swplay::FileResult::End::Refused) << "file begin";
    QTest::newRow("connection lost") << "lose" << int(swplay::FileResult::End::Lost) << "file piece";
    QTest::newRow("file shrank") << "shrink" << int(swplay::FileResult::End::Unreadable) << "file cancel";
    QTest::newRow("cancelled") << "cancel" << -1 << "file cancel";
}

// Every way a transfer ends other than stored: one callback (none after a cancel), and what the
// device is told.
void TestSwplayLogic::filePumpEndsOnEveryPath()
{
    QFETCH(QString, how);
    QFETCH(int, end);
    QFETCH(QString, lastSent);
    QTemporaryDir dir;
    const QString path =
        writeBytes(dir.filePath(QStringLiteral("big.bin")), 8 * qint64(swplay::FilePump::kPieceBytes));
    PumpDriver d;
    d.pump.setOpen(true);
    QCOMPARE(d.pump.start(3, path.toStdString(), d.callbacks()), swplay::FileStart::Started);
    d.turn(); // the begin
    if (how == QLatin1String("refuse")) {
        d.pump.onAnswer(swwire::FileAnswer{3, 3, uint16_t(swwire::FileRefusal::TooLarge), "too large"});
    } else {
        d.turn(); // a piece
        if (how == QLatin1String("lose")) {
            d.pump.setOpen(false);
        } else if (how == QLatin1String("shrink")) {
            QVERIFY(QFile::resize(path, qint64(swplay::FilePump::kPieceBytes) + 10));
        } else {
            QVERIFY(d.pump.cancel(3));
            QVERIFY(!d.pump.cancel(3));
        }
    }
    while (d.pump.hasWork()) {
        d.turn();
    }
    QCOMPARE(int(d.results.size()), end < 0 ? 0 : 1);
    if (end >= 0) {
        QCOMPARE(int(d.results[0].end), end);
    }
    if (how == QLatin1String("refuse")) {
        QCOMPARE(int(d.results[0].refusal), int(swplay::FileRefusal::TooLarge));
        QCOMPARE(d.results[0].message, std::string("too large"));
    }
    QCOMPARE(QString::fromLatin1(swwire::messageTypeName(uint8_t(swwire::messageType(d.sent.back())))),
             lastSent);
    d.pump.setOpen(true);
    QCOMPARE(d.pump.start(4, path.toStdString(), {}), swplay::FileStart::Started); // the lane is free again
}

// While input is being sent a piece waits for its turn, and the pump says how long.
void TestSwplayLogic::filePumpThrottlesWhileInput()
{
    QTemporaryDir dir;
    const QString path =
        writeBytes(dir.filePath(QStringLiteral("big.bin")), 64 * qint64(swplay::FilePump::kPieceBytes));
    PumpDriver d;
    d.pump.setOpen(true);
    QCOMPARE(d.pump.start(5, path.toStdString(), {}), swplay::FileStart::Started);
    d.turn(); // the begin
    d.pump.noteInput();
    QElapsedTimer clock;
    clock.start();
    int pieces = 0;
    while (clock.elapsed() < 20) {
        const size_t before = d.sent.size();
        const int waitMs = d.turn();
        if (d.sent.size() > before) {
            ++pieces;
        } else {
            QCOMPARE(waitMs, 1); // held back: the link is told to come back in a millisecond
        }
    }
    // One piece a millisecond, and one more for a turn that came late.
    QVERIFY2(pieces <= clock.elapsed() + 2, qPrintable(QString::number(pieces)));
    QVERIFY(pieces >= 1);
}

void TestSwplayLogic::converterKeepsGeometry_data()
{
    QTest::addColumn<QSize>("stream");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<int>("threads");
    // Rows as far apart as a view's paint buffer has them (FrameConverter::rowBytes), else tight.
    QTest::addColumn<bool>("padded");
    const QSize full(720, 1280);
    QTest::newRow("same size") << full << full << 1 << false;
    QTest::newRow("same size, odd width") << QSize(405, 720) << QSize(405, 720) << 1 << false;
    QTest::newRow("scaled") << QSize(240, 424) << full << 1 << false;
    QTest::newRow("scaled down, odd width") << full << QSize(405, 720) << 1 << false;
    QTest::newRow("near size") << QSize(144, 218) << QSize(150, 210) << 1 << false;
    QTest::newRow("tile, a third larger") << QSize(144, 218) << QSize(177, 295) << 1 << false;
    QTest::newRow("enlarged") << QSize(144, 218) << full << 1 << false;
    QTest::newRow("enlarged, odd size") << QSize(37, 61) << full << 1 << false;
    QTest::newRow("near size, padded rows") << QSize(144, 218) << QSize(150, 210) << 1 << true;
    QTest::newRow("tile, a third larger, padded rows") << QSize(144, 218) << QSize(177, 295) << 1 << true;
    QTest::newRow("odd tile stream, padded rows") << QSize(145, 219) << QSize(151, 211) << 1 << true;
    QTest::newRow("scaled down, odd width, padded rows") << full << QSize(405, 720) << 1 << true;
    // An interactive view's conversion, split over threads: every slice must land in place.
    QTest::newRow("threads, same size") << full << full << 4 << false;
    QTest::newRow("threads, scaled down, odd width") << full << QSize(405, 720) << 4 << false;
    QTest::newRow("threads, window view") << full << QSize(340, 604) << 3 << false;
    QTest::newRow("threads, window view, padded rows") << full << QSize(340, 604) << 3 << true;
    QTest::newRow("threads, enlarged") << QSize(144, 218) << full << 4 << false;
}

void TestSwplayLogic::converterKeepsGeometry()
{
    // Every path must land each quarter where it belongs, up to the edges of the frame, whatever
    // the distance between rows (the buffer is exactly as large as the rows need: the sanitizers
    // catch a write past its end).
    QFETCH(QSize, stream);
    QFETCH(QSize, target);
    QFETCH(int, threads);
    QFETCH(bool, padded);
    const Picture picture = quarteredPicture(stream.width(), stream.height());
    QVERIFY(picture != nullptr);
    const int w = target.width();
    const int h = target.height();
    const int stride = padded ? swplay::FrameConverter::rowBytes(w) : w * 4;
    std::vector<uint8_t> frame(size_t(stride) * size_t(h));
    swplay::FrameConverter converter;
    converter.setThreads(threads);
    QVERIFY(converter.convert(picture.get(), frame.data(), stride, w, h));
    // Distance from the centre lines beyond which the scaler's blending and the source's rounding
    // of the odd size cannot reach.
    const int margin = 2 * h / stream.height() + 2;
    int wrong = 0;
    for (int y = 0; y < h; y += 7) {
        for (int x = 0; x < w; x += 5) {
            const int sourceX = x * stream.width() / w;
            const int sourceY = y * stream.height() / h;
            if (std::abs(x - w / 2) < margin || std::abs(y - h / 2) < margin) {
                continue;
            }
            const bool dark = (sourceX < stream.width() / 2) == (sourceY < stream.height() / 2);
            const uint8_t* px = frame.data() + size_t(y) * size_t(stride) + size_t(x) * 4;
            if ((px[1] < 128) != dark || px[3] != 255) {
                ++wrong;
            }
        }
    }
    QCOMPARE(wrong, 0);
    const uint8_t* last = frame.data() + size_t(h - 1) * size_t(stride) + size_t(w - 1) * 4;
    QVERIFY(last[1] < 128); // bottom-right corner: a dark quarter
}

void TestSwplayLogic::displayRejectsBadFormat()
{
    VideoDisplayWinBase display;
    QCOMPARE(display.setDstFormat(5, 720, 1280, 0), -1);
    QCOMPARE(display.setDstFormat(-1, 0, 1280, 0), -1);
    QCOMPARE(display.setDstFormat(-1, 720, 1280, 0), 0);
    display.lockFrameBuffer();
    QVERIFY(display.m_frameBuffer == nullptr);
    QCOMPARE(display.m_frameWidth, 0);
    display.unlockFrameBuffer();
}

void TestSwplayLogic::displayConvertsNewestPictureWhenRead_data()
{
    QTest::addColumn<QSize>("stream");
    QTest::newRow("same size") << QSize(720, 1280);
    QTest::newRow("interactive low row") << QSize(240, 424);
    QTest::newRow("tile") << QSize(144, 218);
}

void TestSwplayLogic::displayConvertsNewestPictureWhenRead()
{
    QFETCH(QSize, stream);
    CountingDisplay display;
    QCOMPARE(display.setDstFormat(-1, 720, 1280, 0), 0);
    int greys[3] = {};
    const uint8_t lumas[3] = {50, 200, 120};
    for (int i = 0; i < 3; ++i) {
        const Picture picture = greyPicture(stream.width(), stream.height(), lumas[i]);
        QVERIFY(picture != nullptr);
        display.presentPicture(picture.get());
        QCOMPARE(display.m_notices.load(), i + 1);
        greys[i] = uniformGrey(display); // the picture was released above: the display kept its own
        QVERIFY2(greys[i] >= 0, qPrintable(QString::number(greys[i])));
    }
    QVERIFY(greys[0] < greys[2] && greys[2] < greys[1]);

    // Unread pictures are replaced: the reader sees only the newest, as one complete frame.
    for (uint8_t luma : {uint8_t(50), uint8_t(200)}) {
        display.presentPicture(greyPicture(stream.width(), stream.height(), luma).get());
    }
    QCOMPARE(uniformGrey(display), greys[1]);
    QCOMPARE(uniformGrey(display), greys[1]); // a second read sees the same frame
    display.lockFrameBuffer();
    QCOMPARE(display.m_frameWidth, 720);
    QCOMPARE(display.m_frameHeight, 1280);
    QCOMPARE(display.m_frameCount, uint64_t(5));
    display.unlockFrameBuffer();
}

void TestSwplayLogic::displayConvertsAheadOnlyWhenRead()
{
    // The display holds a reference to the caller's pixels, so overwriting them after presenting
    // tells whether the picture was converted when it came (the old grey) or on the read (the new).
    CountingDisplay display;
    QCOMPARE(display.setDstFormat(-1, 720, 1280, 0), 0);
    const Picture picture = greyPicture(144, 218, 50);

    // Nobody read yet: the picture waits for its reader.
    display.presentPicture(picture.get());
    setLuma(picture, 200);
    const int light = uniformGrey(display);
    QVERIFY(light >= 0);

    // Read since the last frame: the next picture is converted at once.
    display.presentPicture(picture.get());
    setLuma(picture, 50);
    QCOMPARE(uniformGrey(display), light);
    // Read again, so this one is converted at once too; the one after waits, as nobody read since.
    display.presentPicture(picture.get());
    setLuma(picture, 200);
    display.presentPicture(picture.get());
    setLuma(picture, 50);
    const int dark = uniformGrey(display);
    QVERIFY(dark >= 0 && dark < light);
    QCOMPARE(display.m_notices.load(), 4);
}

void TestSwplayLogic::displayPaintsAtPaintSize_data()
{
    QTest::addColumn<QSize>("stream");
    QTest::addColumn<QSize>("paint");
    QTest::newRow("window, smaller") << QSize(720, 1280) << QSize(405, 720);
    QTest::newRow("tile, slightly larger") << QSize(144, 218) << QSize(150, 266);
    QTest::newRow("tile, enlarged") << QSize(144, 218) << QSize(720, 1280);
}

void TestSwplayLogic::displayPaintsAtPaintSize()
{
    QFETCH(QSize, stream);
    QFETCH(QSize, paint);
    CountingDisplay display;
    QCOMPARE(display.setDstFormat(-1, 720, 1280, 0), 0);
    display.setPaintSize(paint.width(), paint.height());
    const Picture picture = greyPicture(stream.width(), stream.height(), 50);
    display.presentPicture(picture.get());

    display.lockPaintBuffer();
    QVERIFY(display.m_paintBuffer != nullptr);
    QCOMPARE(display.m_paintWidth, paint.width());
    QCOMPARE(display.m_paintHeight, paint.height());
    const int dark = display.m_paintBuffer[0];
    display.unlockFrameBuffer();

    // The painter reads every frame and gets it converted ahead; the full-size frame, asked for
    // once, is converted on request from the same picture and not ahead.
    display.presentPicture(picture.get());
    setLuma(picture, 200);
    const int light = uniformGrey(display);
    QVERIFY(light > dark + 100);
    display.lockFrameBuffer();
    QCOMPARE(display.m_frameWidth, 720);
    QCOMPARE(display.m_frameHeight, 1280);
    display.unlockFrameBuffer();
    display.lockPaintBuffer();
    QCOMPARE(int(display.m_paintBuffer[0]), dark);
    display.unlockFrameBuffer();

    // A new paint size converts the current picture again, at that size.
    display.setPaintSize(paint.height(), paint.width());
    display.lockPaintBuffer();
    QCOMPARE(display.m_paintWidth, paint.height());
    QCOMPARE(display.m_paintHeight, paint.width());
    QVERIFY(std::abs(int(display.m_paintBuffer[0]) - light) <= 4);
    display.unlockFrameBuffer();
}

void TestSwplayLogic::displayDropsPicturesItCannotShow()
{
    CountingDisplay display;
    const Picture picture = greyPicture(16, 24, 120);
    display.presentPicture(picture.get()); // no format yet: nothing to convert into, no notice
    QCOMPARE(display.m_notices.load(), 0);
    QCOMPARE(uniformGrey(display), -1);

    QCOMPARE(display.setDstFormat(-1, 32, 48, 0), 0);
    display.presentPicture(picture.get());
    QCOMPARE(display.setDstFormat(-1, 64, 96, 0), 0); // a new size drops the unread picture
    QCOMPARE(uniformGrey(display), -1);
    display.presentPicture(picture.get());
    const int grey = uniformGrey(display);
    QVERIFY(grey >= 0);
    display.lockFrameBuffer();
    QCOMPARE(display.m_frameWidth, 64);
    display.unlockFrameBuffer();

    // A picture the converter cannot take is dropped; the frame before it stays current.
    Picture broken = greyPicture(16, 24, 200);
    broken->width = 0;
    display.presentPicture(broken.get());
    QCOMPARE(uniformGrey(display), grey);
}

void TestSwplayLogic::displayReadersSeeCompleteFrames()
{
    // The decoder thread presents pictures of two sizes and three greys while this thread reads after
    // each notice, as a painting view does: every read must show one whole frame, never a mix or a
    // half-converted one.
    CountingDisplay display;
    QCOMPARE(display.setDstFormat(-1, 160, 240, 0), 0);
    const Picture dark = greyPicture(16, 24, 50);
    const Picture light = greyPicture(16, 24, 200);
    const Picture large = greyPicture(160, 240, 235);
    const Picture* pictures[3] = {&dark, &light, &large};
    std::atomic<bool> done{false};
    std::atomic<int> seen{0};
    std::thread decoder([&] {
        for (int i = 0; i < 1000; ++i) {
            while (seen < i - 1) { // keeps at most one frame ahead of the reader, so reads overlap writes
                std::this_thread::yield();
            }
            display.presentPicture(pictures[i % 3]->get());
        }
        done = true;
    });
    int bad = 0;
    while (!done) {
        const int notices = display.m_notices;
        if (notices == seen) {
            std::this_thread::yield();
            continue;
        }
        seen = notices;
        if (uniformGrey(display) == -2) {
            ++bad;
        }
    }
    decoder.join();
    QCOMPARE(bad, 0);
    QVERIFY(uniformGrey(display) >= 0);
}

QTEST_APPLESS_MAIN(TestSwplayLogic)
#include "tst_swplaylogic.moc"
