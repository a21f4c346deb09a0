#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

// A user-space emulation of a network link between a client and a TCP service on loopback: it
// accepts connections on a local port, connects each to the target and relays the bytes through one
// shared link with two directions ("down": target to client, "up": client to target). Each direction
// has a bottleneck of a given rate with a drop-free FIFO queue of a given size in front of it (when
// the queue is full the relay stops reading the sender's socket, so TCP flow control pushes back on
// the sender, as a full router queue does through TCP's congestion control), then a propagation
// delay with jitter that keeps the order of the bytes (as TCP delivers them). On top: a schedule
// of rates, competing bulk traffic in the downlink's queue, stall episodes (nothing leaves the
// bottleneck for a while, as during TCP's recovery after a loss) and link cuts: a reset (every
// connection is closed with a RST) or a silent cut (nothing moves, new connections wait).
//
// Bulk traffic stands for a download sharing the link: it keeps the shared queue full, so its delay
// is the queue's; the stream may put bytes into the queue at up to half the link's rate (a fair
// share, with a burst of kShareBurstBytes), and the bulk fills whatever room is left.
//
// Accuracy, measured on the development machine (one greedy TCP sender, 5 s runs): the delivered
// rate is within 0.2 % of the cap at 8 and 50 Mbit/s; a round trip is the set one
// + 0.3..1.6 ms (the event loop's 1 ms granularity plus scheduling), jitter draws are uniform in
// [0, jitter]; cuts and stalls start within 1 ms of their command. Loopback only; IPv4.
//
// Single-threaded: run() polls every socket and the command input, at least once a millisecond.
class LinkEmulator
{
public:
    struct DirectionConfig
    {
        int64_t rateKbps = 0; // 0: no cap
        int64_t queueBytes = 256 * 1024;
        int delayMs = 0;  // one way
        int jitterMs = 0; // uniform 0..jitterMs added to the delay, order kept
    };
    struct Config
    {
        uint16_t listenPort = 0; // 0: any free port
        uint16_t targetPort = 0;
        DirectionConfig down;
        DirectionConfig up;
        int stallEveryMs = 0; // 0: no stalls; otherwise a stall starts every stallEveryMs (+-25 %)
        int stallMs = 0;
        uint32_t seed = 1;
        // The downlink's rate from a time on (ms after run() starts), in time order.
        std::vector<std::pair<int, int64_t>> downSchedule;
    };
    static constexpr int64_t kShareBurstBytes = 64 * 1024;

    explicit LinkEmulator(const Config& config);
    ~LinkEmulator();

    // Binds the listening socket on 127.0.0.1; false with a message on standard error.
    bool listen();
    uint16_t port() const { return m_port; }
    // Runs until "quit" or the end of the command input (file descriptor commandFd). Commands, one a
    // line: "rate down|up KBPS", "bulk on|off", "stall MS", "cut reset", "cut silent MS",
    // "stats" (prints one line: bytes delivered each way, the queues' bytes, connections), "quit".
    void run(int commandFd);

private:
    using Clock = std::chrono::steady_clock;
    struct Chunk
    {
        int pair = -1; // -1: bulk traffic
        std::vector<char> bytes;
        size_t offset = 0;
        Clock::time_point dueAt; // in the delay line: when it arrives
    };
    struct Direction
    {
        DirectionConfig config;
        std::deque<Chunk> queue; // the bottleneck's queue
        int64_t queued = 0;
        int64_t streamQueued = 0;
        std::deque<Chunk> line; // left the bottleneck, on its way
        double credit = 0;      // bytes the bottleneck may send now
        double share = 0;       // bytes the stream may put in the queue now (bulk on)
        Clock::time_point lastDue;
        int64_t delivered = 0;
    };
    struct Pair
    {
        int client = -1;
        int target = -1;
        bool connected = false; // the target's connect finished
        bool clientEof = false;
        bool targetEof = false;
        std::vector<char> toClient; // arrived, not yet written
        std::vector<char> toTarget;
    };

    void acceptNew();
    void connectWaiting();
    void readInto(Direction& direction, int pairId, int fd, bool* eof, bool toClient);
    void advance(Direction& direction, Clock::time_point now, double ms, bool down);
    void deliver(Direction& direction, Clock::time_point now, bool down);
    void flush(Pair& pair);
    void closePair(int pairId, bool reset);
    void command(const std::string& line);
    bool silent(Clock::time_point now) const { return now < m_silentUntil; }
    bool stalled(Clock::time_point now) const { return now < m_stallUntil; }
    void scheduleStall(Clock::time_point now);

    Config m_config;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::map<int, Pair> m_pairs;
    int m_nextPair = 0;
    Direction m_down;
    Direction m_up;
    bool m_bulk = false;
    bool m_quit = false;
    Clock::time_point m_silentUntil;
    Clock::time_point m_stallUntil;
    Clock::time_point m_nextStall;
    Clock::time_point m_start;
    size_t m_nextStep = 0;
    std::mt19937 m_random;
};
