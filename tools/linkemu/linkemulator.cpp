/*
 * Relays TCP connections between a loopback port and a target port while imitating a slow link
 * with limited rate, delay, jitter, stalls and cuts. Each direction is a pipeline: readInto() puts
 * socket bytes into a bounded queue, advance() moves them onto the line as the rate allows,
 * deliver() hands over what is due to the pair's output buffer, and flush() sends it. One thread
 * does all this in run(), which also obeys text commands. listen() has to succeed before run().
 * Since closePair() erases a pair, no reference to it may be used afterwards.
 */
#include "linkemulator.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {
constexpr size_t kReadBytes = 16 * 1024;
// The relay's own receive buffers stay small, so that a full queue pushes back on the sender at
// once instead of after the kernel's automatic buffer sizing took megabytes.
constexpr int kReceiveBuffer = 16 * 1024;

void setNonBlocking(int fd)
{
    // The existing flags are read first so that only O_NONBLOCK is added.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

void tune(int fd)
{
    const int one = 1;
    // With Nagle's algorithm off, the kernel does not hold back small writes, which would add a
    // delay that the configuration knows nothing of.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    setNonBlocking(fd);
}

void closeSocket(int fd, bool reset)
{
    if (fd < 0)
        return;
    if (reset) {
        // Lingering for zero seconds makes close() drop unsent data and send a reset instead of
        // the normal end of stream.
        const linger hard{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    ::close(fd);
}
} // namespace

// Stall gaps and jitter draw from the one generator, so the same seed gives the same sequence of
// random numbers.
LinkEmulator::LinkEmulator(const Config& config) : m_config(config), m_random(config.seed)
{
    m_down.config = config.down;
    m_up.config = config.up;
    const auto now = Clock::now();
    m_down.lastDue = m_up.lastDue = now;
    scheduleStall(now);
}

LinkEmulator::~LinkEmulator()
{
    // The ids are copied first because closePair() erases from the map, which would invalidate the
    // iterator of a loop over it.
    std::vector<int> ids;
    for (const auto& entry : m_pairs)
        ids.push_back(entry.first);
    for (int id : ids)
        closePair(id, false);
    if (m_listen >= 0)
        ::close(m_listen);
}

bool LinkEmulator::listen()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_config.listenPort);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 64) != 0) {
        std::fprintf(stderr, "linkemu: cannot listen on port %u: %s\n", unsigned(m_config.listenPort),
                     std::strerror(errno));
        return false;
    }
    // With a configured port of 0 the kernel picks a free one, so the real number has to be asked
    // for after binding.
    socklen_t length = sizeof address;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // acceptNew() calls accept() until it fails, which would block the whole loop on a blocking
    // socket.
    setNonBlocking(m_listen);
    return true;
}

void LinkEmulator::scheduleStall(Clock::time_point now)
{
    if (m_config.stallEveryMs <= 0 || m_config.stallMs <= 0) {
        m_nextStall = Clock::time_point::max();
        return;
    }
    // The gap varies by a quarter either way: 2000 ms gives 1500 to 2500 ms.
    std::uniform_int_distribution<int> spread(m_config.stallEveryMs * 3 / 4, m_config.stallEveryMs * 5 / 4);
    m_nextStall = now + std::chrono::milliseconds(spread(m_random));
}

void LinkEmulator::run(int commandFd)
{
    std::string commands;
    auto last = Clock::now();
    m_start = last;
    while (!m_quit) {
        std::vector<pollfd> fds;
        // The layout is fixed: the listener is entry 0, the command input entry 1, and the pair
        // order[i] has its client at 2 + 2 * i and its target at 3 + 2 * i. A target of -1 keeps
        // its place, as poll() ignores negative descriptors.
        fds.push_back({m_listen, POLLIN, 0});
        fds.push_back({commandFd, POLLIN, 0});
        const bool downRoom = m_down.queued < m_down.config.queueBytes;
        const bool upRoom = m_up.queued < m_up.config.queueBytes;
        std::vector<int> order;
        for (auto& entry : m_pairs) {
            Pair& pair = entry.second;
            short clientEvents = 0;
            short targetEvents = 0;
            if (pair.connected) {
                // With a full queue the socket is no longer read; its receive buffer fills up and
                // TCP slows the sender down, as a congested link would.
                if (upRoom && !pair.clientEof)
                    clientEvents |= POLLIN;
                if (downRoom && !pair.targetEof)
                    targetEvents |= POLLIN;
                // Writability is asked for only when bytes are waiting, since an idle socket is
                // nearly always writable and poll() would return at once every time.
                if (!pair.toClient.empty())
                    clientEvents |= POLLOUT;
                if (!pair.toTarget.empty())
                    targetEvents |= POLLOUT;
            } else if (pair.target >= 0) {
                targetEvents |= POLLOUT;
            }
            fds.push_back({pair.client, clientEvents, 0});
            fds.push_back({pair.target, targetEvents, 0});
            order.push_back(entry.first);
        }
        ::poll(fds.data(), nfds_t(fds.size()), 1);
        const auto now = Clock::now();
        // Credit is worked out from the time that really passed, because poll() may return well
        // before or after its 1 ms limit.
        const double ms = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;

        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[512];
            const ssize_t n = ::read(commandFd, buffer, sizeof buffer);
            // The end of the command input ends the relay too, so it does not outlive the program
            // that controls it through a pipe.
            if (n <= 0) {
                m_quit = true;
            } else {
                // One read may bring half a line or several; an unfinished line stays in
                // `commands` until its newline arrives.
                commands.append(buffer, size_t(n));
                for (size_t end = commands.find('\n'); end != std::string::npos; end = commands.find('\n')) {
                    command(commands.substr(0, end));
                    commands.erase(0, end + 1);
                }
            }
        }
        if (fds[0].revents & POLLIN)
            acceptNew();
        if (!silent(now))
            connectWaiting();
        for (size_t i = 0; i < order.size(); ++i) {
            auto found = m_pairs.find(order[i]);
            // A command or a failed connect may have closed the pair since poll() was called.
            if (found == m_pairs.end())
                continue;
            Pair& pair = found->second;
            const short clientEvents = fds[2 + 2 * i].revents;
            const short targetEvents = fds[3 + 2 * i].revents;
            if (pair.connected && (clientEvents & (POLLIN | POLLHUP | POLLERR)))
                readInto(m_up, order[i], pair.client, &pair.clientEof, false);
            // The count comes first on purpose: reading from the client may have closed the pair,
            // and `pair` would then refer to an erased entry.
            if (m_pairs.count(order[i]) && pair.connected && (targetEvents & (POLLIN | POLLHUP | POLLERR)))
                readInto(m_down, order[i], pair.target, &pair.targetEof, true);
        }
        if (m_bulk && m_down.queued < m_down.config.queueBytes) {
            Chunk bulk;
            // The imitated download fills whatever room is left, without storing bytes: with
            // 100000 allowed and 40000 queued, this chunk stands for 60000. In a bulk chunk
            // `offset` is the amount still to go.
            bulk.offset = size_t(m_down.config.queueBytes - m_down.queued);
            m_down.queued += int64_t(bulk.offset);
            m_down.queue.push_back(std::move(bulk));
        }
        // Several steps may have come due at once, and the last of them stays in force. The loop
        // stops at the first step not yet due, so the schedule has to be in ascending order of
        // time.
        while (m_nextStep < m_config.downSchedule.size() &&
               now - m_start >= std::chrono::milliseconds(m_config.downSchedule[m_nextStep].first)) {
            m_down.config.rateKbps = m_config.downSchedule[m_nextStep++].second;
        }
        if (now >= m_nextStall) {
            m_stallUntil = now + std::chrono::milliseconds(m_config.stallMs);
            // The next gap counts from the end of this stall, so stalls from the schedule do not
            // overlap.
            scheduleStall(m_stallUntil);
        }
        advance(m_down, now, ms, true);
        advance(m_up, now, ms, false);
        deliver(m_down, now, true);
        deliver(m_up, now, false);
        std::vector<int> finished;
        for (auto& entry : m_pairs) {
            // A silent link carries nothing, not even what already crossed it.
            if (!silent(now))
                flush(entry.second);
            const Pair& pair = entry.second;
            // One side's end of stream is enough to finish the pair, but only after its buffers
            // are empty and, as checked below, nothing of it is left in a queue or on a line.
            if ((pair.clientEof || pair.targetEof) && pair.toClient.empty() && pair.toTarget.empty())
                finished.push_back(entry.first);
        }
        for (int id : finished) {
            bool inFlight = false;
            for (const Direction* direction : {&m_down, &m_up}) {
                for (const auto* chunks : {&direction->queue, &direction->line})
                    inFlight = inFlight || std::any_of(chunks->begin(), chunks->end(),
                                                       [id](const Chunk& c) { return c.pair == id; });
            }
            if (!inFlight)
                closePair(id, false);
        }
    }
}

void LinkEmulator::acceptNew()
{
    for (;;) {
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            return;
        tune(client);
        Pair pair;
        pair.client = client;
        m_pairs.emplace(m_nextPair++, std::move(pair));
    }
}

// Connecting takes at least two rounds: the first creates the socket and starts the connect, a
// later one asks for the outcome. Clients are accepted meanwhile but not read.
void LinkEmulator::connectWaiting()
{
    std::vector<int> failed;
    for (auto& entry : m_pairs) {
        Pair& pair = entry.second;
        if (pair.connected)
            continue;
        if (pair.target < 0) {
            pair.target = ::socket(AF_INET, SOCK_STREAM, 0);
            // This has to come before connect(), which then returns at once with EINPROGRESS
            // instead of blocking the loop.
            tune(pair.target);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(m_config.targetPort);
            if (::connect(pair.target, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                errno != EINPROGRESS) {
                failed.push_back(entry.first);
            }
            continue;
        }
        int error = 0;
        socklen_t length = sizeof error;
        pollfd probe{pair.target, POLLOUT, 0};
        if (::poll(&probe, 1, 0) <= 0)
            continue;
        // A socket becomes writable after a failed connect as well, so only SO_ERROR tells success
        // from failure.
        getsockopt(pair.target, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0)
            failed.push_back(entry.first);
        else
            pair.connected = true;
    }
    for (int id : failed)
        closePair(id, true);
}

void LinkEmulator::readInto(Direction& direction, int pairId, int fd, bool* eof, bool toClient)
{
    // The room is worked out again here because pairs read earlier in the same round may have used
    // it up. With 64000 allowed and 60000 queued, at most 4000 bytes are read.
    int64_t room = direction.config.queueBytes - direction.queued;
    // During the imitated download the streams together may queue only their share, or they would
    // take all the room as it comes free.
    if (toClient && m_bulk)
        room = std::min<int64_t>(room, int64_t(direction.share));
    if (room <= 0)
        return;
    Chunk chunk;
    chunk.pair = pairId;
    chunk.bytes.resize(std::min<size_t>(kReadBytes, size_t(room)));
    const ssize_t n = ::read(fd, chunk.bytes.data(), chunk.bytes.size());
    if (n == 0) {
        *eof = true;
        return;
    }
    if (n < 0) {
        // These three mean that there is nothing to read just now; any other error resets both
        // sides. The caller's references to the pair are then invalid.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            closePair(pairId, true);
        return;
    }
    chunk.bytes.resize(size_t(n));
    direction.queued += n;
    // queued includes the imitated download and limits the room, while streamQueued counts real
    // bytes only.
    direction.streamQueued += n;
    if (toClient && m_bulk)
        direction.share -= double(n);
    direction.queue.push_back(std::move(chunk));
}

void LinkEmulator::advance(Direction& direction, Clock::time_point now, double ms, bool down)
{
    const int64_t rate = direction.config.rateKbps; // bits per ms
    // Dividing by 16 instead of 8 gives the streams half the link: at 8000 kbps the share grows by
    // 500 bytes per ms, up to the burst limit.
    if (down && m_bulk)
        direction.share =
            std::min<double>(double(kShareBurstBytes), direction.share + double(rate) / 16.0 * ms);
    if (silent(now) || stalled(now)) {
        // Credit is dropped so that the link does not make up for the pause with a burst
        // afterwards.
        direction.credit = 0;
        return;
    }
    // At 8000 kbps each millisecond earns 1000 bytes, and the credit is capped at 2500. A rate of
    // 0 means no limit: the credit then covers the whole queue.
    if (rate > 0) {
        // No saving up while idle beyond a packet and a millisecond's worth.
        direction.credit = std::min(direction.credit + double(rate) / 8.0 * ms, 1500.0 + double(rate) / 8.0);
    } else {
        direction.credit = double(direction.queued);
    }
    std::uniform_int_distribution<int> jitter(0, std::max(0, direction.config.jitterMs) * 1000);
    while (!direction.queue.empty() && direction.credit >= 1.0) {
        Chunk& front = direction.queue.front();
        const bool bulk = front.pair < 0;
        // `offset` counts what is left in a bulk chunk but what has already gone in a real one.
        const size_t left = bulk ? front.offset : front.bytes.size() - front.offset;
        const size_t take = std::min<size_t>(left, size_t(direction.credit));
        direction.credit -= double(take);
        direction.queued -= int64_t(take);
        if (bulk) {
            front.offset -= take;
            if (front.offset == 0)
                direction.queue.pop_front();
            // Bulk bytes use up credit and queue room but never reach the line, since nobody is
            // there to receive them.
            continue;
        }
        direction.streamQueued -= int64_t(take);
        // A chunk is split where the credit ends: with 4000 bytes and a credit of 2500, 2500 go
        // onto the line and the other 1500 wait at the front of the queue.
        Chunk sent;
        sent.pair = front.pair;
        sent.bytes.assign(front.bytes.begin() + long(front.offset),
                          front.bytes.begin() + long(front.offset + take));
        front.offset += take;
        if (front.offset == front.bytes.size())
            direction.queue.pop_front();
        const auto due = now + std::chrono::milliseconds(direction.config.delayMs) +
                         std::chrono::microseconds(direction.config.jitterMs > 0 ? jitter(m_random) : 0);
        // Jitter must not reorder a byte stream. If the previous piece is due at 130 ms and this
        // one at 120, it waits until 130; deliver() relies on this order when it stops at the
        // first piece not yet due.
        sent.dueAt = std::max(direction.lastDue, due);
        direction.lastDue = sent.dueAt;
        direction.line.push_back(std::move(sent));
    }
}

void LinkEmulator::deliver(Direction& direction, Clock::time_point now, bool down)
{
    if (silent(now))
        return;
    while (!direction.line.empty() && direction.line.front().dueAt <= now) {
        Chunk& chunk = direction.line.front();
        auto found = m_pairs.find(chunk.pair);
        if (found != m_pairs.end()) {
            std::vector<char>& out = down ? found->second.toClient : found->second.toTarget;
            out.insert(out.end(), chunk.bytes.begin(), chunk.bytes.end());
            // Counted when the bytes enter the output buffer, before flush() has sent them.
            direction.delivered += int64_t(chunk.bytes.size());
        }
        direction.line.pop_front();
    }
}

void LinkEmulator::flush(Pair& pair)
{
    for (int side = 0; side < 2; ++side) {
        std::vector<char>& out = side == 0 ? pair.toClient : pair.toTarget;
        const int fd = side == 0 ? pair.client : pair.target;
        if (out.empty() || fd < 0 || !pair.connected)
            continue;
        // MSG_NOSIGNAL keeps a closed peer from ending the process with SIGPIPE. A short send
        // leaves the rest in the buffer for the next round.
        const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        if (n > 0)
            out.erase(out.begin(), out.begin() + n);
    }
}

void LinkEmulator::closePair(int pairId, bool reset)
{
    auto found = m_pairs.find(pairId);
    // An unknown id does nothing, so the same pair may be closed twice.
    if (found == m_pairs.end())
        return;
    closeSocket(found->second.client, reset);
    closeSocket(found->second.target, reset);
    m_pairs.erase(found);
    for (Direction* direction : {&m_down, &m_up}) {
        for (auto it = direction->queue.begin(); it != direction->queue.end();) {
            if (it->pair != pairId) {
                ++it;
                continue;
            }
            const int64_t left = int64_t(it->bytes.size() - it->offset);
            // Only the unsent part still counts in the queue. If it were not taken off, the room
            // of the direction would stay smaller for good.
            direction->queued -= left;
            direction->streamQueued -= left;
            it = direction->queue.erase(it);
        }
        direction->line.erase(std::remove_if(direction->line.begin(), direction->line.end(),
                                             [pairId](const Chunk& c) { return c.pair == pairId; }),
                              direction->line.end());
    }
}

void LinkEmulator::command(const std::string& line)
{
    char word[32] = {};
    char what[32] = {};
    long long value = 0;
    // The width of 31 leaves one byte of each array for the terminating zero. `fields` tells how
    // many words were read, and a command with too few ends up as unknown.
    const int fields = std::sscanf(line.c_str(), "%31s %31s %lld", word, what, &value);
    const std::string verb = word;
    const std::string object = what;
    const auto now = Clock::now();
    if (verb == "quit") {
        m_quit = true;
    } else if (verb == "rate" && fields == 3 && (object == "down" || object == "up")) {
        (object == "down" ? m_down : m_up).config.rateKbps = std::max<long long>(0, value);
    } else if (verb == "bulk" && fields >= 2) {
        // When the download ends, what it had queued still has to leave, as a real one's would.
        m_bulk = object == "on";
        m_down.share = double(kShareBurstBytes);
    } else if (verb == "stall" && fields >= 2) {
        // The duration is the second word here, as in "stall 200", so it is parsed from the text
        // and not taken from `value`.
        m_stallUntil = now + std::chrono::milliseconds(std::atoll(what));
    } else if (verb == "cut" && object == "reset") {
        std::vector<int> ids;
        for (const auto& entry : m_pairs)
            ids.push_back(entry.first);
        for (int id : ids)
            closePair(id, true);
    } else if (verb == "cut" && object == "silent" && fields == 3) {
        // Connections stay open during the silence; pieces that fall due wait on the line and are
        // all delivered once it ends.
        m_silentUntil = now + std::chrono::milliseconds(value);
    } else if (verb == "stats") {
        std::printf("stats delivered-down %lld delivered-up %lld queued-down %lld queued-up %lld "
                    "stream-queued-down %lld connections %zu\n",
                    static_cast<long long>(m_down.delivered), static_cast<long long>(m_up.delivered),
                    static_cast<long long>(m_down.queued), static_cast<long long>(m_up.queued),
                    static_cast<long long>(m_down.streamQueued), m_pairs.size());
    } else {
        std::fprintf(stderr, "linkemu: unknown command: %s\n", line.c_str());
    }
    // Standard output to a pipe is buffered in blocks, so without this the reader would wait for
    // its stats line.
    std::fflush(stdout);
}
