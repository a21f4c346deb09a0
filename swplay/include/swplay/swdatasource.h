#pragma once

#include "swplay/datasource.h"
#include "swplay/filetransfer.h"
#include "swplay/swtouchevent.h"
#include "swplay/videolevel.h"

#include <memory>

class SWDataSourceListener;

namespace swplay {
class AccessUnitObserver;
class Connection;
} // namespace swplay

// One device's connection: login, video in, input out, pings, automatic quality and reconnection.
// Created on the caller's thread with the id of the player that will show it and a listener that
// must outlive the source (or its stop()). The setters store values for the next login; calls
// after the connection is up also tell the device at once. Every method may be called from any
// thread and returns without waiting for the network. The network work runs on the source's own
// thread, started by the player's start() and ended by stop() or destruction.
class SWDataSource : public DataSource, public SWTouchEvent
{
public:
    SWDataSource(int playerId, SWDataSourceListener* listener);
    ~SWDataSource() override;

    SWDataSource(const SWDataSource&) = delete;
    SWDataSource& operator=(const SWDataSource&) = delete;

    // Device endpoint and login values (texts are UTF-8 and copied). loginFlags is passed on.
    // Returns 0, or -1 for a null or over-long text or a port outside 1..65535.
    int setLoginParams(const char* host, int port, int userId, const char* sessionId, const char* padCode,
                       int loginFlags);
    // Play parameters: passed to the device in the login unchanged. Returns 0 (-1 for a null or
    // over-long text).
    int setPlayParams(const char* playText, int v0, int v1, int v2, int v3, int v4, int v5, int v6, int v7,
                      int v8, int v9, int v10, int v11);
    // Passed to the device in the login unchanged. Returns 0.
    int setBusinessType(int businessType);
    // The video-level table; rows are copied. Row 1 is the best quality; automatic quality moves
    // between rows 1 and count - 1 (row 0 is not used). Returns 0, or -1 for no rows.
    int setVideoLevels(const VideoLevel* levels, int count);
    // 0: automatic quality (starts at row 1); 1..count-1: that row of the table. Returns 0, or -1
    // for a row outside the table.
    int setVideoLevel(int row);
    // A fixed stream: width x height at bitrateKbps and fps (encoder 2 = H.264; reserved values are
    // ignored). Ends automatic quality. Returns 0, or -1 for a size or rate of zero or less.
    int setVideoLevel(int encoder, int reserved1, int width, int height, int reserved2, int bitrateKbps,
                      int fps);
    // Fills level->width and level->height with the size of the stream running now (the requested
    // one before the first frame); the other columns are left as they are. Returns 0 (-1 for null).
    int getVideoLevelResult(VideoLevel* level) const;
    // The device's portrait screen in device pixels, as its accept reported it; 0 x 0 before the
    // first login. Touches are sent in these pixels, whatever size the stream has. Returns 0 (-1
    // for null). Any thread.
    int getScreenSize(int* width, int* height) const;

    int screenCast(int mode) override;
    int stop() override;

    int sendTouchEvent(int action, int count, const int* x, const int* y, const float* pressure) override;
    int sendKeyEvent(int action, int keyCode) override;
    int sendInputString(const char* text, int length) override;
    // One JPEG picture of the PC camera (length bytes). Returns 0, or -1 when nothing was queued.
    int sendPicture(const char* data, int length);
    // Audio bytes; format is passed on (1: 16-bit PCM). Returns 0, or -1 when nothing was queued.
    int sendAudio(int format, const char* data, int length);

    // Sends the regular file at path (UTF-8) into the device's downloads under its own name, in the
    // connection's file lane: the library reads it on the network thread in pieces, each only once
    // everything queued before it was written, so a transfer delays a touch by one piece at most,
    // and more slowly while input is being sent. One transfer at a time per source; the callbacks
    // report progress and the end (see FileCallbacks), on the network thread. A lost connection
    // ends the transfer (Lost); the device keeps nothing of it, and it is not resumed. Returns
    // Started, or why nothing was sent.
    swplay::FileStart sendFile(int transferId, const char* path, swplay::FileCallbacks callbacks);
    // Gives up that transfer; the device drops what it got. False when it is not under way. When
    // this returns, no callback of it runs or will start.
    bool cancelFile(int transferId);
    // Whether the file lane is open: logged in to a device whose accept announced file transfer.
    bool takesFiles() const;

    void attach(swplay::StreamSink* sink) override;
    void detach() override;
    int startStreaming() override;
    void requestKeyFrame(int reason) override;

    // Shows every received access unit, rotation and new connection to observer as well (nullptr:
    // none), on the network thread (see AccessUnitObserver). When this returns, no call to the
    // previous observer is running or will start.
    void setAccessUnitObserver(swplay::AccessUnitObserver* observer);

    // The device's sound: on asks the device for it, off makes it stop sending it. Off until turned
    // on; kept for every later login. A device without sound is never asked. The player decodes
    // the sound for its sound sink (SWPlayer::setSoundSink). Returns 0.
    int setSound(bool on);

    int playerId() const { return m_playerId; }

private:
    int m_playerId;
    std::unique_ptr<swplay::Connection> m_connection;
};
