/*
 * Talks to an in-process device hub over local TCP sockets and checks the protocol from the login
 * to the closing of a connection. Each test gets a new hub from init(), connects its own
 * WireClients, sends messages, and compares the replies with the hub's stats, events and current
 * screen. A client keeps its received messages in order, so the tests use positions in that list
 * to tell what came before or after a change. A round trip serves as a barrier: input sent before
 * it on the same connection has been handled when it returns. Video is decoded in order from the
 * first message, since later frames build on earlier ones.
 */
#include "../../unit/devices/h264testdecoder.h"
#include "devices/devicehub.h"
#include "devices/phonelayout.h"
#include "devices/phonerenderer.h"
#include "support/framecompare.h"
#include "swplay/wire/encoder.h"
#include "wireclient.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

// The device hub over real sockets, spoken to with the wire codec directly.
class TestDeviceHubWire : public QObject
{
    Q_OBJECT

private:
    static constexpr const char* kPad = "PAD-A";
    static constexpr const char* kSession = "session-a";

    DeviceHub* m_hub = nullptr;

    // The defaults give a login that the validator in init() accepts; tests change single fields
    // to get a refusal or other behaviour. castMode 3 asks for running video.
    static swwire::Hello hello(const char* pad = kPad, const char* session = kSession)
    {
        swwire::Hello h;
        h.userId = 42;
        h.sessionId = session;
        h.padCode = pad;
        h.castMode = 3;
        return h;
    }
    // Encoding changes colours slightly, so each channel may differ from the marker by up to 47 in
    // either direction.
    static bool isMarker(QRgb pixel)
    {
        const QColor marker = PhoneRenderer::touchMarkerColor();
        return qAbs(qRed(pixel) - marker.red()) < 48 && qAbs(qGreen(pixel) - marker.green()) < 48 &&
               qAbs(qBlue(pixel) - marker.blue()) < 48;
    }
    // The bytes are copied, so the result stays valid when the client's message list grows and
    // moves its elements.
    static QByteArray videoData(const swwire::Video& video)
    {
        return QByteArray(reinterpret_cast<const char*>(video.data.data()), int(video.data.size()));
    }
    // Decodes every video message from index from on; returns the last picture and where it was.
    static QImage decodeFrom(const WireClient& client, H264TestDecoder& decoder, size_t& from)
    {
        QImage last;
        // from is left at the end of the list, so the next call goes on with new messages only and
        // no frame is fed to the decoder twice. With nothing new the result is a null image, which
        // callers must check for.
        for (; from < client.messages().size(); ++from) {
            if (const auto* video = std::get_if<swwire::Video>(&client.messages()[from])) {
                const QImage image = decoder.decode(videoData(*video));
                // A message that yields no picture does not wipe out the one decoded before it.
                if (!image.isNull())
                    last = image;
            }
        }
        return last;
    }
    // Logs in and waits for the accept; fails the test otherwise.
    static bool login(WireClient& client, quint16 port, const swwire::Hello& h = hello())
    {
        // Only the outcome is returned, so callers have to wrap the call in QVERIFY. When the
        // connection fails, the accept is not waited for.
        return client.connectAndLogin(port, h) && client.waitFor<swwire::Accept>().has_value();
    }
    qint64 videoBytes() const
    {
        // The count is read as a double, as JSON stores it, so it may exceed the int range.
        return qint64(m_hub->stats(QLatin1String(kPad)).value(QStringLiteral("videoBytes")).toDouble());
    }

private slots:
    void init()
    {
        m_hub = new DeviceHub;
        // The system picks a free port, which the tests then read from port().
        QVERIFY(m_hub->listen(QHostAddress::LocalHost, 0));
        QVERIFY(m_hub->port() != 0);
        m_hub->addDevice(QLatin1String(kPad), QStringLiteral("Phone A"));
        m_hub->addDevice(QLatin1String(kPad), QStringLiteral("Phone A")); // idempotent
        m_hub->setSessionValidator(
            [](const QString& pad, const QString& session, const QString& user, QString* reason) {
                // The user id of the hello is a number but reaches the validator as text, so 42 is
                // compared as "42".
                if (pad == QLatin1String(kPad) && session == QLatin1String(kSession) &&
                    user == QLatin1String("42"))
                    return true;
                *reason = QStringLiteral("session expired");
                return false;
            });
    }
    void cleanup()
    {
        // The clients are local to each test function and are already destroyed here, so the hub
        // goes after them.
        delete m_hub;
        m_hub = nullptr;
    }

    // Each refused row changes one field of a good login, so a failing row points at one check.
    // Reason and text are both compared.
    void handshake_data()
    {
        QTest::addColumn<QByteArray>("pad");
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("refusal"); // 0: accepted
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << QByteArray(kPad) << QByteArray(kSession) << 1 << 0 << QString();
        QTest::newRow("wrong session")
            << QByteArray(kPad) << QByteArray("other") << 1 << int(swwire::RefuseReason::BadSession)
            << QStringLiteral("session expired");
        // The validator would turn down this pad code too, with "session expired". The expected
        // text therefore also shows that the device is looked up before the validator has its say.
        QTest::newRow("unknown pad code")
            << QByteArray("PAD-X") << QByteArray(kSession) << 1 << int(swwire::RefuseReason::UnknownDevice)
            << QStringLiteral("unknown device PAD-X");
        QTest::newRow("other protocol version")
            << QByteArray(kPad) << QByteArray(kSession) << 7 << int(swwire::RefuseReason::VersionMismatch)
            << QStringLiteral("protocol version 7 is not supported");
    }
    void handshake()
    {
        QFETCH(QByteArray, pad);
        QFETCH(QByteArray, session);
        QFETCH(int, version);
        QFETCH(int, refusal);
        QFETCH(QString, message);
        WireClient client;
        swwire::Hello h = hello(pad.constData(), session.constData());
        // The test column is an int, while the field in the hello has 16 bits.
        h.version = uint16_t(version);
        QVERIFY(client.connectAndLogin(m_hub->port(), h));
        if (refusal == 0) {
            const auto accept = client.waitFor<swwire::Accept>();
            QVERIFY(accept);
            QCOMPARE(int(accept->width), 720);
            QCOMPARE(int(accept->height), 1280);
            QCOMPARE(int(accept->rotation), 0);
            const auto info = client.waitFor<swwire::PlayInfo>();
            QVERIFY(info);
            QCOMPARE(int(info->level.width), 720);
            QCOMPARE(int(info->level.height), 1280);
            // Polled, since the hub's count is not tied to the moment the client reads its
            // messages.
            QTRY_COMPARE(m_hub->stats(QLatin1String(kPad)).value(QStringLiteral("connections")).toInt(), 1);
        } else {
            const auto refuse = client.waitFor<swwire::Refuse>();
            QVERIFY(refuse);
            QCOMPARE(int(refuse->reason), refusal);
            QCOMPARE(QString::fromStdString(refuse->message), message);
            QVERIFY(client.waitForDisconnect());
            // A timeout of 0 only searches what has already arrived. After the disconnect nothing
            // can follow, so this proves that a refused client got no video.
            QVERIFY(!client.waitFor<swwire::Video>(0, nullptr, 0));
        }
    }

    // The stream starts with a decodable key frame; a touch shows its marker in the next frames.
    void videoShowsTheTouch()
    {
        WireClient client;
        QVERIFY(login(client, m_hub->port()));
        size_t at = 0;
        const auto first = client.waitFor<swwire::Video>(0, &at);
        QVERIFY(first);
        QVERIFY(first->keyFrame);
        H264TestDecoder decoder;
        // Decoding starts at the first message and so includes the key frame; the later frames
        // cannot be decoded without it.
        size_t from = 0;
        QImage frame = decodeFrom(client, decoder, from);
        QCOMPARE(frame.size(), QSize(720, 1280));
        const QPoint point(360, 900);
        QVERIFY(!isMarker(frame.pixel(point)));

        client.send(swwire::Touch{0, {swwire::Pointer{point.x(), point.y(), 0}}});
        const auto markerShown = [&] {
            const QImage latest = decodeFrom(client, decoder, from);
            // Without a new picture the last one is kept, so pixel() is not called on a null
            // image.
            if (!latest.isNull())
                frame = latest;
            return isMarker(frame.pixel(point));
        };
        QTRY_VERIFY_WITH_TIMEOUT(markerShown(), 15000);
        // No errors means that the frames formed an unbroken sequence, not merely that the last
        // one looked right.
        QCOMPARE(decoder.errors(), 0);
        QVERIFY(isMarker(m_hub->currentScreen(QLatin1String(kPad)).pixel(point)));
    }

    // A burst of input is not rendered and encoded move by move: frames coalesce, and the newest
    // state is what arrives.
    void burstsOfInputDoNotQueueFrames()
    {
        WireClient client;
        QVERIFY(login(client, m_hub->port()));
        QVERIFY(client.waitFor<swwire::Video>());
        const auto frames = [this] {
            return qint64(m_hub->stats(QLatin1String(kPad)).value(QStringLiteral("framesSent")).toDouble());
        };
        const qint64 before = frames();
        const int moves = 200;
        // x runs from 100 to 100 + 199 * 2 = 498, all at y 1000. Only the last position is looked
        // for in the video.
        for (int i = 0; i < moves; ++i)
            client.send(swwire::Touch{2, {swwire::Pointer{100 + i * 2, 1000, 0}}});
        const QPoint last(100 + (moves - 1) * 2, 1000);
        H264TestDecoder decoder;
        size_t from = 0;
        QImage frame;
        const auto lastShown = [&] {
            const QImage latest = decodeFrom(client, decoder, from);
            if (!latest.isNull())
                frame = latest;
            // frame is null until the first picture is decoded, so that is tested before the pixel
            // is read.
            return !frame.isNull() && isMarker(frame.pixel(last));
        };
        QTRY_VERIFY_WITH_TIMEOUT(lastShown(), 15000);
        // Only frames may be merged: all 200 moves must still be recorded as input.
        QTRY_COMPARE(m_hub->receivedEvents(QLatin1String(kPad)).size(), moves);
        // With 200 moves, fewer than 100 frames may have been sent. On failure the real number is
        // printed.
        QVERIFY2(frames() - before < moves / 2, qPrintable(QString::number(frames() - before)));
    }

    void inputEventsArriveExactly()
    {
        WireClient client;
        QVERIFY(login(client, m_hub->port()));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::yellow);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "JPG"));

        // The second pointer has pressure 500, which must come through as the same whole number.
        client.send(swwire::Touch{0, {swwire::Pointer{10, 20, 0}, swwire::Pointer{700, 1270, 500}}});
        client.send(swwire::Touch{1, {swwire::Pointer{-1, -1, 0}}});
        client.send(swwire::Key{3, 172});
        client.send(swwire::Key{1, 30});
        // The UTF-8 bytes are spelled out, and the expected list has the same text as characters.
        // A hex escape takes in all hex digits that follow, and here the letter l ends the second
        // one.
        client.send(swwire::Text{"h\xc3\xa9llo \xe4\xbd\xa0\xe5\xa5\xbd"});
        client.send(swwire::Picture{std::vector<uint8_t>(jpeg.constBegin(), jpeg.constEnd())});
        // With parentheses this is a vector of 320 bytes of value 7; with braces it would be a
        // list of two elements.
        client.send(swwire::Audio{1, std::vector<uint8_t>(320, 7)});
        // The events are compared below without polling, which works because the answer comes only
        // after the inputs sent earlier on this connection.
        QVERIFY(client.roundTrip());

        const QByteArray expected =
            QStringLiteral(R"([{"type":"touch","action":0,"pointers":[{"x":10,"y":20,"pressure":0},)"
                           R"({"x":700,"y":1270,"pressure":500}]},)"
                           R"({"type":"touch","action":1,"pointers":[{"x":-1,"y":-1,"pressure":0}]},)"
                           R"({"type":"key","action":3,"code":172},)"
                           R"({"type":"key","action":1,"code":30},)"
                           R"({"type":"text","text":"héllo 你好"},)"
                           R"({"type":"picture","bytes":%1,"width":64,"height":48,"valid":true},)"
                           R"({"type":"audio","format":1,"bytes":320}])")
                .arg(jpeg.size())
                .toUtf8();
        QCOMPARE(QJsonDocument(m_hub->receivedEvents(QLatin1String(kPad))).toJson(QJsonDocument::Compact),
                 QJsonDocument::fromJson(expected).toJson(QJsonDocument::Compact));
        m_hub->clearEvents(QLatin1String(kPad));
        QVERIFY(m_hub->receivedEvents(QLatin1String(kPad)).isEmpty());
    }

    // Mode 0 sends no video bytes at all, whatever changes on the screen; resuming starts with a key
    // frame.
    void standbySendsNoVideo()
    {
        WireClient client;
        QVERIFY(login(client, m_hub->port()));
        QVERIFY(client.waitFor<swwire::Video>());
        client.send(swwire::ScreenCast{0});
        // Video may still be on its way when the mode changes. The returned position marks where
        // in the message list the quiet part starts.
        const auto quiet = client.roundTrip();
        QVERIFY(quiet);
        const qint64 bytesBefore = videoBytes();
        QCOMPARE(m_hub->stats(QLatin1String(kPad)).value(QStringLiteral("streaming")).toBool(), false);
        // x runs from 100 to 290 in steps of 10, so the last marker is at (290, 600), the point
        // checked after the resume.
        for (int i = 0; i < 20; ++i)
            client.send(swwire::Touch{0, {swwire::Pointer{100 + i * 10, 600, 0}}});
        // Even an explicit request for a key frame must not bring video in mode 0. It is no input
        // either, so the event count stays at 20.
        client.send(swwire::KeyFrameRequest{0});
        QVERIFY(client.roundTrip());
        QTRY_COMPARE(m_hub->receivedEvents(QLatin1String(kPad)).size(), 20);
        QVERIFY(!m_hub->currentScreen(QLatin1String(kPad)).isNull()); // the screen did change

        client.send(swwire::ScreenCast{3});
        size_t resumed = 0;
        // The search starts at the quiet mark, because the video from before the standby is still
        // in the list and would be found first.
        auto video = client.waitFor<swwire::Video>(*quiet, &resumed);
        QVERIFY(video);
        QVERIFY(video->keyFrame); // nothing was sent in between: the first one is the resume key frame
        H264TestDecoder decoder;
        // A new decoder has no earlier pictures to build on, so it can show this frame only if the
        // frame is complete in itself.
        const QImage resumedPicture = decoder.decode(videoData(*video));
        QVERIFY(isMarker(resumedPicture.pixel(290, 600))); // what changed meanwhile is in it
        // This is a lower bound: more frames may have been sent by now, so the total can exceed
        // the old count plus this one.
        QCOMPARE(bytesBefore + qint64(video->data.size()) <= videoBytes(), true);
        QVERIFY(videoBytes() >= bytesBefore);
        for (size_t i = *quiet; i < resumed; ++i)
            QVERIFY(!std::holds_alternative<swwire::Video>(client.messages()[i]));
    }

    void levelChangeGivesTheNewSize()
    {
        WireClient client;
        QVERIFY(login(client, m_hub->port()));
        QVERIFY(client.waitFor<swwire::Video>());
        // Width, height, bitrate and frame rate, in this order; the stats are compared with the
        // same four values at the end.
        const swwire::StreamLevel tile{144, 218, 256, 5};
        client.send(swwire::VideoLevel{tile});
        size_t at = 0;
        const auto levelRunning = [&] {
            // Looks at the next PlayInfo from at onwards without waiting. One with another level
            // is stepped over by ++at. A match leaves at on that message, so evaluating the
            // condition again finds it again, as the QTRY macro may do after a success.
            const auto info = client.waitFor<swwire::PlayInfo>(at, &at, 0);
            if (info && !(info->level == tile))
                ++at;
            return info && info->level == tile;
        };
        QTRY_VERIFY_WITH_TIMEOUT(levelRunning(), 15000);
        size_t videoAt = 0;
        // Searched from the matching PlayInfo on, so this is the first video of the new level. It
        // has to be a key frame, since frames of the old size are no basis for it.
        const auto video = client.waitFor<swwire::Video>(at, &videoAt);
        QVERIFY(video);
        QVERIFY(video->keyFrame);
        H264TestDecoder decoder;
        QCOMPARE(decoder.decode(videoData(*video)).size(), QSize(144, 218));
        const QJsonObject stats = m_hub->stats(QLatin1String(kPad));
        QCOMPARE(stats.value(QStringLiteral("width")).toInt(), 144);
        QCOMPARE(stats.value(QStringLiteral("height")).toInt(), 218);
        QCOMPARE(stats.value(QStringLiteral("fps")).toInt(), 5);
        QCOMPARE(stats.value(QStringLiteral("bitrate")).toInt(), 256);
    }

    // Mode 1 is the tile rate: at most 5 frames a second, whatever the level asks for.
    void tileModeCapsTheFrameRate()
    {
        WireClient client;
        QVERIFY(login(client, m_hub->port()));
        // The level in the hello is left alone, so the lower rate can only come from the mode.
        client.send(swwire::ScreenCast{1});
        size_t at = 0;
        const auto capped = [&] {
            const auto info = client.waitFor<swwire::PlayInfo>(at, &at, 0);
            // A PlayInfo from before the change may come first; it is stepped over so that the
            // next try looks further on.
            if (info && info->level.fps != 5)
                ++at;
            return info && info->level.fps == 5;
        };
        QTRY_VERIFY_WITH_TIMEOUT(capped(), 15000);
        QCOMPARE(m_hub->stats(QLatin1String(kPad)).value(QStringLiteral("fps")).toInt(), 5);
        // The width is still 720: the mode lowers the frame rate and leaves the picture size
        // alone.
        QCOMPARE(m_hub->stats(QLatin1String(kPad)).value(QStringLiteral("width")).toInt(), 720);
    }

    void unknownDevicesAndIdempotentAdds()
    {
        const QString unknown = QStringLiteral("PAD-NONE");
        QVERIFY(!m_hub->hasDevice(unknown));
        // For an unknown pad code the queries give empty results and the three commands after them
        // do nothing, so callers need not ask hasDevice() first.
        QVERIFY(m_hub->receivedEvents(unknown).isEmpty());
        QVERIFY(m_hub->stats(unknown).isEmpty());
        QVERIFY(m_hub->currentScreen(unknown).isNull());
        m_hub->rebootDevice(unknown);
        m_hub->endSessions(unknown);
        m_hub->clearEvents(unknown);

        WireClient client;
        QVERIFY(login(client, m_hub->port()));
        client.send(swwire::Key{3, 115});
        QVERIFY(client.roundTrip());
        // Adding the same pad code under another name must not replace the device. A new one would
        // have lost the recorded key and dropped the client.
        m_hub->addDevice(QLatin1String(kPad), QStringLiteral("Renamed"));
        QCOMPARE(m_hub->receivedEvents(QLatin1String(kPad)).size(), 1); // the running device is kept
        QVERIFY(client.isConnected());

        DeviceHub other;
        QVERIFY(!other.listen(QHostAddress::LocalHost, m_hub->port())); // port taken
        // After a failed listen() the port is 0, so it can be used to tell whether a hub is
        // listening.
        QCOMPARE(other.port(), quint16(0));
    }

    void rotationAndCameraRequestsReachTheClient()
    {
        WireClient client;
        QVERIFY(login(client, m_hub->port()));
        QVERIFY(m_hub->rotate(QLatin1String(kPad)));
        const auto rotation = client.waitFor<swwire::Rotation>();
        QVERIFY(rotation);
        QCOMPARE(int(rotation->rotation), 1);
        QVERIFY(m_hub->requestCamera(QLatin1String(kPad), true));
        const auto sensor = client.waitFor<swwire::SensorRequest>();
        QVERIFY(sensor);
        // The hub's camera request arrives as sensor type 199, state 1, with the size 640 x 480.
        QCOMPARE(sensor->sensorType, 199);
        QCOMPARE(sensor->state, 1);
        QCOMPARE(sensor->width, 640);
        QCOMPARE(sensor->height, 480);
        QVERIFY(!m_hub->rotate(QStringLiteral("nope")));
        QVERIFY(!m_hub->requestCamera(QStringLiteral("nope"), true));

        // A client that logs in later hears the orientation in the accept and the open camera request.
        WireClient late;
        // This client was not there when the screen was turned and the camera requested, so it can
        // know of both only from what the hub sends at login.
        QVERIFY(late.connectAndLogin(m_hub->port(), hello()));
        const auto accept = late.waitFor<swwire::Accept>();
        QVERIFY(accept);
        QCOMPARE(int(accept->rotation), 1);
        QVERIFY(late.waitFor<swwire::SensorRequest>());
    }

    // A copy on the phone reaches the clients whose hello asked for clipboard text, and only them;
    // every accept announces the clipboard.
    void clipboardGoesOnlyToClientsThatAskForIt()
    {
        swwire::Hello asking = hello();
        // This is the only difference between the two clients; the other one sends the plain
        // hello.
        asking.features = swwire::kFeatureClipboard;
        WireClient client;
        QVERIFY(client.connectAndLogin(m_hub->port(), asking));
        WireClient older;
        QVERIFY(login(older, m_hub->port()));
        const auto accept = client.waitFor<swwire::Accept>();
        QVERIFY(accept);
        QVERIFY(accept->features & swwire::kFeatureClipboard);

        // Taps the middle of a layout rectangle: the centre is converted to the portrait
        // coordinates that touches use, then action 0 is sent there, followed by action 1 with -1
        // for the position.
        auto tap = [&client](const QRect& ui) {
            const QPoint p = PhoneLayout::toPortrait(ui.center(), false);
            client.send(swwire::Touch{0, {swwire::Pointer{p.x(), p.y(), 500}}});
            client.send(swwire::Touch{1, {swwire::Pointer{-1, -1, 0}}});
        };
        // The order counts: the notes have to be open before the text is sent, and the text must
        // be in before the copy is tapped. All of it uses one connection, which keeps the order.
        tap(PhoneLayout::appIcon(false, 1)); // notes
        client.send(swwire::Text{"secret \xc3\xa9"});
        tap(PhoneLayout::notesCopy(false));
        const auto copied = client.waitFor<swwire::ClipboardText>();
        QVERIFY(copied);
        // The text is compared byte by byte, so the two-byte letter at the end must survive the
        // way to the phone and back.
        QCOMPARE(copied->utf8, std::string("secret \xc3\xa9"));

        // Sent to both in one pass, so the older client would have it before its pong.
        QVERIFY(older.roundTrip());
        // The wait is 0 because the round trip has already brought in whatever was sent before it.
        QVERIFY(!older.waitFor<swwire::ClipboardText>(0, nullptr, 0));
        QVERIFY(older.isConnected());
    }

    // A login during a restart is not refused: it waits and is accepted the moment the device is back.
    void rebootHoldsLoginsUntilTheDeviceIsBack()
    {
        m_hub->setRebootDuration(500);
        WireClient client;
        QVERIFY(login(client, m_hub->port()));
        QElapsedTimer sinceReboot;
        // Started before the reboot, so the measured time covers the whole restart and cannot come
        // out too short for the check against 500.
        sinceReboot.start();
        m_hub->rebootDevice(QLatin1String(kPad));
        const auto close = client.waitFor<swwire::Close>();
        QVERIFY(close);
        QCOMPARE(close->reason, swwire::kCloseGoingAway);
        QVERIFY(client.waitForDisconnect());

        WireClient early;
        QVERIFY(early.connectAndLogin(m_hub->port(), hello()));
        // Waits for a message of any kind and not for an accept, so that a refusal sent first
        // would be caught by the next check.
        QTRY_VERIFY_WITH_TIMEOUT(!early.messages().empty(), 15000);
        QVERIFY(std::holds_alternative<swwire::Accept>(early.messages().front()));
        QVERIFY(sinceReboot.elapsed() >= 500);
        QVERIFY(early.waitFor<swwire::Video>());
        // Just the new login counts; the connection closed by the restart must be gone from the
        // number.
        QCOMPARE(m_hub->stats(QLatin1String(kPad)).value(QStringLiteral("connections")).toInt(), 1);
    }

    // Once the screen stops changing, further frames refine the picture until it matches the rendered
    // screen; a touch marker that went away leaves nothing behind.
    void stillScreenConvergesToTheRenderedOne()
    {
        WireClient client;
        swwire::Hello thin = hello();
        thin.level = swwire::StreamLevel{720, 1280, 1000, 10}; // the first frame of a big change is coarse
        QVERIFY(login(client, m_hub->port(), thin));
        QVERIFY(client.waitFor<swwire::Video>());
        // The marker is set, moved and taken away. The two places it touched are checked at the
        // end for leftovers.
        client.send(swwire::Touch{0, {swwire::Pointer{200, 900, 0}}});
        client.send(swwire::Touch{2, {swwire::Pointer{400, 1000, 0}}});
        client.send(swwire::Touch{1, {swwire::Pointer{-1, -1, 0}}});
        // All three touches are handled before the screen turns, so no input can change the
        // picture that is compared later.
        QVERIFY(client.roundTrip());
        QVERIFY(m_hub->rotate(QLatin1String(kPad))); // the whole screen changes
        size_t from = 0;
        // from receives the position of the rotation message; the video behind it is what the
        // first comparison is about.
        QVERIFY(client.waitFor<swwire::Rotation>(0, &from));
        const QImage rendered = m_hub->currentScreen(QLatin1String(kPad));
        H264TestDecoder decoder;
        size_t decoded = 0;
        // The pictures are thrown away, but the decoder must see these frames because the later
        // ones build on them.
        decodeFrom(client, decoder, decoded);
        QImage picture;
        // -1 stands for not measured yet. The first picture after the rotation message sets it,
        // and later ones leave it alone.
        double firstError = -1;
        const auto converged = [&] {
            for (; decoded < client.messages().size(); ++decoded) {
                const auto* video = std::get_if<swwire::Video>(&client.messages()[decoded]);
                const QImage image = video ? decoder.decode(videoData(*video)) : QImage();
                if (image.isNull())
                    continue;
                // The newest picture is kept outside the lambda, so a call that finds no new
                // message can still compare it.
                picture = image;
                if (decoded > from && firstError < 0)
                    firstError = framecompare::meanDifference(picture, rendered);
            }
            return !picture.isNull() && framecompare::meanDifference(picture, rendered) < 2.0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(converged(), 30000);
        // A first picture already within 2.0 would meet the goal without any refinement, and the
        // test would prove nothing.
        QVERIFY2(firstError >= 2.0,
                 qPrintable(QString::number(firstError))); // refinement made the difference
        QCOMPARE(decoder.errors(), 0);
        QVERIFY(!isMarker(picture.pixel(400, 1000)));
        QVERIFY(!isMarker(picture.pixel(200, 900)));
    }

    void endSessionsDropsConnections()
    {
        WireClient client;
        QVERIFY(login(client, m_hub->port()));
        m_hub->endSessions(QLatin1String(kPad));
        QVERIFY(client.waitForDisconnect());
        // Polled, because the client can see the disconnect before the hub has updated its count.
        QTRY_COMPARE(m_hub->stats(QLatin1String(kPad)).value(QStringLiteral("connections")).toInt(), 0);
    }

    // Each row sends bytes that are not a proper login. The expected close reason is
    // kCloseProtocolError plus the number of the decode error, so one value tells which check
    // ended the connection.
    void badBytesEndOnlyThatConnection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("closeReason");
        QTest::newRow("bad magic") << QByteArray("GET / HTTP/1.1\r\n\r\n")
                                   << int(swwire::kCloseProtocolError + int(swwire::DecodeError::BadMagic));
        QTest::newRow("oversize length")
            << QByteArray::fromHex("5357200000ffffff")
            << int(swwire::kCloseProtocolError + int(swwire::DecodeError::OversizeLength));
        // The message itself is well formed, but in front of a hello it counts as a malformed
        // payload. QByteArray copies the bytes while the temporary vector still exists; the second
        // encode() only supplies the length.
        QTest::newRow("ping before the hello: no pong")
            << QByteArray(reinterpret_cast<const char*>(swwire::encode(swwire::Ping{1, 2}).data()),
                          int(swwire::encode(swwire::Ping{1, 2}).size()))
            << int(swwire::kCloseProtocolError + int(swwire::DecodeError::MalformedPayload));
        QTest::newRow("input before the hello")
            << QByteArray(reinterpret_cast<const char*>(swwire::encode(swwire::Key{3, 172}).data()),
                          int(swwire::encode(swwire::Key{3, 172}).size()))
            << int(swwire::kCloseProtocolError + int(swwire::DecodeError::MalformedPayload));
    }
    void badBytesEndOnlyThatConnection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, closeReason);
        // Logged in before the bad bytes arrive, so any harm to other connections would show on
        // this one.
        WireClient good;
        QVERIFY(login(good, m_hub->port()));
        // A bare socket is used because WireClient would open with a proper hello.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_hub->port());
        QVERIFY(socket.waitForConnected(10000));
        socket.write(bytes);
        QTRY_VERIFY_WITH_TIMEOUT(
            socket.state() == QAbstractSocket::UnconnectedState || socket.bytesAvailable() > 0, 15000);
        // Waits until the hub has closed the connection, so the reply is complete. Bytes already
        // received can still be read from a disconnected socket.
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, 15000);
        const QByteArray reply = socket.readAll();
        swwire::Decoder decoder;
        std::vector<swwire::Message> messages;
        decoder.feed(reinterpret_cast<const uint8_t*>(reply.constData()), size_t(reply.size()), messages);
        // Exactly one message: neither a pong nor an accept may come along with the close.
        QCOMPARE(messages.size(), size_t(1));
        QCOMPARE(int(std::get<swwire::Close>(messages.front()).reason), closeReason);
        QVERIFY(good.isConnected());
        // A connection can look open and yet be stuck, so an answer is asked for as well.
        QVERIFY(good.roundTrip());
    }
};

QTEST_MAIN(TestDeviceHubWire)
#include "tst_devicehub_wire.moc"
