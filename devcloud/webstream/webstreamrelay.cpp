#include "webstream/webstreamrelay.h"

#include "webstream/framepump.h"
#include "webstream/h264pump.h"
#include "webstream/pagemessage.h"
#include "webstream/webstreamlog.h"

#include "swplay/swdatasource.h"
#include "swplay/swdatasourcelistener.h"
#include "swplay/swplayer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QThread>
#include <QWebSocket>

#include <vector>

// Forwards the data source's connection notices to the relay on its thread. Called on the
// library's network thread.
class RelayListener : public SWDataSourceListener
{
public:
    explicit RelayListener(WebStreamRelay* relay) : m_relay(relay) {}

    void onConnectionStateChanged(int state, int reason) override
    {
        WebStreamRelay* relay = m_relay;
        // The relay is the context object, so Qt discards notices still queued when it is
        // destroyed.
        QMetaObject::invokeMethod(
            relay, [relay, state, reason] { relay->onConnectionState(state, reason); }, Qt::QueuedConnection);
    }
    // Overridden empty because the default would log this report about once a second.
    void onPlayInfo(const char*) override {}

private:
    WebStreamRelay* m_relay; // outlives the listener's callbacks: it stops the source first
};

WebStreamRelay::WebStreamRelay(QWebSocket* socket, const QHostAddress& deviceHost, quint16 devicePort,
                               QThread* encoderThread)
    : m_socket(socket), m_deviceHost(deviceHost), m_devicePort(devicePort), m_encoderThread(encoderThread)
{
    // The socket arrives as a child of the WebSocket server; without this both the parent and
    // m_socket would delete it.
    m_socket->setParent(nullptr);
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &WebStreamRelay::onText);
    connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this,
            [this] { fail(QStringLiteral("unexpected binary message")); });
    connect(m_socket.get(), &QWebSocket::disconnected, this, [this] { emit sigFinished(this); });
    m_loginTimer.setSingleShot(true);
    connect(&m_loginTimer, &QTimer::timeout, this, [this] { fail(QStringLiteral("no login")); });
    // Runs until login() accepts a login, so a page that connects and stays silent is closed after
    // 10 seconds.
    m_loginTimer.start(kLoginTimeoutMs);
}

WebStreamRelay::~WebStreamRelay()
{
    // Destroying or closing the socket below must not emit sigFinished from a relay that is
    // already being destroyed.
    m_socket->disconnect(this);
    if (m_source) {
        // Once this returns, the network thread makes no more calls into m_h264, which can then be
        // destroyed.
        m_source->setAccessUnitObserver(nullptr);
    }
    if (m_player) {
        m_player->detachDataSource();
        m_player->stop();
    }
    if (m_source) {
        // No listener callback runs after stop(), so m_listener and its plain relay pointer can go
        // afterwards.
        m_source->stop();
    }
    m_player.reset();
    m_source.reset();
    if (m_pump) {
        // Deleted on the encoder thread after any encoding still queued there.
        FramePump* pump = m_pump.get();
        // The slots for pictures and rotations use this relay and m_pump, so they are cut before
        // m_pump is emptied.
        QObject::disconnect(pump, nullptr, this, nullptr);
        std::shared_ptr<FramePump> keep = std::move(m_pump);
        QMetaObject::invokeMethod(
            pump, [keep] {}, Qt::QueuedConnection);
    }
}

void WebStreamRelay::onText(const QString& text)
{
    if (m_closed) {
        return;
    }
    const PageMessage message = PageMessage::parse(text.toUtf8());
    if (!m_source) {
        if (message.type != PageMessage::Type::Login) {
            fail(QStringLiteral("login expected"));
        } else if (!message.error.isEmpty()) {
            fail(message.error);
        } else {
            login(message);
        }
        return;
    }
    if (message.type == PageMessage::Type::Ack) {
        if (m_pump) {
            m_pump->acknowledge();
        }
        return;
    }
    if (message.type == PageMessage::Type::KeyFrame) {
        if (m_h264) {
            restartTrack();
        }
        return;
    }
    if (m_ready && !m_closed) {
        onInput(message);
    }
}

void WebStreamRelay::login(const PageMessage& message)
{
    m_loginTimer.stop();
    m_userId = message.userId;
    m_padCode = message.padCode;

    m_listener = std::make_unique<RelayListener>(this);
    const bool h264 = message.h264;
    if (h264) {
        m_source = std::make_shared<SWDataSource>(0, m_listener.get());
        startH264();
    } else {
        m_player = std::make_shared<SWPlayer>();
        m_source = std::make_shared<SWDataSource>(m_player->getId(), m_listener.get());
    }
    const QByteArray host = m_deviceHost.toString().toUtf8();
    const QByteArray session = message.sessionId.toUtf8();
    const QByteArray pad = message.padCode.toUtf8();
    m_source->setLoginParams(host.constData(), m_devicePort, message.userId, session.constData(),
                             pad.constData(), 0);
    m_source->setPlayParams("", -1, 0, 0, 0, 0, 0, 0, -1, -1, 3, 1, 0);
    m_source->setBusinessType(1);
    m_source->screenCast(3);
    m_source->setVideoLevel(2, 0, 720, 1280, 0, 4096, 25);
    if (h264) {
        m_source->setAccessUnitObserver(m_h264.get());
        m_source->startStreaming();
    } else {
        startJpeg();
    }
    qCInfo(lcWebStream).noquote() << "page streams" << message.padCode << (h264 ? "as H.264" : "as JPEG");
}

void WebStreamRelay::startJpeg()
{
    m_pump = std::make_shared<FramePump>();
    m_pump->moveToThread(m_encoderThread);
    // The same 720 x 1280 that login() asks the device for.
    m_pump->setDstFormat(-1, 720, 1280, 0);
    connect(m_pump.get(), &FramePump::sigPicture, this, [this](const QByteArray& jpeg) {
        // A picture that was not sent will never be acked by the page, so the relay acks it
        // itself; otherwise the pump would wait forever for permission to send the next one.
        if (m_socket->sendBinaryMessage(jpeg) <= 0) {
            m_pump->acknowledge();
        }
    });
    connect(m_pump.get(), &FramePump::sigRotation, this, &WebStreamRelay::sendRotation);
    m_player->setDataSource(m_source);
    m_player->setDisplay(m_pump.get());
    m_player->start();
}

void WebStreamRelay::startH264()
{
    m_h264 = std::make_unique<H264Pump>();
    connect(m_h264.get(), &H264Pump::sigStream, this, [this](const QString& codec, int width, int height) {
        sendControl(QJsonObject{{QStringLiteral("type"), QStringLiteral("stream")},
                                {QStringLiteral("video"), QStringLiteral("h264")},
                                {QStringLiteral("codec"), codec},
                                {QStringLiteral("width"), width},
                                {QStringLiteral("height"), height}});
    });
    connect(m_h264.get(), &H264Pump::sigSegment, this, [this](const QByteArray& segment) {
        // A page that cannot keep up gets a new track at the next key frame instead of a queue.
        if (m_socket->bytesToWrite() > kMaxBacklogBytes) {
            qCInfo(lcWebStream) << "page fell behind: the stream starts again at a key frame";
            restartTrack();
            return;
        }
        m_socket->sendBinaryMessage(segment);
    });
    connect(m_h264.get(), &H264Pump::sigRotation, this, &WebStreamRelay::sendRotation);
    connect(m_h264.get(), &H264Pump::sigKeyFrameWanted, this,
            [this] { m_source->requestKeyFrame(kKeyFrameReasonResume); });
}

void WebStreamRelay::restartTrack()
{
    // The pump is reset before the request goes out, so the key frame that answers it finds the
    // pump ready for a new track. Callers make sure m_h264 is set.
    m_h264->restart();
    m_source->requestKeyFrame(kKeyFrameReasonResume);
}

void WebStreamRelay::sendRotation(int rotation)
{
    sendControl(QJsonObject{{QStringLiteral("type"), QStringLiteral("rotation")},
                            {QStringLiteral("rotation"), rotation}});
}

void WebStreamRelay::onConnectionState(int state, int reason)
{
    if (m_closed) {
        return;
    }
    if (state == SWDataSourceListener::StateConnected && !m_ready) {
        m_ready = true;
        emit sigAccepted(this);
        if (!m_closed)
            sendControl(QJsonObject{{QStringLiteral("type"), QStringLiteral("ready")}});
    } else if (state == SWDataSourceListener::StateReconnecting && reason >= 0x200) {
        fail(QStringLiteral("the device refused the session"));
    }
}

void WebStreamRelay::onInput(const PageMessage& message)
{
    if (!message.error.isEmpty() || message.type == PageMessage::Type::Login) {
        qCWarning(lcWebStream).noquote()
            << (message.error.isEmpty() ? QStringLiteral("unknown message") : message.error) << "dropped";
        return;
    }
    switch (message.type) {
    case PageMessage::Type::Touch: {
        const std::vector<float> pressures(message.xs.size(), 0.0f);
        m_source->sendTouchEvent(message.action, int(message.xs.size()), message.xs.data(), message.ys.data(),
                                 pressures.data());
        break;
    }
    case PageMessage::Type::Key:
        m_source->sendKeyEvent(message.action, message.code);
        break;
    case PageMessage::Type::Text:
        m_source->sendInputString(message.text.constData(), message.text.size() + 1);
        break;
    default:
        break;
    }
}

void WebStreamRelay::sendControl(const QJsonObject& message)
{
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void WebStreamRelay::fail(const QString& reason)
{
    if (m_closed)
        return;
    m_closed = true;
    qCInfo(lcWebStream).noquote() << "web stream closed:" << reason;
    sendControl(
        QJsonObject{{QStringLiteral("type"), QStringLiteral("error")}, {QStringLiteral("reason"), reason}});
    m_socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason.left(100));
}
