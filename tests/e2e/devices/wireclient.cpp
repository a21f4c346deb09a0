/*
 * Outgoing messages are encoded and written to the socket; incoming bytes are decoded as they
 * arrive and appended to m_messages. The waiting methods poll the socket state or that list, with
 * QTest::qWait running the event loop in between, since onReadyRead needs it to be called.
 * Messages are not removed here, so an index stays valid for later searches.
 */
#include "wireclient.h"

#include "swplay/wire/encoder.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTest>

WireClient::WireClient()
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &WireClient::onReadyRead);
}

bool WireClient::connectAndLogin(quint16 port, const swwire::Hello& hello)
{
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    if (!m_socket.waitForConnected(10000))
        return false;
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return send(hello);
}

bool WireClient::send(const swwire::Message& message)
{
    const std::vector<uint8_t> bytes = swwire::encode(message);
    // An empty encoding counts as failure and writes nothing; true means the bytes were queued,
    // not that they arrived.
    if (bytes.empty())
        return false;
    m_socket.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return true;
}

void WireClient::sendRaw(const QByteArray& bytes)
{
    m_socket.write(bytes);
}

bool WireClient::waitForDisconnect(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
        QTest::qWait(10);
    return m_socket.state() == QAbstractSocket::UnconnectedState;
}

std::optional<size_t> WireClient::roundTrip(int timeoutMs)
{
    // A fresh number per call keeps a late pong to an earlier, timed-out ping from matching, so
    // the search can start at index 0.
    const uint32_t sequence = ++m_pingSequence;
    send(swwire::Ping{sequence, 0});
    return waitForIndex(
        [sequence](const swwire::Message& m) {
            const auto* pong = std::get_if<swwire::Pong>(&m);
            return pong && pong->sequence == sequence;
        },
        0, timeoutMs);
}

std::optional<size_t> WireClient::waitForIndex(const std::function<bool(const swwire::Message&)>& match,
                                               size_t from, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The list is searched before the deadline is checked, so a time-out of 0 still finds a
        // message already received.
        for (size_t i = from; i < m_messages.size(); ++i) {
            if (match(m_messages[i]))
                return i;
        }
        if (deadline.hasExpired())
            return std::nullopt;
        QTest::qWait(5);
    }
}

void WireClient::onReadyRead()
{
    const QByteArray bytes = m_socket.readAll();
    m_decoder.feed(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), m_messages);
}
