#pragma once

#include "swplay/filetransfer.h"
#include "swplay/wire/message.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace swplay {

class Outbox;

// The one file a connection sends into the device's downloads at a time: a begin, the bytes in
// pieces, an end, then the device's answer. start() opens the file on the caller's thread; the
// network thread reads it, one piece at a time, only into an empty outbox, so input and video
// queued meanwhile wait behind one piece at most. While the user gives input (noteInput() within
// the last kInputQuietUs) pieces go at most one per kPieceGapWhileInputUs on average, which leaves
// the processor to the input's answer. Only one piece is held in memory.
// start(), cancel(), noteInput() and isOpen() may be called from any thread; the rest runs on the
// network thread. Callbacks run on the network thread with the pump's lock held.
class FilePump
{
public:
    static constexpr size_t kPieceBytes = 256 * 1024;
    static constexpr int64_t kInputQuietUs = 1000000;
    static constexpr int64_t kPieceGapWhileInputUs = 1000; // one piece a millisecond: about 250 MB/s

    FilePump() = default;
    FilePump(const FilePump&) = delete;
    FilePump& operator=(const FilePump&) = delete;

    // Opens the regular file at utf8Path and starts sending it under its own name.
    FileStart start(int transferId, const std::string& utf8Path, FileCallbacks callbacks);
    // Gives up the transfer under way with that id: the device is told to drop it. False when no
    // such transfer is under way. When this returns no callback of it runs or will start.
    bool cancel(int transferId);
    void noteInput();
    bool isOpen() const;

    // Logged in to a device that takes files (true) or not. Closing ends a transfer under way as
    // Lost and forgets the cancels not yet sent: the device drops an unfinished file with its
    // connection.
    void setOpen(bool open);
    // Puts the next file message into out when out is empty and one may go now. False when out
    // refused it. waitMs is lowered to when the next piece may go while the input throttle holds it
    // back, also when out is not empty (the link may write everything before it asks again).
    bool fill(Outbox& out, int& waitMs);
    // Whether fill() would put a message now.
    bool hasWork() const;
    void onAnswer(const swwire::FileAnswer& answer);

private:
    enum class Phase
    {
        Idle,
        Begin,   // the begin goes next
        Sending, // pieces go as the outbox empties
        Ending,  // the end went; waiting for the answer
    };

    bool hasWorkLocked(int64_t nowUs) const;
    // fill() with out empty.
    bool putLocked(Outbox& out, int64_t nowUs);
    bool throttled(int64_t nowUs) const;
    int64_t nextPieceUs(int64_t nowUs) const;
    void progressLocked();
    void endLocked(FileResult::End end, FileRefusal refusal = FileRefusal::None, std::string message = {});

    mutable std::mutex m_mutex;
    bool m_open = false;
    Phase m_phase = Phase::Idle;
    uint32_t m_id = 0;
    std::string m_name;
    uint64_t m_size = 0;
    uint64_t m_sent = 0;
    int m_percent = -1; // last reported
    std::ifstream m_file;
    FileCallbacks m_callbacks;
    std::vector<uint32_t> m_cancels; // cancelled transfers the device has not been told of
    int64_t m_throttleDueUs = 0;     // while throttled, when the next piece may go
    std::atomic<int64_t> m_lastInputUs{INT64_MIN / 2};
};

} // namespace swplay
