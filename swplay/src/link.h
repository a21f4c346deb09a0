#pragma once

#include "linkstats.h"
#include "outbox.h"
#include "swplay/swdatasourcelistener.h"
#include "swplay/wire/decoder.h"
#include "swplay/wire/message.h"
#include "transport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace swplay {

class LinkHandler;

// One TCP link to the device, from connect to close, served turn by turn on the network thread
// that serves its connection: the connect and the hello, the wait for its answer, pings
// (answering the device's and sending one a second), the idle, login and write-stall timers,
// reading and decoding what arrives, dispatching it to the handler and writing what waits in the
// outbox. Nothing in a turn blocks. Protocol errors end the link with the close sent to the
// device. Owns its transport. A Link is used once.
class Link
{
public:
    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr int kLoginTimeoutMs = 5000;
    // A link that receives nothing for this long (pings unanswered) is dropped.
    static constexpr int kIdleTimeoutMs = 5000;
    // A device that pings (one whose stream it rate-controls, every 50 ms) and is then silent this
    // long has lost its link: dropped, so that the window shows it and a new attempt starts.
    static constexpr int kQuietTimeoutMs = SWDataSourceListener::kQuietLinkMs;
    static constexpr int kPingIntervalMs = 1000;
    // Bytes a link holds for a device that does not read them (pings, pongs and touch moves are
    // replaced meanwhile, see Outbox); passing it ends the link with kReasonNotReading.
    static constexpr size_t kMaxOutboxBytes = 4u * 1024u * 1024u;
    // A link whose device has taken none of the waiting bytes for this long is dropped.
    static constexpr int kWriteStallMs = 5000;
    // A login that held this long counts as a working link (the connection's back-off restarts).
    static constexpr int kHeldLoginMs = 1000;

    // End reasons besides the close reasons of the wire protocol (including kCloseProtocolError +
    // a DecodeError value); reported as onConnectionStateChanged(StateReconnecting, reason).
    static constexpr int kReasonNetwork = -1;    // connect failed, timeout, or the device hung up
    static constexpr int kReasonNotReading = -2; // the device stopped taking what is sent
    static constexpr int kReasonRefused = 0x200; // + the device's refusal reason

    // handler must outlive the link.
    Link(int playerId, LinkHandler& handler);

    // Starts connecting to host:port; hello goes out once connected.
    void open(const std::string& host, int port, const swwire::Hello& hello, int64_t nowMs);
    // One turn: ready holds the Poller bits of transport() from the last wait. 0 to go on: then
    // wait on transport() (for writing too with wantWrite()) at most waitMs() before the next
    // turn. Otherwise the end reason; the link is closed then.
    int serve(int ready, int64_t nowMs);
    // Ends a link that is still going: the close (going away) is sent if the socket takes it now.
    void close();
    const Transport& transport() const { return m_transport; }
    bool wantWrite() const { return m_wantWrite; }
    int waitMs() const { return m_waitMs; }
    // After the end: the device accepted the login and it held for kHeldLoginMs.
    bool heldLogin() const { return m_heldLogin; }

private:
    enum class Phase
    {
        AwaitAccept,
        LoggedIn
    };

    // Once connected: the hello goes out and the timers start.
    void onConnected(int64_t now);
    // Timers and outgoing bytes; sets what to wait for. 0 to go on, otherwise the end reason.
    int turn(int64_t now);
    // Writes what the socket takes now of the closing bytes, closes it. Returns reason.
    int end(int reason);
    // Writes what the socket takes now; false on a socket error.
    bool writeOut(int64_t now);
    int readIn();
    int dispatch(swwire::Message& message);
    void put(const swwire::Message& message);

    const int m_playerId;
    LinkHandler& m_handler;
    Transport m_transport;
    Connector m_connector;
    bool m_connecting = false;
    std::string m_host;
    int m_port = 0;
    bool m_wantWrite = false;
    int m_waitMs = 0;

    swwire::Hello m_hello;
    swwire::Decoder m_decoder;
    Outbox m_out{kMaxOutboxBytes};
    bool m_overflow = false; // m_out refused bytes: the device is not reading
    Phase m_phase = Phase::AwaitAccept;
    int64_t m_openedMs = 0;
    int64_t m_acceptedMs = 0;
    int64_t m_lastReceiveMs = 0;
    bool m_devicePings = false; // the device pinged since the login
    int64_t m_lastWriteMs = 0;  // last time m_out was empty or the socket took bytes
    int64_t m_nextPingMs = 0;
    uint32_t m_pingSequence = 0;
    bool m_heldLogin = false;
    LinkStats m_stats{0};
    std::vector<swwire::Message> m_messages;
};

} // namespace swplay
