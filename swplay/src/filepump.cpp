#include "filepump.h"

#include "logger.h"
#include "outbox.h"
#include "swplay/wire/utf8.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace swplay {
namespace {

static_assert(int(FileStatus::Stored) == int(swwire::FileStatus::Stored) &&
              int(FileStatus::Refused) == int(swwire::FileStatus::Refused) &&
              int(FileStatus::Accepted) == int(swwire::FileStatus::Accepted));
static_assert(int(FileRefusal::BadName) == int(swwire::FileRefusal::BadName) &&
              int(FileRefusal::TooLarge) == int(swwire::FileRefusal::TooLarge) &&
              int(FileRefusal::Busy) == int(swwire::FileRefusal::Busy) &&
              int(FileRefusal::SizeMismatch) == int(swwire::FileRefusal::SizeMismatch) &&
              int(FileRefusal::WriteFailed) == int(swwire::FileRefusal::WriteFailed));

int64_t nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

FileStart FilePump::start(int transferId, const std::string& utf8Path, FileCallbacks callbacks)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::u8path(utf8Path);
    const std::string name = path.filename().u8string();
    if (name.empty() || name.size() > swwire::kMaxFileName ||
        !swwire::isValidUtf8(reinterpret_cast<const uint8_t*>(name.data()), name.size())) {
        return FileStart::BadName;
    }
    if (!std::filesystem::is_regular_file(path, error)) {
        return FileStart::Unreadable;
    }
    const uintmax_t size = std::filesystem::file_size(path, error);
    std::ifstream file(path, std::ios::binary);
    if (error || !file) {
        return FileStart::Unreadable;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open) {
        return FileStart::NotTaken;
    }
    if (m_phase != Phase::Idle) {
        return FileStart::Busy;
    }
    m_phase = Phase::Begin;
    m_id = uint32_t(transferId);
    m_name = name;
    m_size = size;
    m_sent = 0;
    m_percent = -1;
    m_file = std::move(file);
    m_callbacks = std::move(callbacks);
    SWLOG_INFO("file transfer %u starts: %llu bytes", m_id, static_cast<unsigned long long>(m_size));
    return FileStart::Started;
}

bool FilePump::cancel(int transferId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_phase == Phase::Idle || m_id != uint32_t(transferId)) {
        return false;
    }
    if (m_phase != Phase::Begin) {
        m_cancels.push_back(m_id);
    }
    SWLOG_INFO("file transfer %u cancelled after %llu bytes", m_id, static_cast<unsigned long long>(m_sent));
    m_callbacks = FileCallbacks{};
    m_file.close();
    m_phase = Phase::Idle;
    return true;
}

void FilePump::noteInput()
{
    m_lastInputUs = nowUs();
}

bool FilePump::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

void FilePump::setOpen(bool open)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = open;
    if (!open) {
        m_cancels.clear();
        if (m_phase != Phase::Idle) {
            endLocked(FileResult::End::Lost);
        }
    }
}

bool FilePump::throttled(int64_t now) const
{
    return now - m_lastInputUs < kInputQuietUs;
}

int64_t FilePump::nextPieceUs(int64_t now) const
{
    return throttled(now) ? m_throttleDueUs : now;
}

bool FilePump::hasWorkLocked(int64_t now) const
{
    if (!m_cancels.empty() || m_phase == Phase::Begin) {
        return true;
    }
    return m_phase == Phase::Sending && (m_sent == m_size || now >= nextPieceUs(now));
}

bool FilePump::hasWork() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return hasWorkLocked(nowUs());
}

bool FilePump::fill(Outbox& out, int& waitMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = nowUs();
    const bool taken = out.empty() ? putLocked(out, now) : true;
    // After a piece the link may write it whole and wait: it must wake when the next one may go.
    const int64_t due = nextPieceUs(now);
    if (m_phase == Phase::Sending && m_sent < m_size && now < due) {
        waitMs = std::min(waitMs, int((due - now + 999) / 1000));
    }
    return taken;
}

bool FilePump::putLocked(Outbox& out, int64_t now)
{
    if (!m_cancels.empty()) {
        const uint32_t id = m_cancels.front();
        m_cancels.erase(m_cancels.begin());
        return out.put(swwire::FileCancel{id});
    }
    if (m_phase == Phase::Begin) {
        m_phase = Phase::Sending;
        return out.put(swwire::FileBegin{m_id, m_size, m_name});
    }
    if (m_phase != Phase::Sending) {
        return true;
    }
    if (m_sent == m_size) {
        progressLocked();
        m_phase = Phase::Ending;
        m_file.close();
        return out.put(swwire::FileEnd{m_id});
    }
    if (now < nextPieceUs(now)) {
        return true;
    }
    swwire::FilePiece piece{m_id,
                            std::vector<uint8_t>(size_t(std::min<uint64_t>(kPieceBytes, m_size - m_sent)))};
    m_file.read(reinterpret_cast<char*>(piece.data.data()), std::streamsize(piece.data.size()));
    if (size_t(m_file.gcount()) != piece.data.size()) {
        SWLOG_WARN("file transfer %u: the file could not be read to its end", m_id);
        const uint32_t id = m_id;
        endLocked(FileResult::End::Unreadable);
        return out.put(swwire::FileCancel{id});
    }
    m_sent += piece.data.size();
    // At most one piece per gap on average; a turn that came late may catch up by one piece.
    m_throttleDueUs =
        throttled(now) ? std::max(m_throttleDueUs, now - kPieceGapWhileInputUs) + kPieceGapWhileInputUs : now;
    progressLocked();
    return out.put(piece);
}

void FilePump::onAnswer(const swwire::FileAnswer& answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_phase == Phase::Idle || answer.transferId != m_id) {
        return;
    }
    if (answer.status == uint8_t(swwire::FileStatus::Stored) && m_phase == Phase::Ending) {
        endLocked(FileResult::End::Stored, FileRefusal::None, answer.message);
    } else if (answer.status == uint8_t(swwire::FileStatus::Refused)) {
        endLocked(FileResult::End::Refused, FileRefusal(answer.reason), answer.message);
    }
}

void FilePump::progressLocked()
{
    const int percent = m_size > 0 ? int(m_sent * 100 / m_size) : 100;
    if (percent != m_percent && m_callbacks.progress) {
        m_percent = percent;
        m_callbacks.progress(static_cast<long long>(m_sent), static_cast<long long>(m_size));
    }
}

void FilePump::endLocked(FileResult::End end, FileRefusal refusal, std::string message)
{
    FileCallbacks callbacks = std::move(m_callbacks);
    m_callbacks = FileCallbacks{};
    m_file.close();
    m_phase = Phase::Idle;
    SWLOG_INFO("file transfer %u ends (%d) after %llu bytes", m_id, int(end),
               static_cast<unsigned long long>(m_sent));
    if (callbacks.done) {
        callbacks.done(FileResult{end, refusal, std::move(message)});
    }
}

} // namespace swplay
