#include "swplay/swdatasource.h"

#include "connection.h"
#include "logger.h"
#include "swplay/wire/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Copies text into out only if it is non-null, at most kMaxShortText bytes long and valid UTF-8;
// otherwise out is left as it was. An empty string passes, so a caller that needs content must
// check for it.
bool shortText(const char* text, std::string& out)
{
    if (text == nullptr) {
        return false;
    }
    // Looking one byte past the limit tells a text of exactly the maximum length from a longer
    // one, without scanning an overlong string to its end.
    const size_t n = ::strnlen(text, swwire::kMaxShortText + 1);
    if (n > swwire::kMaxShortText || !swwire::isValidUtf8(reinterpret_cast<const uint8_t*>(text), n)) {
        return false;
    }
    out.assign(text, n);
    return true;
}

// The sign is tested before the cast, since a negative length would turn into a huge unsigned
// value. The limit is exclusive: a length of exactly kMaxPayloadSize is refused.
bool validBytes(const char* data, int length)
{
    return data != nullptr && length > 0 && static_cast<uint32_t>(length) < swwire::kMaxPayloadSize;
}

} // namespace

SWDataSource::SWDataSource(int playerId, SWDataSourceListener* listener)
    : m_playerId(playerId), m_connection(std::make_unique<swplay::Connection>(playerId, listener))
{
}

SWDataSource::~SWDataSource()
{
    stop();
}

int SWDataSource::setLoginParams(const char* host, int port, int userId, const char* sessionId,
                                 const char* padCode, int loginFlags)
{
    // Filled locally and passed on only when every field is valid, so a rejected call leaves the
    // Connection's earlier login values in place. Session id and pad code may be empty, the host
    // may not.
    swplay::LoginValues v;
    if (!shortText(host, v.host) || !shortText(sessionId, v.sessionId) || !shortText(padCode, v.padCode) ||
        port < 1 || port > 65535 || v.host.empty()) {
        SWLOG_WARN("player %d: invalid login values", m_playerId);
        return -1;
    }
    v.port = port;
    v.userId = userId;
    v.loginFlags = loginFlags;
    m_connection->setLogin(v);
    return 0;
}

int SWDataSource::setPlayParams(const char* playText, int v0, int v1, int v2, int v3, int v4, int v5, int v6,
                                int v7, int v8, int v9, int v10, int v11)
{
    std::string text;
    if (!shortText(playText, text)) {
        return -1;
    }
    // The order of the array is the order of the parameters, v0 first, and has to stay so.
    const int32_t values[12] = {v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11};
    m_connection->setPlay(text, values);
    return 0;
}

int SWDataSource::setBusinessType(int businessType)
{
    m_connection->setBusinessType(businessType);
    return 0;
}

int SWDataSource::setVideoLevels(const VideoLevel* levels, int count)
{
    if (levels == nullptr || count <= 0) {
        return -1;
    }
    // Copies the table, so the caller may free its array after the call.
    m_connection->setLevels(std::vector<VideoLevel>(levels, levels + count));
    return 0;
}

// Picks a row by number; whether that row exists is decided by the Connection, and its refusal
// becomes -1.
int SWDataSource::setVideoLevel(int row)
{
    return m_connection->selectRow(row) ? 0 : -1;
}

// Asks for explicit dimensions instead of a table row. The encoder and both reserved values are
// accepted but have no effect.
int SWDataSource::setVideoLevel(int encoder, int reserved1, int width, int height, int reserved2,
                                int bitrateKbps, int fps)
{
    (void)encoder;
    (void)reserved1;
    (void)reserved2;
    // These bounds also keep the casts below lossless: 4096 and 240 fit in 16 bits, and a positive
    // bitrate fits in 32.
    if (width <= 0 || height <= 0 || fps <= 0 || bitrateKbps <= 0 || width > 4096 || height > 4096 ||
        fps > 240) {
        return -1;
    }
    swwire::StreamLevel level;
    level.width = static_cast<uint16_t>(width);
    level.height = static_cast<uint16_t>(height);
    level.bitrateKbps = static_cast<uint32_t>(bitrateKbps);
    level.fps = static_cast<uint16_t>(fps);
    m_connection->selectFixed(level);
    return 0;
}

int SWDataSource::getVideoLevelResult(VideoLevel* level) const
{
    if (level == nullptr) {
        return -1;
    }
    m_connection->streamSize(level->width, level->height);
    return 0;
}

int SWDataSource::getScreenSize(int* width, int* height) const
{
    if (width == nullptr || height == nullptr) {
        return -1;
    }
    m_connection->screenSize(*width, *height);
    return 0;
}

// Modes 0 to 3 are accepted, which also makes the cast to one byte exact.
int SWDataSource::screenCast(int mode)
{
    if (mode < 0 || mode > 3) {
        return -1;
    }
    m_connection->setCastMode(static_cast<uint8_t>(mode));
    return 0;
}

int SWDataSource::stop()
{
    m_connection->stop();
    return 0;
}

int SWDataSource::sendTouchEvent(int action, int count, const int* x, const int* y, const float* pressure)
{
    if (action < 0 || action > 2 || count <= 0 || x == nullptr || y == nullptr) {
        return -1;
    }
    swwire::Touch touch;
    touch.action = static_cast<uint8_t>(action);
    // Pointers beyond kMaxPointers are dropped without an error, and the call can still return 0.
    const size_t n = std::min(static_cast<size_t>(count), swwire::kMaxPointers);
    touch.pointers.resize(n);
    for (size_t i = 0; i < n; ++i) {
        touch.pointers[i].x = x[i];
        touch.pointers[i].y = y[i];
        // A missing, NaN or infinite pressure becomes 0. NaN has to be caught here because
        // std::clamp would let it through to lround, whose result is then unspecified.
        const float p = pressure != nullptr && std::isfinite(pressure[i]) ? pressure[i] : 0.0f;
        // Pressure travels in thousandths: 0.5 becomes 500, and 1.7 is clamped to 1 and becomes
        // 1000.
        touch.pointers[i].pressure = static_cast<uint16_t>(std::lround(std::clamp(p, 0.0f, 1.0f) * 1000.0f));
    }
    return m_connection->send(touch) ? 0 : -1;
}

int SWDataSource::sendKeyEvent(int action, int keyCode)
{
    // Unlike touch actions, which start at 0, key actions run from 1 to 3.
    if (action < 1 || action > 3 || keyCode < 0 || keyCode > 0xFFFF) {
        return -1;
    }
    return m_connection->send(swwire::Key{static_cast<uint8_t>(action), static_cast<uint16_t>(keyCode)}) ? 0
                                                                                                         : -1;
}

int SWDataSource::sendInputString(const char* text, int length)
{
    if (text == nullptr || length <= 0) {
        return -1;
    }
    size_t n = static_cast<size_t>(length);
    // Lets callers count the terminator in length: "ab" with length 3 is sent as two bytes. Zero
    // bytes inside the text stay, and a text of nothing but zeros is refused below.
    while (n > 0 && text[n - 1] == '\0') {
        --n;
    }
    if (n == 0) {
        return -1;
    }
    return m_connection->send(swwire::Text{std::string(text, n)}) ? 0 : -1;
}

int SWDataSource::sendPicture(const char* data, int length)
{
    if (!validBytes(data, length)) {
        return -1;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    return m_connection->send(swwire::Picture{std::vector<uint8_t>(bytes, bytes + length)}) ? 0 : -1;
}

int SWDataSource::sendAudio(int format, const char* data, int length)
{
    // The format is sent as a single byte, so values above 255 are refused rather than cut off.
    if (!validBytes(data, length) || format < 0 || format > 255) {
        return -1;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    return m_connection->send(
               swwire::Audio{static_cast<uint8_t>(format), std::vector<uint8_t>(bytes, bytes + length)})
               ? 0
               : -1;
}

int SWDataSource::setSound(bool on)
{
    m_connection->setSound(on);
    return 0;
}

void SWDataSource::setAccessUnitObserver(swplay::AccessUnitObserver* observer)
{
    m_connection->setObserver(observer);
}

swplay::FileStart SWDataSource::sendFile(int transferId, const char* path, swplay::FileCallbacks callbacks)
{
    if (path == nullptr || *path == '\0') {
        return swplay::FileStart::Unreadable;
    }
    return m_connection->sendFile(transferId, path, std::move(callbacks));
}

bool SWDataSource::cancelFile(int transferId)
{
    return m_connection->cancelFile(transferId);
}

bool SWDataSource::takesFiles() const
{
    return m_connection->takesFiles();
}

void SWDataSource::attach(swplay::StreamSink* sink)
{
    m_connection->attach(sink);
}

void SWDataSource::detach()
{
    m_connection->detach();
}

int SWDataSource::startStreaming()
{
    return m_connection->start() ? 0 : -1;
}

void SWDataSource::requestKeyFrame(int reason)
{
    m_connection->requestKeyFrame(static_cast<swwire::KeyFrameReason>(reason));
}
